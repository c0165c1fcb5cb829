/*
 * Turns the day under the cursor into the holdings card's rows and passes the playback commands on
 * to the cursor. A change signal from the Counter or the OffsetProvidor runs refresh, which
 * gathers and sorts that day's holdings, rounds their amounts to a common total, hands the rows to
 * the keyed base model and then announces the day. The command methods touch no rows themselves.
 */
#include "holdings_model.h"

#include "navigation/navigation_service.h"
#include "reports/error_boundary.h"
#include "results_maths.h"
#include "results_text.h"
#include "run/counter.h"
#include "run/offset_providor.h"
#include "state/providers.h"
#include "tables/all_symbols.h"

#include <algorithm>
#include <cmath>

namespace kestrow {

namespace {

// Expects the ticker in upper case. Cash is answered before the symbol table is asked, and a
// ticker the table has no name for gets an empty name.
QString nameOf(const QString& upper) {
    if (upper == QLatin1String("CASH")) return QStringLiteral("Uninvested");
    const auto name = All_symbols().nameFor(upper.toStdString());
    return name ? QString::fromStdString(std::string(*name)) : QString();
}

} // namespace

std::vector<HoldingRow> holdingRows(const Counter& counter, int day) {
    std::vector<HoldingRow> rows;
    const int n = static_cast<int>(counter.dates().size());
    if (n == 0) return rows;
    // The day is clamped, so a cursor left beyond a shorter result reads that result's last day.
    const auto points = counter.get_chart_data_on_index(std::clamp(day, 0, n - 1));
    double total = 0;
    for (const ChartData& point : points)
        total += point.value;
    for (auto it = points.begin(); it != points.end(); ++it) {
        if (it->value == 0) continue;
        const QString upper = it.key().toUpper();
        rows.push_back({upper, nameOf(upper), counter.color_for_symbol(it.key().toLower()),
                        it->value, total == 0 ? 0.0 : it->value / total});
    }
    // The sort is stable, so holdings of equal value keep the order of the day's points.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const HoldingRow& a, const HoldingRow& b) { return a.value > b.value; });
    return rows;
}

// Adds up, day by day, how many series are not 0, the same test holdingRows uses to make a row.
// Series may differ in length, so the counts grow to the longest. Values 5, 0, 3 and 0, 0, 2 give
// counts 1, 0, 2, and the answer is 2.
int mostHoldingRows(const Counter& counter) {
    std::vector<int> held;
    for (const QList<ChartData>& series : counter.tickerSeries()) {
        if (held.size() < static_cast<std::size_t>(series.size())) held.resize(static_cast<std::size_t>(series.size()), 0);
        for (qsizetype day = 0; day < series.size(); ++day)
            if (series[day].value != 0) ++held[static_cast<std::size_t>(day)];
    }
    return held.empty() ? 0 : *std::max_element(held.begin(), held.end());
}

// One decimal below 10 percent, none from there on. The choice is made before rounding, so a share
// of 0.0996 reads "10.0%".
QString shareText(double share, double total) {
    if (total == 0) return QStringLiteral("0%");
    const double percent = share * 100;
    return QString::number(percent, 'f', std::fabs(percent) < 10 ? 1 : 0) + QStringLiteral("%");
}

HoldingsModel::HoldingsModel(QObject* parent)
    : KeyedListModel({"ticker", "name", "colour", "share", "percent", "value"}, parent) {
    guardQmlCall([this] {
        Providers& providers = Providers::app();
        counter_ = &providers.read<Counter>();
        cursor_ = &providers.read<OffsetProvidor>();
        connect(cursor_, &OffsetProvidor::changed, this, &HoldingsModel::refresh);
        connect(counter_, &Counter::changed, this, &HoldingsModel::refresh);
        refresh();
    });
}

int HoldingsModel::dayCount() const {
    return counter_ ? static_cast<int>(counter_->dates().size()) : 0;
}

// Both pointers are QPointers and turn null when their object is destroyed; the day is then 0.
int HoldingsModel::day() const {
    const int n = dayCount();
    return n == 0 || !cursor_ ? 0 : std::clamp(cursor_->offset(), 0, n - 1);
}

bool HoldingsModel::playing() const { return cursor_ && cursor_->playing(); }

void HoldingsModel::rewind() { guardQmlCall([this] { cursor_->first_page(); }); }
void HoldingsModel::replay() { guardQmlCall([this] { cursor_->play_it_forward(); }); }
void HoldingsModel::forward() { guardQmlCall([this] { cursor_->last_page(); }); }
void HoldingsModel::moveTo(double day) {
    // The position is rounded to the nearest day and not limited here; day() clamps it when it is
    // read.
    guardQmlCall([&] { cursor_->setoffset(static_cast<int>(std::lround(day))); });
}

void HoldingsModel::refresh() {
    if (!counter_) return;
    // Counted once per result (and again when the result is cleared).
    const int stamp = counter_->dates().isEmpty() ? -1 : counter_->resultCount();
    // Counting walks the whole result, so it is not repeated for a mere cursor move. The initial
    // -2 differs from the -1 of an empty result, so the first refresh counts even then.
    if (stamp != mostRowsResult_) {
        mostRowsResult_ = stamp;
        mostRows_ = mostHoldingRows(*counter_);
    }
    const std::vector<HoldingRow> rows = holdingRows(*counter_, day());
    double total = 0;
    std::vector<double> values;
    for (const HoldingRow& row : rows) {
        total += row.value;
        values.push_back(row.value);
    }
    // The amounts shown add up to the total shown, and on the last day that total is the
    // result's final value, as the statistics show it.
    double shownTotal = total;
    const json::Value finalValue = counter_->otherData().get("final_value");
    if (dayCount() > 0 && day() == dayCount() - 1 && finalValue.isNumber()) shownTotal = finalValue.asDouble();
    const std::vector<long long> cents = results::centsAddingUp(values, std::llround(shownTotal * 100));
    QList<Row> next;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HoldingRow& row = rows[i];
        // The share and percent are taken from the series' own total, and only the amount uses the
        // adjusted cents. A final value that differs slightly therefore leaves the bars alone.
        next.append({row.ticker,
                     {{"ticker", row.ticker},
                      {"name", row.name},
                      {"colour", row.colour},
                      {"share", row.share},
                      {"percent", shareText(row.share, total)},
                      {"value", simpleCurrency(static_cast<double>(cents[i]) / 100)}}});
    }
    setRows(next);
    dayLine_ = dayCount() == 0 ? QString()
                               : QStringLiteral("On ") +
                                     dayText(counter_->dates()[day()], "MMM d, y") +
                                     QStringLiteral(" \u00b7 ") + simpleCurrency(shownTotal);
    // Emitted last, because the properties that notify through it read the day line and row count
    // set above.
    emit dayChanged();
}

} // namespace kestrow
