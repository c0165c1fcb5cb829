/*
 * Does the arithmetic behind the results sheet, its side panel and its charts, and draws nothing
 * itself. AllocationModel::from filters and orders the series once; allocationColumns, snapDay and
 * breakdown then address holdings by their index in that model. Columns and scrubbing share
 * columnCount and columnDays, so both must be given the same plot width for a day to snap within
 * the column that shows it. RunWatch alone carries state from one call to the next.
 */
#include "results_maths.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

namespace kestrow::results {

namespace {

// More than this counts as held: a leftover of a few cents does not.
constexpr double kHeld = 0.5;
// A smaller share would round to 0%, so breakdown leaves it out.
constexpr double kBreakdownShare = 0.005;

// One column per 2 pixels and at least one, even for a zero or negative width, so callers can
// divide by the count.
std::size_t columnCount(double plotWidth) {
    return static_cast<std::size_t>(std::max(std::floor(plotWidth / 2), 1.0));
}

// The days [first, end) that column c of k stands for, out of n.
std::pair<std::size_t, std::size_t> columnDays(std::size_t c, std::size_t k, std::size_t n) {
    // Ten days in 4 columns give [0, 2), [2, 5), [5, 7) and [7, 10). With fewer days than columns,
    // neighbouring columns repeat a day, since each holds at least one. Needs n above 0 and c
    // below k.
    const std::size_t first = c * n / k;
    const std::size_t end = std::clamp(std::max(first + 1, n * (c + 1) / k), first + 1, n);
    return {first, end};
}

} // namespace

double collapsedSize(double height) {
    if (height <= 0) return 0.5;
    return std::clamp(kCollapsedPixels / height, 0.05, 0.5);
}

// Grows evenly from 0 at the collapsed size to 0.28 at half open and stays there above it. The
// first 2 percent of the way count as none.
double scrimOpacity(double sheetPixels, double collapsed, double height) {
    const double span = (kHalfOpen - collapsed) * height;
    if (span <= 0) return 0;
    const double t = std::clamp((sheetPixels - collapsed * height) / span, 0.0, 1.0);
    return t < 0.02 ? 0 : 0.28 * t;
}

double stepTarget(double size, double collapsed) {
    if (size < 0.53) return kHalfOpen;
    if (size < 0.92) return kFullyOpen;
    return collapsed;
}

double wheelTarget(double size, double collapsed, double delta) {
    // Within a hundredth of a stop counts as at it: the sheet rests a little off its stops
    // while its animation ends.
    constexpr double near = 0.01;
    // The stops must be in rising order: the first one above the size, or the last one below it,
    // is then the nearest. A negative delta opens the sheet and a positive one closes it.
    const double stops[] = {collapsed, kHalfOpen, kFullyOpen};
    if (delta < 0) {
        for (double stop : stops)
            if (stop > size + near) return stop;
        return kFullyOpen;
    }
    if (delta > 0) {
        for (auto it = std::rbegin(stops); it != std::rend(stops); ++it)
            if (*it < size - near) return *it;
        return collapsed;
    }
    return size;
}

double panelWidth(double saved, double width) {
    // Leaves 520 pixels beside the panel: a width of 900 allows at most 380, if kPanelMax does not
    // cut it further. In a narrow window kPanelMin wins, which also keeps the clamp's bounds in
    // order.
    const double upper = std::min(width - 520, kPanelMax);
    return std::clamp(saved, kPanelMin, std::max(upper, kPanelMin));
}

double draggedPanelWidth(double current, double dx, double width) {
    // The panel grows as the pointer moves left, hence the minus.
    return panelWidth(current - dx, width);
}

bool badgeGoesAt(double sheetSize, double collapsed, double height) {
    return height > 0 && sheetSize > collapsed + 110 / height;
}

SheetReaction RunWatch::onCounter(bool loading, bool hasResults, bool collapsed,
                                  const std::function<bool()>& takeAutoRun) {
    // The first call has nothing to compare with and takes the present state as the previous one,
    // so a watch that begins during a run reports no start.
    const bool was = wasLoading_.value_or(loading);
    SheetReaction reaction;
    if (loading && !was) {
        // Asked only when a run starts, and kept in autoRun_. An automatic run does not open the
        // sheet; any other run opens it to half if it was collapsed.
        autoRun_ = takeAutoRun();
        reaction.badgeOff = true;
        reaction.openHalf = !autoRun_ && collapsed;
        wasLoading_ = true;
        return reaction;
    }
    if (!loading && was) reaction.announce = hasResults && collapsed;
    wasLoading_ = loading;
    return reaction;
}

std::vector<std::size_t> thinnedIndices(std::size_t n) {
    std::vector<std::size_t> kept;
    if (n <= 300) {
        kept.resize(n);
        std::iota(kept.begin(), kept.end(), std::size_t{0});
        return kept;
    }
    // Rounded up, so the step never leaves more than 300 points before the last is added: 302
    // points give step 2, 151 even indices up to 300, and then 301 so that the line reaches its
    // end.
    const std::size_t step = (n + 299) / 300;
    for (std::size_t i = 0; i < n; i += step)
        kept.push_back(i);
    if (kept.back() != n - 1) kept.push_back(n - 1);
    return kept;
}

// Needs xs in rising order, as it searches by halves. An x midway between two points goes to the
// left one.
std::optional<std::size_t> nearestPoint(const std::vector<double>& xs, double x) {
    if (xs.empty()) return std::nullopt;
    const auto after = std::lower_bound(xs.begin(), xs.end(), x);
    if (after == xs.begin()) return 0;
    if (after == xs.end()) return xs.size() - 1;
    const std::size_t right = static_cast<std::size_t>(after - xs.begin());
    return x - xs[right - 1] <= xs[right] - x ? right - 1 : right;
}

std::vector<double> valueTicks(double lo, double hi, int count) {
    std::vector<double> ticks;
    if (!(hi > lo) || count < 1 || !std::isfinite(lo) || !std::isfinite(hi)) return ticks;
    const double step = niceStep((hi - lo) / count);
    // Starts at the first multiple of the step not below lo. From 3 to 95 with a count of 4 the
    // step is 25 and the ticks are 25, 50 and 75. The small allowance keeps a tick that lands on
    // hi despite rounding in the repeated addition.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step)
        ticks.push_back(v);
    return ticks;
}

double niceStep(double x) {
    if (!(x > 0) || !std::isfinite(x)) return 1;
    // p becomes the largest power of ten not above x, and the smallest listed multiple that
    // reaches x is returned: 23 has p = 10 and gives 25.
    double p = 1;
    while (10 * p <= x) p *= 10;
    while (p > x) p /= 10;
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * p >= x) return m * p;
    return 10 * p;
}

