#pragma once

// Reproducible inputs for the benchmarks: seeded random-walk daily bars on weekdays and the
// strategy trees the figures are quoted for.

#include "json.h"
#include "market_data.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kestrow::bench {

// Weekdays from 2015-01-02 on, `count` of them, as "yyyy-MM-dd".
std::vector<std::string> weekdays(std::size_t count);

// One random walk per symbol over `dates` (seeded by the symbol's position, so every run of the
// benchmark sees the same prices).
BarsBySymbol randomWalks(const std::vector<std::string>& symbols,
                         const std::vector<std::string>& dates);

// "S000", "S001", ...
std::vector<std::string> tickers(std::size_t count);

// Root splitting evenly between a filter keeping the top 3 of `symbols` by 20-day cumulative
// return and an inverse-volatility block (window 20) over the first 5 of them.
json::Object filterAndInverseVolTree(const std::vector<std::string>& symbols);

// Root holding an If on SPY's price against its 200-day moving average: THEN a filter keeping
// the top 10 of `symbols` by 20-day cumulative return, ELSE an inverse-volatility block
// (window 20) over the first 5.
json::Object trendSwitchTree(const std::vector<std::string>& symbols);

// One back-test from bars in memory: `symbols` synthetic symbols plus SPY over `days` weekdays.
struct RunCase {
    json::Object tree;
    BarsBySymbol bars;
    std::string from, to;
    std::size_t symbols = 0; // SPY included
    std::size_t days = 0;
    double symbolDays() const { return static_cast<double>(symbols * days); }
};

// `bars` as one page of the market-data service's daily bars, the shape its cache files hold
// (high and low 1 % beyond the open and close).
json::Array barPage(const std::vector<Bar>& bars);

// With `trendSwitch` the tree is trendSwitchTree, otherwise filterAndInverseVolTree.
RunCase makeCase(std::size_t symbolCount, std::size_t days, bool trendSwitch);

} // namespace kestrow::bench
