#pragma once

// The back-test period: the earliest start, the presets of the range picker and the label the
// results header gives a period.

#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrow {

class Counter;

// 1 January 2015, local midnight: the first day the picker offers and the start "Max" sets.
QDateTime kBacktestMaxStart();

// "3M", "1Y", "3Y", "5Y", or "Max" when the period starts at the earliest start and reaches the
// latest days; nothing when no preset matches.
std::optional<QString> selectedBacktestRange(const QDateTime& start, const QDateTime& end,
                                             const QDateTime& now);
std::optional<QString> selectedBacktestRange(const Counter& counter);

// The start and end a key sets; both end two days before now. Nothing for an unknown key.
std::optional<std::pair<QDateTime, QDateTime>> backtestRangeFor(const QString& key,
                                                                const QDateTime& now);
// Writes the key's dates into the Counter without notifying: the caller starts a run.
void setBacktestRange(Counter& counter, const QString& key);

// "All history", "1Y backtest", or the two months: "Jan 2015 – Mar 2024".
QString backtestRangeLabel(const QDateTime& start, const QDateTime& end, const QDateTime& now);

// The custom-dates dialog's typed days, written "Mar 5, 2020" (en_US month abbreviations,
// surrounding blanks ignored): the day, or an invalid date when the text names none.
QDate typedBacktestDay(const QString& text);
// What is wrong with a typed day, as the field says it; the empty text when the day can be
// chosen (from earliest to today).
QString typedBacktestDayProblem(const QString& text, const QDate& earliest, const QDate& today);
// The end field's problem: its own, or that it comes before a good start.
QString typedBacktestEndProblem(const QString& start, const QString& end, const QDate& earliest,
                                const QDate& today);

} // namespace kestrow
