import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// When simulated trades fill, and whether they pay slippage; a change runs the back-test again.
ResultCard {
    id: card
    objectName: "tradeSettingsCard"

    required property ResultsView view

    Label { text: "How trades are simulated"; font.pixelSize: AppTheme.fontTitleSmall; font.weight: Font.DemiBold }

    RowLayout {
        width: card.innerWidth
        Segmented {
            objectName: "tradeTiming"
            options: ["Next open", "Same close"]
            selected: card.view.atClose ? 1 : 0
            onChosen: index => card.view.setAtClose(index === 1)
        }
        Item { Layout.fillWidth: true }
        InfoButton {
            title: "When trades happen"
            explanation: "Every trading day the strategy is checked with that day\u2019s closing prices.\n\n" +
                "Next open: the trades happen when the market opens the next morning. You can follow " +
                "this at your own pace (check in the evening, trade in the morning), but any move " +
                "overnight happens before you trade.\n\n" +
                "Same close: the trades happen at the same close the decision was made on. This is how " +
                "back-tests usually simulate strategies; in practice such trades are placed a few " +
                "minutes before the close using near-closing prices. Fast-moving, leveraged strategies " +
                "often look much better this way because they catch the overnight move right after a signal."
        }
    }

    RowLayout {
        width: card.innerWidth
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label { text: "Slippage 1 bp per trade"; font.pixelSize: AppTheme.fontBodyLarge }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: card.view.slippageNote
                wrapMode: Text.Wrap
                font.pixelSize: AppTheme.fontLabel
                color: Material.hintTextColor
            }
        }
        Switch {
            objectName: "slippageSwitch"
            checked: card.view.slippage
            onToggled: card.view.setSlippage(checked)
        }
        InfoButton {
            title: "Slippage"
            explanation: "Slippage is the small gap between the price you expect and the price you " +
                "actually get. With this on, every buy fills 0.01% (1 basis point) higher and every sell " +
                "0.01% lower. That is a common default and about right for large, heavily traded funds; " +
                "less liquid stocks can cost more. It adds up for strategies that trade often."
        }
    }
}
