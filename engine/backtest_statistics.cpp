/*
 * Turns a simulated run into its result map, with the Sharpe ratio and the drawdown worked out
 * from the daily portfolio values. The run's log of holdings changes is first grouped by symbol;
 * one pass over the symbols then rebuilds each one's daily values and fills the holdings table,
 * and the statistics and feeds follow. Price arrays and timeline count from day 0 but result lists
 * from the start day, so the former are read at an offset of start_. The run's large lists are
 * given up along the way, which is why a result can be taken once and must come after simulate().
 */
#include "backtest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>

namespace kestrow {

using json::Array;
using json::Object;
using json::Value;

namespace {

// The maximum of two doubles that is NaN when either is.
double maxOrNaN(double a, double b) {
    // Tested first because a comparison with NaN is false: without this a NaN in a would be
    // dropped and b returned.
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
    return a > b ? a : b;
}

// Results leave the worker as JSON, which has no NaN or infinity.
Value numberOrNull(double x) {
    return std::isfinite(x) ? Value(x) : Value(nullptr);
}

// The view points into date, so it is valid only while that string lives.
std::string_view yearOf(const std::string& date) {
    return std::string_view(date).substr(0, std::min<std::size_t>(4, date.size()));
}

} // namespace

namespace {

// The run hands its timeline from the start day on, without copying it.
std::optional<double> sharpeOf(std::span<const std::string> dates, std::span<const double> values,
                               double initial) {
    // The first year is measured from the initial cash, each later one from the last value of the
    // year before.
    double prev = initial;
    std::vector<double> yearly;
    const std::size_t m = values.size();
    for (std::size_t i = 0; i < m; ++i) {
        // Neighbouring dates are compared, so they must be in time order and at least as many as
        // the values. The last value closes its year even when that year is incomplete.
        const bool endsYear = i + 1 == m || yearOf(dates[i + 1]) != yearOf(dates[i]);
        if (!endsYear) continue;
        yearly.push_back(values[i] / prev - 1.0 - 0.01);
        prev = values[i];
    }
    double sum = 0.0;
    for (double x : yearly)
        sum += x;
    const double count = static_cast<double>(yearly.size());
    const double mean = sum / count;
    double squares = 0.0;
    for (double x : yearly)
        squares += (x - mean) * (x - mean);
    // Divides by the count, not the count less one. Example: 100 growing to 110 and then 132 gives
    // yearly figures 0.09 and 0.19, mean 0.14, deviation 0.05 and a ratio of 2.8.
    const double deviation = std::sqrt(squares / count);
    // No values give 0/0, hence NaN, and a single year gives a deviation of 0; neither has a
    // ratio.
    if (std::isnan(deviation) || deviation < 1e-12) return std::nullopt;
    return mean / deviation;
}

} // namespace

std::optional<double> _sharpe(const std::vector<std::string>& dates,
                              const std::vector<double>& values, double initial) {
    return sharpeOf(dates, values, initial);
}

// The peak starts at the initial cash, so a loss on the first day counts. Example: from 100, the
// values 120, 90, 130 give (120 - 90) / 120, a drawdown of 25. A NaN value makes the whole figure
// NaN.
double _maxDrawdownPercent(const std::vector<double>& values, double initial) {
    double peak = initial;
    double worst = 0.0;
    for (double v : values) {
        peak = maxOrNaN(peak, v);
        worst = maxOrNaN(worst, (peak - v) / peak * 100.0);
    }
    return worst;
}

// ---- the result map ----

json::Object BacktestRun::result() {
    if (!simulated_ || values_.empty())
        throw StateError("a back-test run has no result before it is simulated");
    if (resultGiven_) throw StateError("a back-test run gives its result once");
    resultGiven_ = true;
    const std::size_t days = timeline_.size();
    const std::size_t last = days - 1;
    const std::size_t simulated = days - start_;
    const std::size_t symbolCount = symbols_.size();
    const double finalValue = values_.back();
    // Nothing below reads these lists. Without buffers their memory is freed before the result's
    // own lists are built; with buffers they stay for the next run.
    release(series_);
    release(opens_);
    release(traded_);

    const std::span<const std::string> dates =
        std::span<const std::string>(timeline_).subspan(start_);
    // Lists that are equal are one list, which the result holds under each of their keys: the
    // dates, SPY's closes and the holdings values of every symbol that is never held. The JSON
    // is the same; the memory is not paid twice.
    Array dateList;
    {
        std::vector<Value>& items = dateList.items();
        items.reserve(simulated);
        for (const std::string& date : dates)
            items.emplace_back(date);
    }
    // Copies one value per simulated day, so the pointer must already stand at the start day.
    const auto numbers = [&](const double* from) {
        Array out;
        out.items().assign(from, from + simulated);
        return out;
    };
    std::vector<double> scratch(simulated);
    std::optional<Array> zeros;

    // Each symbol's holdings changes, in time order, to rebuild its daily holdings values.
    std::vector<std::size_t> firstChange(symbolCount + 1, 0);
    // A counting sort. Changes of symbols 1, 0, 1 among two symbols count to 0, 1, 2 and sum to 0,
    // 1, 3: symbol 0 owns slot 0, symbol 1 slots 1 and 2.
    for (const Change& c : changes_)
        ++firstChange[c.symbol + 1];
    for (std::size_t s = 0; s < symbolCount; ++s)
        firstChange[s + 1] += firstChange[s];
    std::vector<Change> bySymbol(changes_.size());
    {
        // A copy of the starts moves forward while filling, as firstChange is still needed below.
        // Filling in log order keeps each symbol's changes in time order.
        std::vector<std::size_t> next(firstChange.begin(), firstChange.end() - 1);
        for (const Change& c : changes_)
            bySymbol[next[c.symbol]++] = c;
    }
    // Assigning {} would only empty a list and keep its memory: a fresh list releases it.
    changes_ = std::vector<Change>();

    // Run symbols come first among the name ids, so this id is also the symbol's index.
    const std::size_t spy = static_cast<std::size_t>(nameIds_.at("SPY"));
    Array benchmarkSpy;

    Object stack;
    stack.set("cash", numbers(stackCash_.data()));
    stack.set("total_value", numbers(stackTotal_.data()));
    Object benchmarks;
    Array symbol, price, quantity, marketValue, allocation;
    for (std::size_t s = 0; s < symbolCount; ++s) {
        const std::vector<double>& close = closes_[s];
        Array heldValues;
        const std::size_t changes = firstChange[s + 1] - firstChange[s];
        // 0 shares are worth 0.0 at a finite close of +0.0 or more (-0.0 below, NaN at an
        // infinite one).
        const bool neverHeld =
            startHoldings_[s] == 0 && changes == 0 &&
            std::all_of(close.begin() + static_cast<std::ptrdiff_t>(start_), close.end(),
                        [](double c) { return std::isfinite(c) && !std::signbit(c); });
        if (neverHeld) {
            if (!zeros) {
                zeros.emplace();
                zeros->items().assign(simulated, Value(0.0));
            }
            heldValues = *zeros;
        } else {
            std::int64_t shares = startHoldings_[s];
            std::size_t k = firstChange[s];
            const std::size_t end = firstChange[s + 1];
            for (std::size_t d = start_; d < days; ++d) {
                // Several changes on one day leave the last one in force, and that day's value
                // already includes it. k never goes back, so an entry dated before the start day
                // would block all later ones.
                for (; k < end && bySymbol[k].day == d; ++k)
                    shares = bySymbol[k].shares;
                scratch[d - start_] = _round2(static_cast<double>(shares) * close[d]);
            }
            heldValues.items().assign(scratch.begin(), scratch.end());
        }
        // Taken from the rebuilt list, so the table shows the same rounded value as the last point
        // of the plot.
        const double held = heldValues.items().back().asDouble();
        stack.set(symbols_[s], heldValues);
        Array closes = numbers(close.data() + start_);
        if (s == spy) benchmarkSpy = closes;
        benchmarks.set(symbols_[s], closes);

        symbol.push_back(symbols_[s]);
        price.push_back("$ " + json::formatDouble(close[last]));
        quantity.push_back(holdings_[s]);
        marketValue.push_back("$" + json::formatDouble(held));
        allocation.push_back(json::formatDouble(held / finalValue) + "%");
        // Comes last in the pass because close refers to this list.
        release(closes_[s]);
    }
    release(closes_);

    Object targets;
    // Ids can lie beyond the run's symbols, for other asset texts, so the name comes from names_.
    // Weights of 0 or less are left out.
    for (const auto& [id, w] : latest_)
        if (w > 0) targets.set(names_[static_cast<std::size_t>(id)], w);
    Object nextTrade;
    nextTrade.set("decided_on", dates.back());
    nextTrade.set("fills_at", atClose_ ? "close" : "next_open");
    nextTrade.set("targets", targets);

    Object holdings;
    holdings.set("symbol", symbol);
    holdings.set("current_price", price);
    holdings.set("quantity", quantity);
    holdings.set("market_value", marketValue);
    holdings.set("current_allocation", allocation);

    const double growth = finalValue / initialCash_;
    const std::optional<double> sharpe = sharpeOf(dates, values_, initialCash_);
    Object stats;
    stats.set("initial_value", numberOrNull(initialCash_));
    stats.set("final_value", numberOrNull(finalValue));
    stats.set("return", numberOrNull(growth - 1.0));
    stats.set("sharpe", sharpe ? numberOrNull(*sharpe) : Value(nullptr));
    stats.set("drawdown", numberOrNull(_maxDrawdownPercent(values_, initialCash_)));
    stats.set("annualizedreturn",
              numberOrNull((std::exp(std::log(growth) / static_cast<double>(days) * 252.0) - 1.0) *
                           100.0));
    stats.set("slippage_paid", numberOrNull(slippagePaid_));
    stats.set("next_trade", nextTrade);
    stats.set("final_holdings", holdings);

    Object feeds;
    feeds.set("benchmarkSPY", benchmarkSpy);
    feeds.set("date_time_y_axis", dateList);
    feeds.set("final_holdings", Object());

    Object result;
    result.set("message", "Backtest finished");
    result.set("stack_plot_data", stack);
    result.set("other_data", stats);
    result.set("other_feeds", feeds);
    result.set("benchmarks", benchmarks);
    result.set("date_time_y_axis", dateList);
    result.set("show_analysis_map", showAnalysis_);
    showAnalysis_ = Object();
    return result;
}

} // namespace kestrow