// Aims at about three steps: a largest value of 1200 gives step 500 and top 1500. With nothing to
// show the top is 1, so the axis never has zero height.
double axisTop(double largest) {
    const double step = niceStep(largest / 3);
    return std::max(step, std::ceil(largest / step) * step);
}

AllocationModel AllocationModel::from(const std::vector<HoldingSeries>& series) {
    struct Kept {
        std::size_t source;
        std::size_t firstHeld;
        bool cash;
    };
    std::vector<Kept> kept;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const std::vector<double>& values = series[i].values;
        // A series that never rises above kHeld is dropped whole, and its small amounts do not
        // enter the totals either.
        const auto held = std::find_if(values.begin(), values.end(),
                                       [](double v) { return v > kHeld; });
        if (held == values.end()) continue;
        kept.push_back({i, static_cast<std::size_t>(held - values.begin()),
                        series[i].key == "cash"});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        // Cash goes last, and the others follow by the day they were first held. Ties keep the
        // input order.
        if (a.cash != b.cash) return b.cash;
        return !a.cash && a.firstHeld < b.firstHeld;
    });

    AllocationModel model;
    if (kept.empty()) return model;
    // Cut to the shortest kept series, so every day index is valid in each of them.
    std::size_t n = series[kept.front().source].values.size();
    for (const Kept& k : kept)
        n = std::min(n, series[k.source].values.size());
    model.totals_.assign(n, 0.0);
    for (const Kept& k : kept) {
        const std::vector<double>& all = series[k.source].values;
        std::vector<double> values(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
        int periods = 0;
        for (std::size_t j = 0; j < n; ++j) {
            model.totals_[j] += values[j];
            // A period begins where the value rises above kHeld: 0, 10, 12, 0, 8 counts as 2.
            if (values[j] > kHeld && (j == 0 || !(values[j - 1] > kHeld))) ++periods;
        }
        model.keys_.push_back(series[k.source].key);
        model.values_.push_back(std::move(values));
        model.sourceIndex_.push_back(k.source);
        model.timesHeld_.push_back(periods);
    }
    return model;
}

