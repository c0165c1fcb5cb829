/*
 * Turns one back-test's daily series into a few lines of plain text, or nothing when the series
 * cannot be summarised. Percentages come from comparing two days of a series, so the total, yearly
 * and drop figures share one calculation. The benchmark appears beside the portfolio only when its
 * series lines up with the days.
 */
#include "backtest_summary.h"

#include "numbers.h"

#include <algorithm>

namespace kestrow::ai {

namespace {

// Percent change from day i to day j: 80 then 100 gives 25. A zero base yields 0 instead of a
// division by zero.
double change(const std::vector<double>& v, std::size_t i, std::size_t j) {
    return v[i] == 0 ? 0.0 : (v[j] / v[i] - 1) * 100;
}

std::string percentText(double x) {
    return (x >= 0 ? "+" : "") + numbers::toStringAsFixed(x, 1) + "%";
}

// The deepest peak-to-low change; the first of equal drops stays.
std::string dropText(const std::vector<double>& v, const std::vector<std::string>& days) {
    double drop = 0.0;
    std::size_t peak = 0, dropPeak = 0, dropLow = 0;
    for (std::size_t i = 1; i < v.size(); ++i) {
        // Strict comparisons keep the earliest of equal peaks and equal drops. For 100, 120, 90,
        // 130, 104 the result is -25% (120 to 90), not the later -20%.
        if (v[i] > v[peak]) peak = i;
        const double c = change(v, peak, i);
        if (c < drop) {
            drop = c;
            dropPeak = peak;
            dropLow = i;
        }
    }
    return percentText(drop) + " (" + days[dropPeak] + " to " + days[dropLow] + ")";
}

} // namespace

std::optional<std::string> backtestSummary(const BacktestSeries& s) {
    const std::size_t n = s.days.size();
    // The length checks come first, so the [0] reads here and below stay in range.
    if (n < 2 || s.totals.size() != n || s.totals[0] <= 0) return std::nullopt;
    const bool withSpy = s.spy.size() == n && s.spy[0] > 0;
    const std::size_t last = n - 1;

    std::string out;
    const auto line = [&](const std::string& text) { out += text + "\n"; };
    line(s.stale ? "Backtest results of an EARLIER version: the strategy has been edited since and "
                   "not run again. Say so if you use these numbers."
                 : "Backtest results:");
    line("Period: " + s.days.front() + " to " + s.days.back());
    line("Total return: " + percentText(change(s.totals, 0, last)) +
         (withSpy ? " (SPY " + percentText(change(s.spy, 0, last)) + ")" : ""));
    if (s.annualizedReturnPercent) line("Annualized return: " + percentText(*s.annualizedReturnPercent));
    if (s.sharpe) line("Sharpe ratio: " + numbers::toStringAsFixed(*s.sharpe, 2));
    line("Deepest drop: " + dropText(s.totals, s.days) +
         (withSpy ? "; SPY " + dropText(s.spy, s.days) : ""));
    line("Return by calendar year (the first and last may be partial):");
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string year = s.days[i].substr(0, 4);
        // Skips ahead until i is the last day of its year.
        if (i + 1 < n && s.days[i + 1].substr(0, 4) == year) continue;
        line(year + ": " + percentText(change(s.totals, start, i)) +
             (withSpy ? " (SPY " + percentText(change(s.spy, start, i)) + ")" : ""));
        // This year's last value becomes the next year's base, so the yearly returns compound to
        // the total return.
        start = i;
    }

    std::vector<std::pair<std::string, double>> shares;
    for (const auto& [symbol, values] : s.holdings) {
        if (values.size() != n) continue;
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (s.totals[i] > 0) sum += values[i] / s.totals[i];
        // Days with a total of 0 or less add nothing but still count in n. Shares of 0.5 and 0.25
        // over two days give 37.5.
        shares.emplace_back(symbol, sum / static_cast<double>(n) * 100);
    }
    std::stable_sort(shares.begin(), shares.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (!shares.empty()) {
        std::string text = "Average share of the portfolio: ";
        for (std::size_t k = 0; k < shares.size() && k < 15; ++k)
            text += (k ? ", " : "") + shares[k].first + " " +
                    numbers::toStringAsFixed(shares[k].second, 1) + "%";
        line(text);
    }
    return out;
}

} // namespace kestrow::ai
