import QtQuick
import QtQuick.Controls
import Kestrow

// A strategy's cached figures on one line: the annual return in the gain or loss colour, then
// its Sharpe ratio.
Label {
    property string annual
    property string sharpe
    property bool gain: true

    textFormat: Text.StyledText
    text: "<font color='" + (gain ? AppTheme.gain : AppTheme.loss) + "'>" + annual
          + "</font> a year&nbsp;&nbsp;&nbsp;Sharpe " + sharpe
}
