#pragma once

// What the cards and tiles that list strategies show without running a back-test: the cached
// figures of a strategy (found by its file name, whatever the folder) and its tickers.

#include "json.h"
#include "tables/output.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

// The cached result stored under the path's file name, when it has the shape of one.
std::optional<MiniChartEntry> miniChartFor(std::string_view path);

struct CachedStats {
    double annualReturn = 0; // percent
    double drawdown = 0;     // percent, never negative
    double sharpe = 0;
    std::vector<double> values; // the cached run's portfolio values, oldest first
};

// A cached chart's values as numbers: a text read as a decimal number, any other non-number 0.
std::vector<double> chartValues(const json::Array& plot);

// The entry's figures; none when its annual return and Sharpe ratio are both exactly 0, which
// is how a row without a real run looks.
std::optional<CachedStats> statsOf(const MiniChartEntry& entry);
std::optional<CachedStats> _cachedStats(std::string_view path);

// The distinct upper-case tickers of the tree's assets, breadth first.
std::vector<std::string> strategyTickers(const json::Object& tree);
// "SPY, QQQ", or the first four and " +N" for the rest; empty without tickers.
std::string tickerSummary(const json::Object& tree);

} // namespace kestrow
