#pragma once

// The arithmetic of the results frame and its two charts, kept free of Qt so that the painted
// items and the QML only place what is computed here.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrow::results {

// ---- the frame: bottom sheet or side panel ----

// From this width of the frame on, the results sit in a side panel.
inline constexpr double kSidePanelFrom = 1000;
inline constexpr double kCollapsedPixels = 136;
inline constexpr double kHalfOpen = 0.55;
inline constexpr double kFullyOpen = 0.94;
inline constexpr double kPanelMin = 340;
inline constexpr double kPanelMax = 760;
// The panel's width before the divider is first dragged.
inline constexpr double kPanelStart = 420;

inline bool isSidePanel(double width) { return width >= kSidePanelFrom; }
// The empty room the studio leaves under its last row.
inline double bottomRoom(double width) { return isSidePanel(width) ? 24 : 160; }
// The collapsed sheet as a fraction of the frame's height.
double collapsedSize(double height);
// The veil over the page: 0 near the collapsed size, 0.28 from 55 % of the height up.
double scrimOpacity(double sheetPixels, double collapsed, double height);
// A tap on the header: collapsed → 55 % → 94 % → collapsed.
double stepTarget(double size, double collapsed);
// A turn of the wheel over the sheet below its full size, as a drag would: scrolling down
// (`delta` below 0) raises it to the next of collapsed, 55 % and 94 %, scrolling up lowers it.
double wheelTarget(double size, double collapsed, double delta);
// The side panel's width for a saved width in a frame `width` wide, and after a drag of the
// divider by dx (to the left is negative, and widens the panel).
double panelWidth(double saved, double width);
double draggedPanelWidth(double current, double dx, double width);
// The badge goes when the sheet is dragged more than 110 pixels above its collapsed size.
bool badgeGoesAt(double sheetSize, double collapsed, double height);
// The collapsed sheet rises by 64 pixels to announce results.
inline double announceSize(double collapsed, double height) { return collapsed + 64 / height; }

// What the frame does when the Counter notifies.
struct SheetReaction {
    bool badgeOff = false;
    bool openHalf = false; // a run not started by the auto-run opens the collapsed sheet to 55 %
    bool announce = false; // results arrived while the sheet was collapsed
    friend bool operator==(const SheetReaction&, const SheetReaction&) = default;
};

// Follows the Counter's loading flag from one notification to the next.
class RunWatch {
public:
    // takeAutoRun is asked only when a run starts.
    SheetReaction onCounter(bool loading, bool hasResults, bool collapsed,
                            const std::function<bool()>& takeAutoRun);
    bool autoRun() const { return autoRun_; }

private:
    std::optional<bool> wasLoading_;
    bool autoRun_ = false;
};

// ---- the portfolio value chart ----

// The positions kept of a series of n points: all up to 300, else every ceil(n / 300)-th and
// always the last.
std::vector<std::size_t> thinnedIndices(std::size_t n);

// The kept point nearest to a horizontal position, the points' positions given in increasing
// order; nothing when there are none.
std::optional<std::size_t> nearestPoint(const std::vector<double>& xs, double x);

// Grid values of a value axis between lo and hi: multiples of a round step, about `count`.
std::vector<double> valueTicks(double lo, double hi, int count);

// ---- the holdings-over-time chart ----

// The first of 1, 2, 2.5, 5 and 10 times a power of ten that is not below x (1 for x ≤ 0).
double niceStep(double x);
double axisTop(double largest);

// One series of the holdings chart: its key and its money value on each day.
struct HoldingSeries {
    std::string key;
    std::vector<double> values;
};

class AllocationModel {
public:
    // Keeps the series worth more than 50 cents on some day, earliest held first and "cash"
    // last, cut to the shortest kept one.
    static AllocationModel from(const std::vector<HoldingSeries>& series);

    const std::vector<std::string>& keys() const { return keys_; }
    // Per key (in keys() order), per day.
    const std::vector<std::vector<double>>& values() const { return values_; }
    const std::vector<double>& totals() const { return totals_; }
    // For each key, its position in the series it was made from.
    const std::vector<std::size_t>& sourceIndex() const { return sourceIndex_; }
    // Separate holding periods per key, in keys() order.
    const std::vector<int>& timesHeld() const { return timesHeld_; }
    std::size_t days() const { return totals_.size(); }
    double maxTotal() const;
    // The position of "cash" in keys(), or nothing.
    std::optional<std::size_t> cashIndex() const;

private:
    std::vector<std::string> keys_;
    std::vector<std::vector<double>> values_;
    std::vector<double> totals_;
    std::vector<std::size_t> sourceIndex_;
    std::vector<int> timesHeld_;
};

// The plot inside the drawing area: 40 pixels for the value labels on the left, 4 on the right,
// 6 above and 18 below for the year marks.
inline constexpr double kPlotLeft = 40;
inline constexpr double kPlotRight = 4;
inline constexpr double kPlotTop = 6;
inline constexpr double kPlotBottom = 18;

// The day a pointer at x in an area `width` wide points at, before snapping.
int pointedDay(double x, double width, std::size_t days);
// Within the column of day `day`, the day on which the most was invested.
int snapDay(const AllocationModel& model, int day, double plotWidth);
// Horizontal position of a day in an area `width` wide.
double dayX(std::size_t day, std::size_t days, double width);

// One coloured block of a column, in money from the bottom of the plot.
struct Block {
    std::size_t key; // position in the model's keys
    double from;
    double to;
};
struct Column {
    double left;
    double right;
    std::vector<Block> blocks; // bottom up
};
// One column per 2 pixels of the plot, each as tall as the average value of its days and split
// by the largest share each key had in them.
std::vector<Column> allocationColumns(const AllocationModel& model, double plotWidth);

// Days whose year differs from the day before, from the days' years.
std::vector<std::size_t> yearChanges(const std::vector<int>& years);

// One row of the breakdown under the chart: keys worth at least 0.5 % of the day's total,
// largest first. Nothing when the day's total is not above 0.
struct BreakdownRow {
    std::size_t key;
    double value;
    long percent; // of the day's total, whole, halves away from zero
};
std::vector<BreakdownRow> breakdown(const AllocationModel& model, std::size_t day);

// Whole cents for each of `values` that add up to `totalCents`, so that a list of rounded
// amounts sums to its rounded total: each value rounded down to a cent, then the cents still
// missing go one each to the largest remainders (or, when the values come to more than the
// total, are taken one each from the smallest). The list keeps its order.
std::vector<long long> centsAddingUp(const std::vector<double>& values, long long totalCents);

} // namespace kestrow::results
