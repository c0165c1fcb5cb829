// The arithmetic of the results frame and its charts.

#include "results/results_maths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrow::results {
namespace {

// Both layout functions must switch at the same width: 1000 itself already counts as the side
// panel, and the room at the bottom drops from 160 to 24 there.
TEST(ResultsFrame, SizesFollowTheFrame) {
    EXPECT_FALSE(isSidePanel(999));
    EXPECT_TRUE(isSidePanel(1000));
    EXPECT_EQ(bottomRoom(999), 160);
    EXPECT_EQ(bottomRoom(1000), 24);
    // The three sizes are shares of the frame's height and fit 136 divided by that height, held
    // between 0.05 and 0.5: 136 / 800 is 0.17, 136 / 200 would be 0.68 and is cut to 0.5, 136 /
    // 4000 would be 0.034 and is raised to 0.05.
    EXPECT_DOUBLE_EQ(collapsedSize(800), 0.17);
    EXPECT_DOUBLE_EQ(collapsedSize(200), 0.5);
    EXPECT_DOUBLE_EQ(collapsedSize(4000), 0.05);
}

TEST(ResultsFrame, PanelWidthStaysInsideTheFrame) {
    // The fields stand as frame, saved, but panelWidth takes the saved width first. The upper
    // limits fit the frame less 520, at most 760: 1100 allows 580 and 1000 allows 480, while 1400
    // stops at 760. The lower limit is 340.
    struct Case {
        double frame, saved, width;
    } cases[] = {{1100, 100, 340}, {1100, 2000, 580}, {1400, 2000, 760}, {1400, 500, 500},
                 {1000, 2000, 480}};
    for (const Case& c : cases)
        EXPECT_EQ(panelWidth(c.saved, c.frame), c.width) << c.frame << " " << c.saved;
    // Dragging the divider to the left widens the panel.
    EXPECT_EQ(draggedPanelWidth(400, -30, 1400), 430);
    // A drag obeys the same limits: 400 - 300 would leave 100, so the width stops at 340.
    EXPECT_EQ(draggedPanelWidth(400, 300, 1400), 340);
}

TEST(ResultsFrame, HeaderTapsCycleThroughTheStops) {
    // The stops are m (0.17 here), 0.55 and 0.94. A size up to 0.02 short of a stop already counts
    // as resting on it, so 0.53 goes on to 0.94 while 0.5299 still goes to 0.55. From the top stop
    // a tap returns to m.
    const double m = collapsedSize(800);
    struct Case {
        double size, target;
    } cases[] = {{m, 0.55}, {0.5299, 0.55}, {0.53, 0.94}, {0.55, 0.94}, {0.9199, 0.94}, {0.94, m}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(stepTarget(c.size, m), c.target) << c.size;
}

TEST(ResultsFrame, WheelMovesTheSheetToTheNextStop) {
    const double m = collapsedSize(800);
    // A negative delta opens the sheet and a positive one closes it. Unlike the header taps, the
    // wheel does not wrap round: 0.94 stays on opening and m stays on closing. A delta of 0 keeps
    // the size even between stops, as 0.3 shows.
    const struct Case {
        double size, delta, target;
    } cases[] = {
        {m, -120, 0.55},       {m + 0.005, -120, 0.55}, {0.4, -120, 0.55},  {0.55, -120, 0.94},
        {0.545, -120, 0.94},   {0.94, -120, 0.94},      {0.94, 120, 0.55},  {0.7, 120, 0.55},
        {0.55, 120, m},        {m, 120, m},             {0.3, 0, 0.3},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(wheelTarget(c.size, m, c.delta), c.target) << c.size << " " << c.delta;
}

TEST(ResultsFrame, CentsAddUpToTheTotal) {
    // Values are in dollars, the total and the results in cents. Second case: 1000000.4 and
    // 1387101.6 cents have whole parts adding up to 2387101, one short of the total, so the cent
    // goes to the remainder of .6. With three equal thirds the parts make 99 and the first entry
    // gets the extra cent. 0.1 + 0.2 is slightly above 0.3 in floating point and must still give
    // 30.
    const struct Case {
        const char* name;
        std::vector<double> values;
        long long total;
        std::vector<long long> cents;
    } cases[] = {
        {"exact amounts stay", {100.25, 50.5}, 15075, {10025, 5050}},
        {"the missing cent goes to the largest remainder", {10000.004, 13871.016}, 2387102,
         {1000000, 1387102}},
        {"a total a cent under the sum takes it from the smallest remainder",
         {10000.005, 13871.02}, 2387102, {1000000, 1387102}},
        {"a total a cent over", {10000.005, 13871.02}, 2387103, {1000001, 1387102}},
        {"three thirds of a dollar", {1.0 / 3, 1.0 / 3, 1.0 / 3}, 100, {34, 33, 33}},
        {"float noise under a whole cent", {0.1 + 0.2, 0.7}, 100, {30, 70}},
        {"nothing held", {}, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centsAddingUp(c.values, c.total), c.cents) << c.name;
    }
}

TEST(ResultsFrame, ScrimDarkensUpToHalfOpen) {
    // scrimOpacity takes the sheet's height, hence the factor h, whereas badgeGoesAt takes its
    // size as a share of the frame. The opacity grows evenly from 0 at m to 0.28 at 0.55, so the
    // midpoint gives 0.14, and it stays at 0.28 above that.
    const double h = 800, m = collapsedSize(h);
    EXPECT_EQ(scrimOpacity(m * h, m, h), 0);
    EXPECT_DOUBLE_EQ(scrimOpacity(0.55 * h, m, h), 0.28);
    EXPECT_DOUBLE_EQ(scrimOpacity(0.94 * h, m, h), 0.28);
    const double halfway = scrimOpacity((m + 0.55) / 2 * h, m, h);
    EXPECT_NEAR(halfway, 0.14, 1e-9);
    // The badge's limit lies between 100 and 111 above the collapsed height; dividing by h turns
    // those distances into shares.
    EXPECT_FALSE(badgeGoesAt(m + 100 / h, m, h));
    EXPECT_TRUE(badgeGoesAt(m + 111 / h, m, h));
}

// The frame's reactions to the Counter, one notification after the other.
TEST(ResultsFrame, RunWatchTransitions) {
    // The steps are one sequence, since each expected reaction depends on the loading state of the
    // step before; reordering or removing one changes the others. The first flag of the reaction
    // marks the start of a run, the second an unmarked start while collapsed, the third an end
    // with results while collapsed.
    struct Step {
        const char* what;
        bool loading, hasResults, collapsed, markedAuto;
        SheetReaction expected;
    } steps[] = {
        {"first notification, idle", false, false, true, false, {}},
        {"automatic run starts, collapsed", true, false, true, true, {true, false, false}},
        {"still loading", true, false, true, false, {}},
        {"ends with results, collapsed", false, true, true, false, {false, false, true}},
        {"unmarked run starts, collapsed", true, true, true, false, {true, true, false}},
        {"ends while open", false, true, false, false, {}},
        {"unmarked run starts while open", true, true, false, false, {true, false, false}},
        {"ends without results, collapsed", false, false, true, false, {}},
    };
    RunWatch watch;
    int asked = 0;
    for (const Step& s : steps) {
        // The mark is passed as a callback so that the test can count the reads. It is asked for
        // at the three starts, including the one with the sheet open, but not on "still loading".
        const SheetReaction got = watch.onCounter(s.loading, s.hasResults, s.collapsed, [&] {
            ++asked;
            return s.markedAuto;
        });
        EXPECT_EQ(got, s.expected) << s.what;
    }
    EXPECT_EQ(asked, 3); // the mark is taken once per run start only
}

TEST(ResultsFrame, WatchStartedDuringARunWaitsForItsEnd) {
    RunWatch watch;
    // The first notification already reports loading, so no start was seen and nothing is
    // reported. The watch still has to remember the state, or the end of the run below would go
    // unnoticed.
    EXPECT_EQ(watch.onCounter(true, false, true, [] { return false; }), SheetReaction{});
    EXPECT_EQ(watch.onCounter(false, true, true, [] { return false; }),
              (SheetReaction{false, false, true}));
}

TEST(ValueChart, ThinningKeepsEveryStepAndBothEnds) {
    // Up to 300 points all stay. Beyond that the step is n / 300 rounded up, and the last index is
    // added if the step misses it: 1000 gives step 4, so 0 to 996 are 250 indices and 999 makes
    // 251. For 301 the step of 2 lands on 300 itself, which must not appear twice.
    struct Case {
        std::size_t n, kept, second;
    } cases[] = {{2, 2, 1}, {300, 300, 1}, {301, 151, 2}, {1000, 251, 4}, {2600, 290, 9}};
    for (const Case& c : cases) {
        const std::vector<std::size_t> kept = thinnedIndices(c.n);
        ASSERT_EQ(kept.size(), c.kept) << c.n;
        EXPECT_EQ(kept.front(), 0u);
        EXPECT_EQ(kept[1], c.second) << c.n;
        EXPECT_EQ(kept.back(), c.n - 1) << c.n;
    }
    EXPECT_TRUE(thinnedIndices(0).empty());
}

TEST(ValueChart, TrackballFindsTheNearestPointUpToTheEdges) {
    // The positions ascend. 56 is exactly between 52 and 60 and goes to the left point; positions
    // beyond either end take the end point.
    const std::vector<double> xs = {52, 60, 70, 100};
    struct Case {
        double x;
        std::size_t point;
    } cases[] = {{-10, 0}, {52, 0}, {55.9, 0}, {56, 0}, {56.1, 1}, {64, 1}, {66, 2},
                 {100, 3},  {900, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(nearestPoint(xs, c.x), c.point) << c.x;
    EXPECT_FALSE(nearestPoint({}, 10).has_value());
}

TEST(AllocationChart, NiceStepsAndAxisTop) {
    // The step is the next value upwards among 1, 2, 2.5 and 5 times a power of ten, so 2.2 gives
    // 2.5 and 1500 gives 2000. Zero and negative input fall back to 1.
    struct Case {
        double x, step;
    } cases[] = {{10000.0 / 3, 5000}, {1500, 2000}, {0.3, 0.5}, {0, 1}, {-4, 1}, {1, 1}, {2.2, 2.5}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(niceStep(c.x), c.step) << c.x;
    // The tops fit whole steps of niceStep(max / 3): for 12345 that is niceStep(4115) = 5000, and
    // three steps reach 15000. 10000 already ends on a step and gets no extra one.
    EXPECT_EQ(axisTop(10000), 10000);
    EXPECT_EQ(axisTop(12345), 15000);
}

// Five days: QQQ bought, sold and bought again; SPY from day 1; a ticker never worth more than
// 50 cents; cash throughout; XLE first held on the same day as SPY, after it in the map.
std::vector<HoldingSeries> fixture() {
    // XLE has a sixth value, 99, which lies beyond the common five days and must not count. DUST
    // reaches exactly 0.5, the edge at which a series is still dropped.
    return {{"cash", {10000, 5000, 0, 2000, 1000}},
            {"QQQ", {0, 5000, 5000, 0, 4000}},
            {"SPY", {0, 1, 3000, 6000, 3000}},
            {"DUST", {0.4, 0.5, 0.2, 0, 0}},
            {"XLE", {0, 2, 2000, 2000, 2000, 99}}};
}

TEST(AllocationChart, ModelOrdersByFirstHeldWithCashLast) {
    const AllocationModel model = AllocationModel::from(fixture());
    // QQQ, SPY and XLE are all first held on day 1, so their order in the input decides. Cash goes
    // last although it is held from day 0.
    EXPECT_EQ(model.keys(), (std::vector<std::string>{"QQQ", "SPY", "XLE", "cash"}));
    EXPECT_EQ(model.timesHeld(), (std::vector<int>{2, 1, 1, 2}));
    EXPECT_EQ(model.days(), 5u); // the shortest kept series
    // Day 1 is 5000 + 5000 + 1 + 2 = 10003; the 0.5 of the dropped DUST is not in it.
    EXPECT_EQ(model.totals(), (std::vector<double>{10000, 10003, 10000, 10000, 10000}));
    EXPECT_EQ(model.maxTotal(), 10003);
    EXPECT_EQ(model.cashIndex(), 3u);
    EXPECT_EQ(AllocationModel::from({}).days(), 0u);
    EXPECT_EQ(AllocationModel::from({{"DUST", {0.5, 0.1}}}).keys().size(), 0u);
}

TEST(AllocationChart, ColumnsStackInKeyOrderAsTallAsTheAverage) {
    const AllocationModel model = AllocationModel::from(fixture());
    // 20 pixels: 10 columns of 2 pixels for 5 days, so each day has two columns.
    const std::vector<Column> columns = allocationColumns(model, 20);
    ASSERT_EQ(columns.size(), 10u);
    const Column& day2 = columns[4];
    // The plot starts at 40, so column 4 begins at 40 + 4 * 2. Its right edge reaches half a pixel
    // into the next column.
    EXPECT_DOUBLE_EQ(day2.left, 40 + 8);
    EXPECT_DOUBLE_EQ(day2.right, 40 + 10.5);
    ASSERT_EQ(day2.blocks.size(), 3u); // day 2 holds QQQ, SPY and XLE, no cash
    EXPECT_EQ(day2.blocks[0].key, 0u);
    EXPECT_EQ(day2.blocks[1].key, 1u);
    EXPECT_EQ(day2.blocks[2].key, 2u);
    EXPECT_DOUBLE_EQ(day2.blocks[0].from, 0);
    EXPECT_DOUBLE_EQ(day2.blocks[0].to, 5000);
    EXPECT_DOUBLE_EQ(day2.blocks[2].to, 10000);
    // A wide column spans days 0 and 1: shares are the largest of each key, scaled to the
    // average total.
    const std::vector<Column> wide = allocationColumns(model, 4); // 2 columns
    // The largest values of days 0 and 1 are 5000, 1, 2 and 10000, together 15003, which are
    // scaled down to the average of 10001.5.
    const Column& first = wide[0];
    double top = first.blocks.back().to;
    EXPECT_NEAR(top, (10000 + 10003) / 2.0, 1e-9);
    EXPECT_EQ(first.blocks.back().key, 3u); // cash on top
}

TEST(AllocationChart, ScrubMapsEdgesAndSnapsToInvestedDays) {
    // With a width of 600 the plot runs from 40 to 596, and pointers outside it take the first or
    // last day. pointedDay takes the width before the number of days, dayX the other way round.
    EXPECT_EQ(pointedDay(40, 600, 2), 0);
    EXPECT_EQ(pointedDay(596, 600, 2), 1);
    EXPECT_EQ(pointedDay(-5, 600, 2000), 0);
    EXPECT_EQ(pointedDay(5000, 600, 2000), 1999);
    EXPECT_DOUBLE_EQ(dayX(0, 2, 600), 40);
    EXPECT_DOUBLE_EQ(dayX(1, 2, 600), 596);

    // 2,000 days in 278 columns: days 0–6 are column 0; days 0–3 all cash, 4–6 invested.
    std::vector<double> cash(2000, 0), spy(2000, 10000);
    for (int d = 0; d < 4; ++d) {
        cash[d] = 10000;
        spy[d] = 0;
    }
    const AllocationModel model = AllocationModel::from({{"cash", cash}, {"SPY", spy}});
    // 556 is the plot's width without the margins, 600 - 40 - 4. Day 1 is all cash, so it moves to
    // day 4, the first invested day of the same column.
    EXPECT_EQ(snapDay(model, 1, 556), 4);
    EXPECT_EQ(snapDay(model, 5, 556), 5); // already invested: stays
    EXPECT_EQ(snapDay(model, 1999, 556), 1999);

    // Fewer days than columns, and columns of uneven length: each day stays in its own column.
    const AllocationModel three = AllocationModel::from({{"SPY", {1, 1, 1}}});
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(snapDay(three, d, 200), d);
    const AllocationModel five = AllocationModel::from({{"SPY", {1, 1, 1, 1, 1}}});
    EXPECT_EQ(snapDay(five, 3, 6), 3); // 3 columns: days 0, 1–2, 3–4
}

TEST(AllocationChart, BreakdownLeavesOutSmallAndWorthlessDays) {
    const AllocationModel model =
        AllocationModel::from({{"cash", {0, 996, 0}}, {"SPY", {0, 4, 0}}, {"QQQ", {1, 0, 0}}});
    // Day 1: SPY is 0.4 % of the total.
    const std::vector<BreakdownRow> rows = breakdown(model, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(model.keys()[rows[0].key], "cash");
    // Cash is 99.6 % of 1000 and shows as 100. The row's key is an index into the model's keys,
    // where cash stands last, not into the input.
    EXPECT_EQ(rows[0].percent, 100);
    // Day 2 is worth nothing: no shares to show.
    EXPECT_TRUE(breakdown(model, 2).empty());
    // Day 7 lies past the three days of the model and gives an empty list too.
    EXPECT_TRUE(breakdown(model, 7).empty());
}

TEST(AllocationChart, YearChanges) {
    // The indices are those whose year differs from the one before, so the first day is not
    // listed, and the jump from 2016 to 2018 counts once.
    EXPECT_EQ(yearChanges({2015, 2015, 2016, 2016, 2018}), (std::vector<std::size_t>{2, 4}));
    EXPECT_TRUE(yearChanges({}).empty());
}

} // namespace
} // namespace kestrow::results
