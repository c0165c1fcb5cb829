#include "indicators.h"

#include "errors.h"
#include "numbers.h"
#include "strategy_tree.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <span>
#include <stdexcept>
#include <unordered_set>

namespace kestrow {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string replaceAll(std::string_view text, char from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == from)
            out += to;
        else
            out += c;
    }
    return out;
}

bool isPercentFunction(std::string_view engineKey) {
    return engineKey == "cumulative_return" || engineKey == "moving_average_return" ||
           engineKey == "max_drawdown" || engineKey == "standard_deviation_return";
}

// A window key that is missing or null counts as the number 0.
json::Value windowOrZero(const json::Object& node, std::string_view key) {
    const json::Value v = node.get(key);
    return v.isNull() ? json::Value(0) : v;
}

// Insertion-ordered set: the first of equal references keeps its place.
class RefSet {
public:
    void add(FnRef ref) {
        if (seen_.insert(ref).second) order_.push_back(std::move(ref));
    }
    std::vector<FnRef> take() { return std::move(order_); }

private:
    std::vector<FnRef> order_;
    std::unordered_set<FnRef, FnRefHash> seen_;
};

void conditionStep(const json::Object& node, RefSet& functions,
                   std::vector<Comparison>& comparisons) {
    const std::string lhsFn = json::textOf(node, "lhs-fn");
    FnRef lhs(json::textOf(node, "lhs-val"), lhsFn, windowOrZero(node, "lhs-window-days"));
    functions.add(lhs);

    std::string comparator = json::textOf(node, "comparator");
    const bool showAnalysis = node.get("show-analysis").isTrue();

    if (node.get("rhs-fixed-value?").isTrue()) {
        double value = numbers::parseDouble(json::textOf(node, "rhs-val"));
        if (isPercentFunction(normalizeFnName(lhsFn))) value *= 0.01;
        comparisons.push_back(Comparison{node, std::move(lhs), std::move(comparator), std::nullopt,
                                         value, showAnalysis});
        return;
    }
    if (!node.contains("rhs-fn")) return; // incomplete: the walk reports it if it gets there

    FnRef rhs(json::textOf(node, "rhs-val"), json::textOf(node, "rhs-fn"),
              windowOrZero(node, "rhs-window-days"));
    functions.add(rhs);
    comparisons.push_back(
        Comparison{node, std::move(lhs), std::move(comparator), std::move(rhs), 0.0, showAnalysis});
}

void inverseVolStep(const json::Object& node, RefSet& functions) {
    const json::Value* window = node.find("window-days");
    if (!window || window->isNull())
        throw ArgumentError("inverse volatility weighting needs a window");
    for (const json::Object child : children(node))
        functions.add(FnRef(json::textOf(child, "ticker"), "wt_inverse_vol", *window));
}

void filterStep(const json::Object& node, RefSet& functions) {
    const std::string fn = json::textOf(node, "sort-by-fn");
    const json::Value* window = node.find("sort-by-window-days");
    for (const json::Object child : children(node)) {
        if (!window || window->isNull())
            throw TypeError("a sorting filter has no \"sort-by-window-days\"");
        functions.add(FnRef(json::textOf(child, "ticker"), fn, *window));
    }
}

// ---- library internals ----

using Window = std::span<const double>;

Series _nans(std::size_t count) {
    return Series(count, kNaN);
}

// Left to right, starting with the first entry (not with 0.0, which would turn -0.0 into 0.0).
double _mean(Window w) {
    double sum = w[0];
    for (std::size_t i = 1; i < w.size(); ++i)
        sum += w[i];
    return sum / static_cast<double>(w.size());
}

