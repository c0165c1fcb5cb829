/*
 * Translates between a back-test period and the picker's keys in both directions, words the period
 * for the header, and checks days typed by hand. Turning a key into dates counts back from now,
 * while turning dates into a key compares lengths with some slack, so a preset that was set is
 * still recognised. The functions that take a Counter read the clock through Scheduler, while the
 * others get the time or today as an argument.
 */
#include "backtest_range.h"

#include "platform/scheduler.h"
#include "results_text.h"
#include "run/counter.h"

#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <cstdlib>

namespace kestrow {

namespace {

struct Preset {
    const char* key;
    int days;
};
// The days count back from now, not from the period's end, so a 3M period as set here is only 88
// days long.
constexpr std::array<Preset, 4> kPresets{{{"3M", 90}, {"1Y", 365}, {"3Y", 1095}, {"5Y", 1825}}};
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
// A preset ends this many days before now, and so does "Max".
constexpr int kEndsBeforeNow = 2;

QDateTime localNow() { return Scheduler::instance().now().toLocalTime(); }

} // namespace

QDateTime kBacktestMaxStart() { return QDateTime(QDate(2015, 1, 1), QTime(0, 0)); }

// A start up to and including midnight of 2 January 2015 still counts as the earliest one. Max is
// tried before the lengths are compared.
std::optional<QString> selectedBacktestRange(const QDateTime& start, const QDateTime& end,
                                             const QDateTime& now) {
    // "Max" is all history: from the earliest start up to the latest days, not a period that
    // merely begins in 2015 and stops years ago.
    if (start <= kBacktestMaxStart().addDays(1) &&
        end.date() >= now.date().addDays(-kEndsBeforeNow))
        return QStringLiteral("Max");
    // Whole days, the fraction dropped. Five days of slack absorb the two days by which a preset
    // stops short of now: 1Y is set as 363 days, 2 off 365. The accepted spans do not overlap, so
    // the order of the presets does not matter.
    const qint64 days = start.msecsTo(end) / kDayMs;
    for (const Preset& preset : kPresets)
        if (std::llabs(days - preset.days) <= 5) return QString::fromLatin1(preset.key);
    return std::nullopt;
}

std::optional<QString> selectedBacktestRange(const Counter& counter) {
    return selectedBacktestRange(counter.start(), counter.end(), localNow());
}

std::optional<std::pair<QDateTime, QDateTime>> backtestRangeFor(const QString& key,
                                                                const QDateTime& now) {
    const QDateTime end = now.addMSecs(-kEndsBeforeNow * kDayMs);
    if (key == QLatin1String("Max")) return std::pair{kBacktestMaxStart(), end};
    for (const Preset& preset : kPresets)
        if (key == QLatin1String(preset.key))
            return std::pair{now.addMSecs(-preset.days * kDayMs), end};
    return std::nullopt;
}

// The clock is read once, so both dates are measured from the same moment. An unknown key leaves
// the Counter's dates as they were.
void setBacktestRange(Counter& counter, const QString& key) {
    const auto range = backtestRangeFor(key, localNow());
    if (!range) return;
    counter.setStart(range->first);
    counter.setEnd(range->second);
}

QString backtestRangeLabel(const QDateTime& start, const QDateTime& end, const QDateTime& now) {
    const std::optional<QString> selected = selectedBacktestRange(start, end, now);
    if (!selected)
        return dayText(start, "MMM y") + QStringLiteral(" \u2013 ") +
               dayText(end, "MMM y");
    if (*selected == QLatin1String("Max")) return QStringLiteral("All history");
    return *selected + QStringLiteral(" backtest");
}

namespace {

// Used with an explicit en_US locale for reading and writing, so the month names do not follow the
// device's language.
const QString kTypedDayPattern = QStringLiteral("MMM d, yyyy");

} // namespace

QDate typedBacktestDay(const QString& text) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toDate(text.trimmed(), kTypedDayPattern);
}

QString typedBacktestDayProblem(const QString& text, const QDate& earliest, const QDate& today) {
    const QLocale enUS(QLocale::English, QLocale::UnitedStates);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Enter a date");
    const QDate day = typedBacktestDay(trimmed);
    if (!day.isValid()) {
        // Month, day and year in the right form, but no such day: say which part is wrong.
        static const QRegularExpression shape(QStringLiteral("^([A-Za-z]{3}) (\\d{1,2}), (\\d{4})$"));
        const QRegularExpressionMatch match = shape.match(trimmed);
        if (match.hasMatch()) {
            // Tries the first of the same month to tell a bad day from a bad month: "Feb 30, 2023"
            // fails but "Feb 1, 2023" is valid, so the answer is "Feb 2023 has no day 30". "Foo 3,
            // 2023" fails here too and gets the general hint.
            const QDate month = enUS.toDate(match.captured(1) + QStringLiteral(" 1, ") +
                                                match.captured(3),
                                            kTypedDayPattern);
            if (month.isValid())
                return QStringLiteral("%1 has no day %2")
                    .arg(enUS.toString(month, QStringLiteral("MMM yyyy")), match.captured(2));
        }
        return QStringLiteral("Write the date like ") + enUS.toString(today, kTypedDayPattern);
    }
    if (day < earliest)
        return QStringLiteral("Choose ") + enUS.toString(earliest, kTypedDayPattern) +
               QStringLiteral(" or later");
    if (day > today) return QStringLiteral("Choose today or an earlier day");
    return {};
}

// The order of the two days is judged only when the start passes its own check, so an unreadable
// start is not blamed on the end. The same day for both is accepted.
QString typedBacktestEndProblem(const QString& start, const QString& end, const QDate& earliest,
                                const QDate& today) {
    if (QString problem = typedBacktestDayProblem(end, earliest, today); !problem.isEmpty())
        return problem;
    if (typedBacktestDayProblem(start, earliest, today).isEmpty() &&
        typedBacktestDay(end) < typedBacktestDay(start))
        return QStringLiteral("The end comes before the start");
    return {};
}

} // namespace kestrow
