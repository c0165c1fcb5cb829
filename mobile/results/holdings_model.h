#pragma once

// The holdings card's rows for the day under the cursor, largest first, keyed by ticker: moving
// the cursor changes, moves, inserts and removes single rows, so the bars glide instead of the
// whole list being rebuilt.

#include "models/keyed_list_model.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kestrow {

class Counter;
class OffsetProvidor;

struct HoldingRow {
    QString ticker; // upper case
    QString name;
    QColor colour;
    double value = 0;
    double share = 0; // of the day's total, 0 when the total is 0
};

// The rows of one day: the series' points that are not 0, largest first; none without days.
std::vector<HoldingRow> holdingRows(const Counter& counter, int day);
// The most rows any day of the result has.
int mostHoldingRows(const Counter& counter);
// "5.0%", "25%", "0%" when the day is worth nothing.
QString shareText(double share, double total);

class HoldingsModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int dayCount READ dayCount NOTIFY dayChanged)
    Q_PROPERTY(int day READ day NOTIFY dayChanged)
    Q_PROPERTY(QString dayLine READ dayLine NOTIFY dayChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY dayChanged)
    // The most rows any day of the result has: the card keeps room for them, so that its
    // height (and the buttons under the pointer) stay put while the day moves.
    Q_PROPERTY(int mostRows READ mostRows NOTIFY dayChanged)
public:
    explicit HoldingsModel(QObject* parent = nullptr);

    int dayCount() const;
    // The cursor clamped to the days that exist; 0 without days.
    int day() const;
    // "On Mar 8, 2024 · $10,250.00"; empty without days.
    QString dayLine() const { return dayLine_; }
    int mostRows() const { return mostRows_; }
    bool playing() const;

    Q_INVOKABLE void rewind();
    Q_INVOKABLE void replay();
    Q_INVOKABLE void forward();
    Q_INVOKABLE void moveTo(double day);
    // Brings the rows up to date with the cursor's day.
    Q_INVOKABLE void refresh();

signals:
    void dayChanged();

private:
    QPointer<Counter> counter_;
    QPointer<OffsetProvidor> cursor_;
    QString dayLine_;
    int mostRows_ = 0;
    int mostRowsResult_ = -2; // the result mostRows_ was counted for (-1: none)
};

} // namespace kestrow
