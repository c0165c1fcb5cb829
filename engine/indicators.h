#pragma once

// Indicator references and If conditions collected from a strategy tree, and the indicator
// library that turns one ticker's closes into a series.
//
// Results are compared bit for bit between runs and with stored figures, so every routine adds
// its entries left to right and works each window out afresh from its own entries.

#include "json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrow {

// ---- indicator keys ----

// Engine form of a function key: lower case (ASCII), every "-" replaced by "_".
std::string normalizeFnName(std::string_view key);

// normalizeFnName(key) + "_" + window, e.g. "cumulative_return_20".
std::string indicatorKey(std::string_view key, std::string_view window);

// indicatorKey(key, window) + "_" + comparator + "_" + the text form of `fixedValue` with every
// "-" replaced by "neg", e.g. "cumulative_return_20_gt_neg3". Keys never contain a ticker.
std::string fixedComparisonKey(std::string_view key, std::string_view window,
                               std::string_view comparator, const json::Value& fixedValue);

// ---- FnRef: one indicator function over one window for one ticker ----

// Immutable. It keys a run's map from reference to series: equal references denote the same
// series. The window is kept as the text the node gives ("20" and "20.0" are different).
class FnRef {
public:
    // The ticker is upper-cased, the function normalised, the window taken in its text form.
    FnRef(std::string_view ticker, std::string_view fn, const json::Value& window);

    const std::string& ticker() const { return ticker_; }
    const std::string& fn() const { return fn_; }
    const std::string& window() const { return window_; }
    // fn + "_" + window.
    std::string key() const { return fn_ + "_" + window_; }
    // "SPY cumulative_return 20", for diagnostics only.
    std::string toString() const;

    // Same ticker and same key.
    friend bool operator==(const FnRef& a, const FnRef& b) {
        return a.ticker_ == b.ticker_ && a.key() == b.key();
    }

private:
    std::string ticker_;
    std::string fn_;
    std::string window_;
};

struct FnRefHash {
    std::size_t operator()(const FnRef& ref) const;
};

// ---- Comparison: one parsed If condition ----

struct Comparison {
    // The tree's own node that carries the condition (the THEN branch); runs look conditions up
    // by this object's identity. The tree must outlive the comparison.
    json::Object node;
    FnRef lhs;
    // Stored as the node gives it; only compare() judges it.
    std::string comparator;
    // Absent exactly when the right side is a fixed number.
    std::optional<FnRef> rhs;
    // The fixed right value after percent scaling; 0.0 when rhs is present.
    double rhsValue = 0.0;
    bool showAnalysis = false;

    // The text under which the condition's daily result is published. For a fixed right value
    // it shows the node's current "rhs-val" text (not the parsed or scaled number); otherwise
    // lhs.key() + "_" + comparator + "_" + rhs->key().
    std::string key() const;
};

struct FunctionsAndComparisons {
    // Every reference the run needs, without repeats, in order of first appearance.
    std::vector<FnRef> functions;
    // One condition per node carrying "lhs-fn" and a right side, in visiting order.
    std::vector<Comparison> comparisons;
};

// Walks the tree breadth-first (iterNodes) and collects the references of conditions,
// inverse-volatility blocks and sorting filters, and the conditions. Changes nothing in the tree.
// Fails with FormatError "Invalid double" for a fixed right value that is no number (even in a
// branch never taken), ArgumentError "inverse volatility weighting needs a window", and
// TypeError for a sorting filter without a window that has children or a malformed "children".
FunctionsAndComparisons findFunctionsAndComparisons(const json::Object& root);

// "gt"/"gte" hold when left > right, "lt"/"lte" when left < right; equal values never hold and a
// NaN side holds for none. Any other comparator: ArgumentError "unknown comparator <text>".
bool compare(std::string_view comparator, double left, double right);

// ---- the indicator library ----

// One value per close, oldest first; NaN where the value is not defined.
using Series = std::vector<double>;
using IndicatorRoutine = Series (*)(const Series& values, std::int64_t window);

// The ten functions the engine computes, by engine key; built at first use, never changed.
const std::unordered_map<std::string, IndicatorRoutine>& indicators();

// Looks the key up (UnsupportedError "the function "<key>" is not supported by the backtest
// engine" when the table lacks it, before the window is read), reads the window text (ignored
// for "current_price") and runs the routine over the closes.
// Window text: a whole decimal number, else a real rounded half away from zero; text that is no
// number is FormatError "Invalid double"; infinity, NaN or a real beyond the 64-bit range is
// UnsupportedError.
Series computeIndicator(std::string_view key, std::string_view window, const Series& closes);

// values[i] / values[i-n] - 1; NaN for i < n. A negative n reads past the end of the list and
// fails with std::out_of_range when it gets there.
Series pctChange(const Series& values, std::int64_t n);
// Mean of values[i-n+1 .. i].
Series sma(const Series& values, std::int64_t n);
// Exponential average with k = 2 / (n + 1), seeded with the mean of the first n values.
Series ema(const Series& values, std::int64_t n);
// Population standard deviation of values[i-n+1 .. i].
Series stdDev(const Series& values, std::int64_t n);
// Wilder's relative strength index (incremental smoothing); 100 when the average loss is 0.
Series rsi(const Series& values, std::int64_t n);
// Largest fall from a running peak within values[i-n+1 .. i], as a fraction of the peak.
Series maxDrawdown(const Series& values, std::int64_t n);

} // namespace kestrow

template <> struct std::hash<kestrow::FnRef> {
    std::size_t operator()(const kestrow::FnRef& ref) const { return kestrow::FnRefHash{}(ref); }
};