double AllocationModel::maxTotal() const {
    double largest = 0;
    for (const double t : totals_)
        largest = std::max(largest, t);
    return largest;
}

std::optional<std::size_t> AllocationModel::cashIndex() const {
    const auto found = std::find(keys_.begin(), keys_.end(), "cash");
    if (found == keys_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - keys_.begin());
}

// The inverse of dayX, using the same margins. Positions outside the plot give the first or last
// day.
int pointedDay(double x, double width, std::size_t days) {
    if (days < 2) return 0;
    const double plot = width - kPlotLeft - kPlotRight;
    const double t = plot > 0 ? std::clamp((x - kPlotLeft) / plot, 0.0, 1.0) : 0.0;
    return static_cast<int>(std::round(t * static_cast<double>(days - 1)));
}

int snapDay(const AllocationModel& model, int day, double plotWidth) {
    const std::size_t n = model.days();
    if (n == 0) return day;
    const std::size_t k = columnCount(plotWidth);
    const std::size_t a = static_cast<std::size_t>(std::clamp<long long>(day, 0, static_cast<long long>(n) - 1));
    // The column whose days hold day a: a·k / n is only a first guess, one off at times (and
    // with fewer days than columns it would snap the last day back to the one before).
    std::size_t c = std::min(a * k / n, k - 1);
    while (c + 1 < k && columnDays(c, k, n).second <= a) ++c;
    while (c > 0 && columnDays(c, k, n).first > a) --c;
    const auto [first, end] = columnDays(c, k, n);
    const std::optional<std::size_t> cash = model.cashIndex();
    // The part of a day's total that is not cash. A day worth nothing counts as 0, and without a
    // cash series any other day counts as fully invested.
    auto invested = [&](std::size_t j) {
        const double total = model.totals()[j];
        if (!(total > 0)) return 0.0;
        return cash ? 1 - model.values()[*cash][j] / total : 1.0;
    };
    // Starts from the pointed day and leaves it only for a day invested by more than one
    // percentage point more. Small differences within a column therefore do not move the scrub.
    std::size_t r = std::clamp<std::size_t>(a, first, end - 1);
    for (std::size_t j = first; j < end; ++j)
        if (invested(j) > invested(r) + 0.01) r = j;
    return static_cast<int>(r);
}

double dayX(std::size_t day, std::size_t days, double width) {
    if (days < 2) return kPlotLeft;
    return static_cast<double>(day) / static_cast<double>(days - 1) *
               (width - kPlotLeft - kPlotRight) +
           kPlotLeft;
}

