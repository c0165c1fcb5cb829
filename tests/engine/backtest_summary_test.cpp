/*
 * Checks the text that backtestSummary builds from a BacktestSeries of parallel day, total,
 * benchmark and holdings lists. One shared three-year series gives the full text, and the other
 * tests take lines away by leaving fields unset or make the series unusable so that no text comes
 * back. The expected strings are compared whole, so a change of wording, rounding or line order
 * shows up here.
 */
#include "backtest_summary.h"

#include <gtest/gtest.h>

using namespace kestrow::ai;

namespace {

BacktestSeries threeYears() {
    BacktestSeries s;
    s.days = {"2020-03-02", "2020-12-31", "2021-06-30", "2021-12-31", "2022-06-30"};
    s.totals = {100, 110, 99, 121, 115};
    s.spy = {200, 220, 242, 220, 231};
    // ODD has two values against five days, so it must not appear among the average shares. QQQ is
    // 60% of the total on each of the five days.
    s.holdings = {{"QQQ", {60, 66, 59.4, 72.6, 69}}, {"CASH", {40, 44, 39.6, 48.4, 46}}, {"ODD", {1, 2}}};
    s.annualizedReturnPercent = 6.789;
    s.sharpe = 0.456;
    return s;
}

} // namespace

TEST(BacktestSummary, FullText) {
    // A year is measured from the last value of the year before: 2021 is 121 / 110, or +10.0%, and
    // 2022 is 115 / 121, or -5.0%.
    EXPECT_EQ(backtestSummary(threeYears()),
              "Backtest results:\n"
              "Period: 2020-03-02 to 2022-06-30\n"
              "Total return: +15.0% (SPY +15.5%)\n"
              "Annualized return: +6.8%\n"
              "Sharpe ratio: 0.46\n"
              "Deepest drop: -10.0% (2020-12-31 to 2021-06-30); SPY -9.1% (2021-06-30 to 2021-12-31)\n"
              "Return by calendar year (the first and last may be partial):\n"
              "2020: +10.0% (SPY +10.0%)\n"
              "2021: +10.0% (SPY +0.0%)\n"
              "2022: -5.0% (SPY +5.0%)\n"
              "Average share of the portfolio: QQQ 60.0%, CASH 40.0%\n");
}

TEST(BacktestSummary, StaleNoSpyAndRisingOnly) {
    BacktestSeries s;
    s.days = {"2024-01-02", "2024-01-03", "2024-01-04"};
    s.totals = {100, 101, 112.3};
    s.spy = {0, 1, 2}; // a first value of 0 makes the benchmark unusable
    s.stale = true;
    s.sharpe = -0.5;
    EXPECT_EQ(backtestSummary(s),
              "Backtest results of an EARLIER version: the strategy has been edited since and not run "
              "again. Say so if you use these numbers.\n"
              "Period: 2024-01-02 to 2024-01-04\n"
              "Total return: +12.3%\n"
              "Sharpe ratio: -0.50\n"
              "Deepest drop: +0.0% (2024-01-02 to 2024-01-02)\n"
              "Return by calendar year (the first and last may be partial):\n"
              "2024: +12.3%\n");
}

TEST(BacktestSummary, NothingToSummarise) {
    BacktestSeries one;
    one.days = {"2024-01-02"};
    one.totals = {100};
    // Dropping one total leaves five days against four totals.
    BacktestSeries mismatched = threeYears();
    mismatched.totals.pop_back();
    BacktestSeries nonPositive = threeYears();
    nonPositive.totals[0] = 0;
    for (const auto& s : {one, mismatched, nonPositive}) EXPECT_EQ(backtestSummary(s), std::nullopt);
}

TEST(BacktestSummary, ListsTheFifteenLargestShares) {
    BacktestSeries s;
    s.days = {"2024-01-02", "2024-01-03"};
    s.totals = {210, 210};
    for (int k = 1; k <= 20; ++k)
        s.holdings.push_back({"S" + std::to_string(k), {double(k), double(k)}});
    const std::string text = *backtestSummary(s);
    const std::string line = text.substr(text.find("Average share"));
    EXPECT_TRUE(line.starts_with("Average share of the portfolio: S20 9.5%, S19 9.0%, S18 8.6%"));
    // The shares are k / 210, so S6 is 2.9%. It is the fifteenth from the top, and the line break
    // right after it shows that the list ends there.
    EXPECT_NE(line.find("S6 2.9%\n"), std::string::npos);
    EXPECT_EQ(line.find("S5 "), std::string::npos);
}