// Each full window is handed to f on its own: no running total links one window to the next, so
// a value depends only on the entries of its window. Positions before the first full window, and
// every position for a window below 1 or longer than the list, stay NaN.
template <class F> Series _eachWindow(const Series& values, std::int64_t n, F f) {
    Series out = _nans(values.size());
    if (n < 1) return out;
    const auto len = static_cast<std::uint64_t>(n);
    if (len > values.size()) return out;
    for (std::size_t i = len - 1; i < values.size(); ++i)
        out[i] = f(Window(values.data() + (i + 1 - len), len));
    return out;
}

// As _eachWindow, with NaN for a window that holds a NaN. Eight neighbouring windows go through
// `f` together: each keeps its own sums in its own order, but the chains of additions overlap in
// the processor instead of waiting on each other.
template <class F> Series _rolling(const Series& values, std::int64_t n, F f) {
    Series out = _nans(values.size());
    if (n < 1) return out;
    const auto len = static_cast<std::uint64_t>(n);
    if (len > values.size()) return out;
    std::size_t i = len - 1;
    for (; i + 7 < values.size(); i += 8)
        f(values.data() + (i + 1 - len), len, &out[i]);
    if (i < values.size()) {
        // The last windows together, through the same routine on a padded copy.
        double eight[8];
        const double* w = values.data() + (i + 1 - len);
        std::vector<double> padded(w, values.data() + values.size());
        padded.insert(padded.end(), 7, 0.0);
        f(padded.data(), len, eight);
        std::copy(eight, eight + (values.size() - i), out.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // A window that holds a NaN has no value, whatever the sums gave.
    std::size_t nans = 0;
    for (std::size_t j = 0; j < values.size(); ++j) {
        nans += std::isnan(values[j]);
        if (j >= len) nans -= std::isnan(values[j - len]);
        if (j + 1 >= len && nans > 0) out[j] = kNaN;
    }
    return out;
}

// Two neighbouring windows' sums side by side: each lane is an ordinary double operation, so
// every window gets exactly the sums it would get alone, in half the instructions.
using Pair = double __attribute__((vector_size(16)));

inline Pair pairAt(const double* p) {
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Means of the eight windows of `len` entries starting at w, w+1, ..., w+7, each summed left to
// right from its first entry as _mean does.
void _means8(const double* w, std::size_t len, double* out) {
    Pair s0 = pairAt(w), s1 = pairAt(w + 2), s2 = pairAt(w + 4), s3 = pairAt(w + 6);
    for (std::size_t j = 1; j < len; ++j) {
        s0 += pairAt(w + j);
        s1 += pairAt(w + j + 2);
        s2 += pairAt(w + j + 4);
        s3 += pairAt(w + j + 6);
    }
    const double count = static_cast<double>(len);
    const Pair means[4] = {s0 / count, s1 / count, s2 / count, s3 / count};
    std::memcpy(out, means, sizeof means);
}

// Population deviations of the same eight windows: each mean as above, then the squared
// distances from it summed left to right from 0.0.
void _pstdevs8(const double* w, std::size_t len, double* out) {
    double m[8];
    _means8(w, len, m);
    const Pair m0 = pairAt(m), m1 = pairAt(m + 2), m2 = pairAt(m + 4), m3 = pairAt(m + 6);
    Pair s0 = {0.0, 0.0}, s1 = s0, s2 = s0, s3 = s0;
    for (std::size_t j = 0; j < len; ++j) {
        const Pair d0 = pairAt(w + j) - m0;
        const Pair d1 = pairAt(w + j + 2) - m1;
        const Pair d2 = pairAt(w + j + 4) - m2;
        const Pair d3 = pairAt(w + j + 6) - m3;
        s0 += d0 * d0;
        s1 += d1 * d1;
        s2 += d2 * d2;
        s3 += d3 * d3;
    }
    const double count = static_cast<double>(len);
    const Pair sums[4] = {s0, s1, s2, s3};
    double each[8];
    std::memcpy(each, sums, sizeof sums);
    for (int k = 0; k < 8; ++k)
        out[k] = std::sqrt(each[k] / count);
}

double gainOf(double d) {
    return std::isnan(d) ? kNaN : (d > 0.0 ? d : 0.0);
}
double lossOf(double d) {
    return std::isnan(d) ? kNaN : (d < 0.0 ? -d : 0.0);
}

double rsiValue(double avgGain, double avgLoss) {
    if (avgLoss == 0.0) return 100.0;
    return 100.0 - 100.0 / (avgGain / avgLoss + 1.0);
}

Series currentPrice(const Series& values, std::int64_t) {
    return values;
}

Series inverseVol(const Series& values, std::int64_t n) {
    Series out = stdDev(values, n);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = 1.0 / (out[i] / values[i]);
    return out;
}

Series stdDevReturn(const Series& values, std::int64_t n) {
    return stdDev(pctChange(values, 1), n);
}

Series smaReturn(const Series& values, std::int64_t n) {
    return sma(pctChange(values, 1), n);
}

// A whole number first, so "20" never goes through a double; otherwise a real rounded half away
// from zero. A real with no 64-bit counterpart is refused rather than converted.
std::int64_t readWindow(std::string_view text) {
    if (const auto whole = numbers::tryParseInt(text)) return *whole;
    const double real = numbers::parseDouble(text);
    if (!std::isfinite(real))
        throw UnsupportedError("the window \"" + std::string(text) +
                               "\" cannot be turned into a whole number");
    const double rounded = std::round(real);
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (rounded >= kTwoTo63 || rounded < -kTwoTo63)
        throw UnsupportedError("the window \"" + std::string(text) +
                               "\" is out of the range of a whole number");
    return static_cast<std::int64_t>(rounded);
}

} // namespace

// ---- keys ----

std::string normalizeFnName(std::string_view key) {
    std::string s(key);
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '-')
            c = '_';
    }
    return s;
}