std::vector<Column> allocationColumns(const AllocationModel& model, double plotWidth) {
    std::vector<Column> columns;
    const std::size_t n = model.days();
    if (n == 0) return columns;
    const std::size_t k = columnCount(plotWidth);
    const double wide = plotWidth / static_cast<double>(k);
    const std::size_t keys = model.keys().size();
    columns.reserve(k);
    std::vector<double> largest(keys);
    for (std::size_t c = 0; c < k; ++c) {
        const auto [first, end] = columnDays(c, k, n);
        double sum = 0;
        std::fill(largest.begin(), largest.end(), 0.0);
        for (std::size_t j = first; j < end; ++j) {
            const double total = model.totals()[j];
            sum += total;
            if (!(total > 0)) continue;
            for (std::size_t key = 0; key < keys; ++key)
                largest[key] = std::max(largest[key], model.values()[key][j] / total);
        }
        // The height is the average total, split in proportion to each holding's largest share. If
        // one holding fills a day worth 100 and another the next day worth 200, both have share 1,
        // so each gets half of 150, a block of 75.
        const double average = sum / static_cast<double>(end - first);
        const double shares = std::accumulate(largest.begin(), largest.end(), 0.0);
        // A column without value is left out, so a column's place in the list is not its place in
        // the plot; left holds that.
        if (!(shares > 0)) continue;
        Column column{wide * static_cast<double>(c) + kPlotLeft, 0, {}};
        // Reaches half a pixel into the next column, so no gap shows between them at fractional
        // edges.
        column.right = column.left + wide + 0.5;
        double base = 0;
        for (std::size_t key = 0; key < keys; ++key) {
            if (!(largest[key] > 0)) continue;
            const double height = largest[key] / shares * average;
            column.blocks.push_back({key, base, base + height});
            base += height;
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

// Gives the index of the first day of each new year; the first entry is not a change.
std::vector<std::size_t> yearChanges(const std::vector<int>& years) {
    std::vector<std::size_t> changes;
    for (std::size_t i = 1; i < years.size(); ++i)
        if (years[i] != years[i - 1]) changes.push_back(i);
    return changes;
}

std::vector<BreakdownRow> breakdown(const AllocationModel& model, std::size_t day) {
    std::vector<BreakdownRow> rows;
    if (day >= model.days()) return rows;
    const double total = model.totals()[day];
    // A day worth nothing has no shares to show.
    if (!(total > 0)) return rows;
    // Each percentage is rounded by itself, so they need not add up to 100: three equal holdings
    // show 33 each.
    for (std::size_t key = 0; key < model.keys().size(); ++key) {
        const double value = model.values()[key][day];
        if (value >= total * kBreakdownShare)
            rows.push_back({key, value, std::lround(value / total * 100)});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const BreakdownRow& a, const BreakdownRow& b) { return a.value > b.value; });
    return rows;
}

// Rounds each value down to cents and then hands out the difference to the total one cent at a
// time. Three values of 3.333 with a total of 1000 give 333 each, and the missing cent makes the
// first 334. Without values the result is empty, whatever the total.
std::vector<long long> centsAddingUp(const std::vector<double>& values, long long totalCents) {
    std::vector<long long> cents;
    std::vector<double> remainders;
    long long sum = 0;
    for (double value : values) {
        const double exact = value * 100;
        // A value a hair under a whole cent (float noise) counts as that cent.
        const double whole = std::floor(exact + 1e-6);
        cents.push_back(static_cast<long long>(whole));
        remainders.push_back(exact - whole);
        sum += cents.back();
    }
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Largest remainder first; ties go to the earlier value.
    std::stable_sort(order.begin(), order.end(),
                     [&remainders](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    // The index wraps round, so a difference larger than the number of values is spread over
    // several passes.
    long long missing = totalCents - sum;
    for (std::size_t i = 0; missing > 0 && !order.empty(); i = (i + 1) % order.size(), --missing)
        ++cents[order[i]];
    // Too many cents are taken back from the other end of the order, smallest remainder first.
    for (std::size_t i = order.size(); missing < 0 && !order.empty(); ++missing) {
        i = i == 0 ? order.size() - 1 : i - 1;
        --cents[order[i]];
    }
    return cents;
}

} // namespace kestrow::results
