// The sparkline's points and the cached figures and tickers that cards show.

#include "common/sparkline_points.h"
#include "common/strategy_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace kestrow {
namespace {

json::Object tree(std::string_view text) {
    return json::parse(text).asObject();
}

TEST(SparklinePoints, DrawsNothingWithoutALine) {
    EXPECT_TRUE(sparklinePoints({}, 88, 40, 2).empty());
    EXPECT_TRUE(sparklinePoints({5}, 88, 40, 2).empty());
    // One pixel: every value would be skipped but the first, and the last equals it.
    EXPECT_TRUE(sparklinePoints({3, 9, 1, 3}, 1.4, 40, 2).empty());
}

TEST(SparklinePoints, TwoValuesSpanTheWidthInsideTheStroke) {
    // The arguments after the values are width, height and inset. Y grows downwards, so the lowest
    // value lies at 40 - 2 = 38 and the highest at 2.
    const auto points = sparklinePoints({10, 20}, 88, 40, 2);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], (SparkPoint{0, 38}));  // lowest value on the bottom inset
    EXPECT_EQ(points[1], (SparkPoint{88, 2})); // highest on the top inset
}

// All values are equal, so the range is zero and cannot be divided by. The expected line is at 40
// - 2.2 = 37.8.
TEST(SparklinePoints, AFlatSeriesLiesOnTheBottomInset) {
    for (const SparkPoint& point : sparklinePoints({7, 7, 7}, 50, 40, 2.2))
        EXPECT_DOUBLE_EQ(point.y, 40 - 2.2);
}

TEST(SparklinePoints, ThinsToAboutOneValuePerPixelAndEndsOnTheLast) {
    // 1000 values over 88 pixels are about 11.4 per pixel, and the expected step is 11. The
    // multiples of 11 from 0 to 990 give 91 points, and the last value makes 92.
    std::vector<double> values(1000);
    std::iota(values.begin(), values.end(), 0.0);
    const auto points = sparklinePoints(values, 88, 40, 2);
    // Every 11th value (0, 11, …, 990) and then 999.
    ASSERT_EQ(points.size(), 92u);
    const double range = 999;
    // The 36 is the height of 40 less an inset of 2 at each end. Each value equals its index, so
    // point 1 holds 11 and lies at about 37.6.
    EXPECT_DOUBLE_EQ(points[1].y, (1 - 11 / range) * 36 + 2);
    EXPECT_DOUBLE_EQ(points[90].y, (1 - 990 / range) * 36 + 2);
    EXPECT_DOUBLE_EQ(points.back().x, 88);
    EXPECT_DOUBLE_EQ(points.back().y, 2);
}

// Three values in one pixel leave only the first. The last is added when it differs from the last
// point kept, and NaN compares unequal to everything, so there are two points.
TEST(SparklinePoints, ALastValueThatIsNotANumberIsStillAppended) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(sparklinePoints({1, 2, nan}, 1, 40, 2).size(), 2u);
}

TEST(StrategyTickers, DistinctUpperCaseAssetsBreadthFirst) {
    const json::Object strategy = tree(R"({"step": "root", "children": [
        {"step": "if", "children": [
            {"step": "if-child", "lhs-val": "QQQ", "children": [{"step": "asset", "ticker": "tqqq"}]},
            {"step": "if-child", "children": [{"step": "asset", "ticker": "SPY"}]}]},
        {"step": "asset", "ticker": "spy"},
        {"step": "asset"},
        {"step": "asset", "ticker": null}]})");
    // SPY comes first because the lower-case "spy" sits directly under the root, while "tqqq" is
    // two levels deeper. The QQQ in the condition is no asset, and assets with a missing or null
    // ticker add nothing.
    EXPECT_EQ(strategyTickers(strategy), (std::vector<std::string>{"SPY", "TQQQ"}));
}

TEST(TickerSummary, ShowsFourAndCountsTheRest) {
    const auto assets = [](std::initializer_list<const char*> tickers) {
        json::Array children;
        for (const char* ticker : tickers) {
            json::Object asset;
            asset.set("step", "asset");
            asset.set("ticker", ticker);
            children.push_back(asset);
        }
        json::Object root;
        root.set("step", "root");
        root.set("children", children);
        return root;
    };
    EXPECT_EQ(tickerSummary(assets({})), "");
    EXPECT_EQ(tickerSummary(assets({"SPY"})), "SPY");
    EXPECT_EQ(tickerSummary(assets({"A", "B", "C", "D"})), "A, B, C, D");
    EXPECT_EQ(tickerSummary(assets({"A", "B", "C", "D", "E", "F"})), "A, B, C, D +2");
}

TEST(CachedStats, FoundByFileNameWhateverTheFolder) {
    json::Object figures = tree(R"({"annualizedreturn": 12.5, "sharpe": 0.8, "drawdown": -30})");
    // The row is stored under the bare file name, which the paths below must be cut down to at
    // either kind of slash. The numeric string is read as a number and true becomes 0, so the
    // series keeps its length. The drawdown of -30 comes back as 30.
    miniChart().add("figures_found.json", figures, json::Array{10000, "10500.5", 11000.25, true});
    for (const char* path : {"figures_found.json", "strat_files/figures_found.json",
                             "my_strat_files\\figures_found.json", "a/b\\figures_found.json"}) {
        SCOPED_TRACE(path);
        const auto stats = _cachedStats(path);
        ASSERT_TRUE(stats);
        EXPECT_DOUBLE_EQ(stats->annualReturn, 12.5);
        EXPECT_DOUBLE_EQ(stats->sharpe, 0.8);
        EXPECT_DOUBLE_EQ(stats->drawdown, 30);
        EXPECT_EQ(stats->values, (std::vector<double>{10000, 10500.5, 11000.25, 0}));
    }
    EXPECT_FALSE(_cachedStats("figures_missing.json"));
}

TEST(CachedStats, BothFiguresZeroMeansNoFigures) {
    miniChart().add("figures_zero.json", tree(R"({"annualizedreturn": 0, "sharpe": 0.0, "drawdown": 4})"),
                    json::Array{1, 2});
    // The row itself exists, so the refusal below comes from the two zero figures. The nonzero
    // drawdown does not make up for them.
    EXPECT_TRUE(miniChartFor("figures_zero.json"));
    EXPECT_FALSE(_cachedStats("figures_zero.json"));
}

} // namespace
} // namespace kestrow
