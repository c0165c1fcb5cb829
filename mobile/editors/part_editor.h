#pragma once

// The part editor: one highlighted part of a strategy sentence (tickers, one ticker, a whole
// number or a threshold) edited on its own. It changes nothing itself: the new text goes to the
// submit handler its opener gives, whose refusal is shown while the sheet stays open.

#include "plain_language.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace kestrow {

// Takes the new text; returns the refusal to show, or nothing when the edit was made.
using PartSubmit = std::function<std::optional<QString>(const QString& text)>;

class PartEditorDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showPartEditor for a part of a sentence")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString nowText READ nowText CONSTANT)
    // "tickers", "ticker" or "field"
    Q_PROPERTY(QString editor READ editor CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString submitLabel READ submitLabel CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    // {ticker, colour}
    Q_PROPERTY(QVariantList tickers READ tickers NOTIFY changed)
    // The directory's name for the upper-cased text of a ticker part.
    Q_PROPERTY(QString tickerName READ tickerName NOTIFY changed)
    Q_PROPERTY(bool sliderShown READ sliderShown NOTIFY changed)
    Q_PROPERTY(int sliderMax READ sliderMax NOTIFY changed)
    Q_PROPERTY(int sliderValue READ sliderValue NOTIFY changed)
    Q_PROPERTY(bool modified READ modified NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    PartEditorDraft(Part part, PartSubmit submit, QString startText, QString submitLabel,
                    QObject* parent = nullptr);

    QString title() const;
    QString nowText() const;
    QString editor() const;
    QString label() const;
    QString submitLabel() const { return submitLabel_; }
    QString text() const { return text_; }
    void setText(const QString& text);
    QVariantList tickers() const;
    const QStringList& tickerList() const { return tickers_; }
    QString tickerName() const;
    bool sliderShown() const;
    int sliderMax() const;
    int sliderValue() const;
    bool modified() const;
    QString error() const { return error_; }

    Q_INVOKABLE void removeTicker(int index);
    void addTicker(const QString& ticker);
    // The ticker search: appends to the tickers, or replaces a single ticker.
    Q_INVOKABLE void pickTicker();
    Q_INVOKABLE void setSlider(double value);
    // Hands the new text to the handler when something changed; closes on success.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void dispose();

signals:
    void changed();
    // The ticker search asked for by pickTicker is gone, with or without a ticker.
    void pickFinished();
    void finished();

private:
    std::optional<int> wholeNumber() const;

    Part part_;
    PartSubmit submit_;
    QString startText_;
    QString submitLabel_;
    QString text_;
    QStringList initialTickers_;
    QStringList tickers_;
    QString error_;
};

// The field's starting text for a part: a tickers part its own text, a weight its "num", any
// other part its node's value under the part's key; empty when missing.
QString partStartText(const Part& part);

inline const QString kPartEditorSheet = QStringLiteral("editors/PartEditorSheet.qml");
void showPartEditor(const Part& part, PartSubmit submit,
                    const QString& submitLabel = QStringLiteral("Change and backtest"));

} // namespace kestrow
