#pragma once

// The latest back-test as a short text for the AI assistant.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrow::ai {

struct BacktestSeries {
    std::vector<std::string> days; // "yyyy-MM-dd", oldest first, one per simulated day
    std::vector<double> totals;    // the portfolio's value on each day
    std::vector<double> spy;       // the benchmark line on each day
    // Each holding's daily value series (cash included when the run held cash), in result order.
    std::vector<std::pair<std::string, std::vector<double>>> holdings;
    std::optional<double> annualizedReturnPercent;
    std::optional<double> sharpe;
    bool stale = false; // the strategy was edited after the run
};

// Period, total and annualised return against SPY, Sharpe ratio, deepest drop, the return of
// every calendar year and the average share of each holding; nullopt when there is nothing to
// summarise (fewer than two days, a total series of another length, a first total of 0 or less).
std::optional<std::string> backtestSummary(const BacktestSeries& series);

} // namespace kestrow::ai
