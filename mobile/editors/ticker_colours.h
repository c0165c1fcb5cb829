#pragma once

// The colour sheet of one ticker: the asset palette, then shade 700 of eighteen Material hues.
// A chosen colour becomes the ticker's override in the run settings, which keep it across
// restarts; charts, holdings and block rows redraw at once.

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>

namespace kestrow {

// The sheet, opened over the current page with the property "ticker".
inline const QString kTickerColorSheet = QStringLiteral("editors/TickerColorSheet.qml");

// The 38 swatches in the sheet's order (ARGB).
const std::array<std::uint32_t, 38>& tickerColourChoices();

// Stores the colour for the ticker (lower-cased by the run settings) and tells the run settings'
// and the tree's listeners.
void chooseTickerColour(const QString& ticker, const QColor& colour);

class TickerColorPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString ticker READ ticker WRITE setTicker NOTIFY tickerChanged)
    Q_PROPERTY(QString title READ title NOTIFY tickerChanged)
    Q_PROPERTY(QVariantList swatches READ swatches CONSTANT)
public:
    explicit TickerColorPicker(QObject* parent = nullptr) : QObject(parent) {}

    QString ticker() const { return ticker_; }
    void setTicker(const QString& ticker);
    // "Color for SPY"
    QString title() const;
    QVariantList swatches() const;

    Q_INVOKABLE void choose(int swatch);

signals:
    void tickerChanged();

private:
    QString ticker_;
};

} // namespace kestrow