std::string indicatorKey(std::string_view key, std::string_view window) {
    return normalizeFnName(key) + "_" + std::string(window);
}

std::string fixedComparisonKey(std::string_view key, std::string_view window,
                               std::string_view comparator, const json::Value& fixedValue) {
    return indicatorKey(key, window) + "_" + std::string(comparator) + "_" +
           replaceAll(json::textOf(fixedValue), '-', "neg");
}

FnRef::FnRef(std::string_view ticker, std::string_view fn, const json::Value& window)
    : ticker_(text::upperAscii(ticker)), fn_(normalizeFnName(fn)), window_(json::textOf(window)) {}

std::string FnRef::toString() const {
    return ticker_ + " " + fn_ + " " + window_;
}

std::size_t FnRefHash::operator()(const FnRef& ref) const {
    const std::size_t h = std::hash<std::string>{}(ref.ticker());
    return h ^ (std::hash<std::string>{}(ref.key()) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

std::string Comparison::key() const {
    if (!rhs) return fixedComparisonKey(lhs.fn(), lhs.window(), comparator, node.get("rhs-val"));
    return lhs.key() + "_" + comparator + "_" + rhs->key();
}

FunctionsAndComparisons findFunctionsAndComparisons(const json::Object& root) {
    RefSet functions;
    std::vector<Comparison> comparisons;
    for (const json::Object& node : iterNodes(root)) {
        if (node.contains("lhs-fn")) conditionStep(node, functions, comparisons);
        const std::string step = json::textOf(node, "step");
        if (step == "wt-inverse-vol") inverseVolStep(node, functions);
        if (step == "filter" && node.get("sort-by?").isTrue()) filterStep(node, functions);
    }
    return {functions.take(), std::move(comparisons)};
}

bool compare(std::string_view comparator, double left, double right) {
    // "gte" and "lte" are strict like "gt" and "lt": stored results depend on it.
    if (comparator == "gt") return left > right;
    if (comparator == "gte") return left > right;
    if (comparator == "lt") return left < right;
    if (comparator == "lte") return left < right;
    throw ArgumentError("unknown comparator " + std::string(comparator));
}

// ---- library ----

const std::unordered_map<std::string, IndicatorRoutine>& indicators() {
    static const std::unordered_map<std::string, IndicatorRoutine> table{
        {"current_price", &currentPrice},      {"cumulative_return", &pctChange},
        {"moving_average_price", &sma},        {"exponential_moving_average_price", &ema},
        {"standard_deviation_price", &stdDev}, {"relative_strength_index", &rsi},
        {"max_drawdown", &maxDrawdown},        {"standard_deviation_return", &stdDevReturn},
        {"moving_average_return", &smaReturn}, {"wt_inverse_vol", &inverseVol},
    };
    return table;
}

Series computeIndicator(std::string_view key, std::string_view window, const Series& closes) {
    const auto& table = indicators();
    const auto it = table.find(std::string(key));
    if (it == table.end())
        throw UnsupportedError("the function \"" + std::string(key) +
                               "\" is not supported by the backtest engine");
    const std::int64_t n = key == "current_price" ? 0 : readWindow(window);
    return it->second(closes, n);
}

Series pctChange(const Series& values, std::int64_t n) {
    Series out = _nans(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (static_cast<std::int64_t>(i) < n) continue;
        // i - n without signed overflow: n <= i here, so the difference fits an unsigned 64 bits.
        const std::uint64_t from = static_cast<std::uint64_t>(i) - static_cast<std::uint64_t>(n);
        if (from >= values.size())
            throw std::out_of_range("a return over " + std::to_string(n) +
                                    " days reads past the last price: a window cannot be "
                                    "negative");
        out[i] = values[i] / values[from] - 1.0;
    }
    return out;
}

Series sma(const Series& values, std::int64_t n) {
    return _rolling(values, n, &_means8);
}

Series stdDev(const Series& values, std::int64_t n) {
    return _rolling(values, n, &_pstdevs8);
}

Series ema(const Series& values, std::int64_t n) {
    Series out = _nans(values.size());
    if (n < 1 || values.size() < static_cast<std::uint64_t>(n)) return out;
    const auto len = static_cast<std::size_t>(n);
    double e = _mean(Window(values.data(), len));
    out[len - 1] = e;
    const double k = 2.0 / static_cast<double>(n + 1);
    for (std::size_t i = len; i < values.size(); ++i) {
        e = e + (values[i] - e) * k;
        out[i] = e;
    }
    return out;
}

Series rsi(const Series& values, std::int64_t n) {
    Series out = _nans(values.size());
    if (n < 1 || values.size() <= static_cast<std::uint64_t>(n)) return out;
    const auto len = static_cast<std::size_t>(n);
    const double count = static_cast<double>(n);
    double gains = 0.0;
    double losses = 0.0;
    for (std::size_t j = 1; j <= len; ++j) {
        const double d = values[j] - values[j - 1];
        gains += gainOf(d);
        losses += lossOf(d);
    }
    double avgGain = gains / count;
    double avgLoss = losses / count;
    out[len] = rsiValue(avgGain, avgLoss);
    // Wilder's smoothing in its incremental form; the stored figures were made this way.
    for (std::size_t i = len + 1; i < values.size(); ++i) {
        const double d = values[i] - values[i - 1];
        avgGain = avgGain + (gainOf(d) - avgGain) / count;
        avgLoss = avgLoss + (lossOf(d) - avgLoss) / count;
        out[i] = rsiValue(avgGain, avgLoss);
    }
    return out;
}

Series maxDrawdown(const Series& values, std::int64_t n) {
    return _eachWindow(values, n, [](Window w) {
        double peak = w[0];
        double result = 0.0;
        for (const double x : w) {
            if (std::isnan(x)) continue;
            if (x > peak || std::isnan(peak)) peak = x;
            const double drop = (peak - x) / peak;
            if (std::isnan(drop)) return kNaN; // a peak of 0 meeting a close of 0: undefined
            if (drop > result) result = drop;
        }
        return result;
    });
}

} // namespace kestrow
