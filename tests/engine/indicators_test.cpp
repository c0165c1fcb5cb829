/*
 * Checks two halves of a backtest library against hand-worked figures: the functions that turn a
 * series of closes into a series of indicator values, and the walk that collects indicator
 * references and conditions from a strategy tree. Library tests pass a key, a window as text and
 * closes to computeIndicator, or call sma, stdDev, ema and maxDrawdown directly, and compare the
 * results bit for bit. Tree tests parse JSON text, run findFunctionsAndComparisons and inspect the
 * references and conditions it returns, in order. The halves meet where a reference's function
 * name and window text are handed back to computeIndicator. The tests share only constants and
 * stateless helpers, so they can run in any order.
 */
#include "indicators.h"

#include "errors.h"
#include "tembla.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

using namespace kestrow;
using json::Object;

namespace {

// Marks an entry that has no value, such as one before the first full window. NaN never equals
// itself, so expected series holding it must be compared through sameSeries and not with ==.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Seventeen significant digits are enough to tell any two different doubles apart, so a mismatch
// in the last bit still shows in a failure message.
std::string show(const Series& s) {
    std::ostringstream out;
    out.precision(17);
    for (double d : s)
        out << d << ' ';
    return out.str();
}

// Bit-for-bit (NaN matches NaN whatever its payload), since stored results are compared exactly.
::testing::AssertionResult sameSeries(const Series& actual, const Series& expected) {
    // The size check comes first and also guards the loop: with unequal lengths no entry is read,
    // so expected[i] can't run past its end.
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i) {
        const double a = actual[i], e = expected[i];
        // 0.0 == -0.0 is true, so the sign bit is compared as well; without it a lost negative
        // zero would pass.
        same = std::isnan(a) ? std::isnan(e) : (a == e && std::signbit(a) == std::signbit(e));
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got [" << show(actual) << "] expected [" << show(expected) << "]";
}

// Kept by hand and used for the checks that run over every key with long windows and empty closes.
// A key added to the library gets those checks only once it is listed here too.
const std::vector<std::string> kAllKeys = {"current_price",
                                           "cumulative_return",
                                           "moving_average_price",
                                           "exponential_moving_average_price",
                                           "standard_deviation_price",
                                           "relative_strength_index",
                                           "max_drawdown",
                                           "standard_deviation_return",
                                           "moving_average_return",
                                           "wt_inverse_vol"};

Object obj(const char* text) {
    return json::parse(text).asObject();
}

// Returns the node by value, yet the tests expect same() to hold between this result and a
// condition's node, so same() can't depend on the address of the Object it is called on.
Object childAt(const Object& node, std::size_t i) {
    return node.get("children").asArray()[i].asObject();
}

// An If under a root; `then` is the THEN branch's JSON body without braces.
Object ifTree(const std::string& then) {
    // The text is spliced in between "step" and "children", so it must hold at least one member
    // and no trailing comma. The ELSE branch has no "lhs-fn" and therefore adds no condition of
    // its own.
    return obj((R"({"step":"root","children":[{"step":"if","children":[
        {"step":"if-child",)" +
                then + R"(,"children":[{"step":"asset","ticker":"SPY"}]},
        {"step":"if-child","is-else-condition?":true,"children":[{"step":"asset","ticker":"BIL"}]}
    ]}]})")
                   .c_str());
}

// Keeps the order of the references, so that a comparison with a list of texts checks order and
// duplicates as well as content.
std::vector<std::string> texts(const std::vector<FnRef>& refs) {
    std::vector<std::string> out;
    for (const auto& r : refs)
        out.push_back(r.toString());
    return out;
}

} // namespace

// ---- indicator library ----

TEST(IndicatorLibrary, GoldenValuesForEveryFunction) {
    const Series c = {10, 11, 12, 13};
    // Written as a ratio minus one, because the results are compared bit for bit and (11 - 10) /
    // 10 could round differently. The three returns are about 0.1, 0.0909 and 0.0833.
    const double r1 = 11.0 / 10 - 1, r2 = 12.0 / 11 - 1, r3 = 13.0 / 12 - 1;
    const double m12 = (r1 + r2) / 2, m23 = (r2 + r3) / 2;
    // Divides by the count, 2, as a population deviation does. For two values this is half their
    // distance: (0.1 - 0.0909) / 2 is about 0.00455.
    const double sd12 = std::sqrt(((r1 - m12) * (r1 - m12) + (r2 - m12) * (r2 - m12)) / 2);
    const double sd23 = std::sqrt(((r2 - m23) * (r2 - m23) + (r3 - m23) * (r3 - m23)) / 2);
    // With window 2, functions of prices have their first value at entry 1, and functions of
    // returns at entry 2, since two returns take three closes. The exponential average equals the
    // plain one here: it starts at 10.5, then 10.5 + (12 - 10.5) * 2/3 = 11.5, then 12.5. The
    // closes only rise, so the drawdown stays 0.
    const struct {
        const char* key;
        Series expected;
    } cases[] = {
        {"current_price", {10, 11, 12, 13}},
        {"moving_average_price", {NaN, 10.5, 11.5, 12.5}},
        {"exponential_moving_average_price", {NaN, 10.5, 11.5, 12.5}},
        {"standard_deviation_price", {NaN, 0.5, 0.5, 0.5}},
        {"max_drawdown", {NaN, 0, 0, 0}},
        // 1 / (s / c), in that order.
        {"wt_inverse_vol", {NaN, 1 / (0.5 / 11), 1 / (0.5 / 12), 1 / (0.5 / 13)}},
        {"cumulative_return", {NaN, NaN, 12.0 / 10 - 1, 13.0 / 11 - 1}},
        {"moving_average_return", {NaN, NaN, m12, m23}},
        {"standard_deviation_return", {NaN, NaN, sd12, sd23}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.key);
        EXPECT_TRUE(sameSeries(computeIndicator(tc.key, "2", c), tc.expected));
    }
    // The figures the values stand for.
    EXPECT_NEAR(computeIndicator("wt_inverse_vol", "2", c)[1], 22, 1e-12);
    // The expected series above are formulas, so a mistake shared with the library could hide in
    // them; plain decimals pin the size of the result independently. Here (0.1 + 0.0909) / 2 gives
    // 0.0954.
    EXPECT_NEAR(computeIndicator("moving_average_return", "2", c)[2], 0.0954545454545, 1e-12);
    EXPECT_NEAR(computeIndicator("moving_average_return", "2", c)[3], 0.0871212121212, 1e-12);
    EXPECT_NEAR(computeIndicator("standard_deviation_return", "2", c)[2], 0.00454545454545, 1e-12);
    EXPECT_NEAR(computeIndicator("standard_deviation_return", "2", c)[3], 0.00378787878788, 1e-12);
}

TEST(IndicatorLibrary, RelativeStrengthIndex) {
    // In the first row the changes are +1, -1, +2. The first two seed both averages at 0.5, giving
    // 50; then the gain becomes 0.5 + (2 - 0.5) / 2 = 1.25 and the loss 0.5 + (0 - 0.5) / 2 =
    // 0.25, a ratio of 5. With window 1 the averages keep nothing of earlier changes, so the fall
    // reads 0 and the flat day after it 100.
    const struct {
        Series closes;
        const char* window;
        Series expected;
    } cases[] = {
        // Seed 0.5 / 0.5, then gain 2: averages 1.25 / 0.25.
        {{10, 11, 10, 12}, "2", {NaN, NaN, 50, 100 - 100 / (1.25 / 0.25 + 1)}},
        // No loss at all reads 100, not 50.
        {{5, 5, 5, 5}, "2", {NaN, NaN, 100, 100}},
        {{10, 9, 9, 12}, "1", {NaN, 0, 100, 100}},
        // Exactly n closes: nothing; n + 1 closes: one value.
        {{10, 11}, "2", {NaN, NaN}},
        {{10, 11, 10}, "2", {NaN, NaN, 50}},
        // A NaN change poisons its entry and every later one.
        {{10, 11, 10, NaN, 12, 13}, "2", {NaN, NaN, 50, NaN, NaN, NaN}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(show(tc.closes));
        EXPECT_TRUE(sameSeries(computeIndicator("relative_strength_index", tc.window, tc.closes),
                               tc.expected));
    }
    // The ratio 1.25 / 0.25 is 5, and 100 - 100 / 6 is 83.33.
    EXPECT_NEAR(computeIndicator("relative_strength_index", "2", {10, 11, 10, 12})[3],
                83.3333333333, 1e-9);
}

// Wilder's smoothing written as avg + (x - avg) / n. The equal form (avg * (n - 1) + x) / n
// rounds differently, and stored figures were made with this one, so they must match bit for bit.
TEST(IndicatorLibrary, RelativeStrengthIndexSmoothsIncrementallyBitForBit) {
    // SPY's adjusted closes from 2015-01-02 to 2015-03-02; both forms part within 20 closes.
    const Series closes = {
        170.5896, 167.5088, 165.931,  167.9988, 170.9799, 169.6097, 168.2811, 167.8078,
        166.7946, 165.2668, 167.4341, 167.7912, 168.6382, 171.146,  170.2076, 170.6063,
        168.3558, 166.1967, 167.733,  165.6238, 167.6749, 170.0997, 169.452,  171.1626,
        170.6892, 169.9253, 171.7356, 171.8352, 173.4877, 174.2019, 174.4759, 174.4925,
        174.3679, 175.4143, 175.3893, 175.8875, 175.7381, 175.5306, 174.9327, 176.0371};
    // Both windows are shorter than the 40 closes, which the reference below relies on when it
    // writes want[n].
    for (const std::size_t n : {2u, 14u}) {
        SCOPED_TRACE(n);
        // These two turn a NaN change into 0, while the library is expected to carry NaN forward,
        // so this reference calculation fits only closes without NaN.
        const auto gain = [](double d) { return d > 0 ? d : 0.0; };
        const auto loss = [](double d) { return d < 0 ? -d : 0.0; };
        // The test for a zero loss avoids dividing by zero and gives 100 even when the gain is 0
        // as well.
        const auto value = [](double g, double l) {
            return l == 0 ? 100 : 100 - 100 / (g / l + 1);
        };
        // Starts as all NaN; entries 0 to n - 1 stay so, because n changes need n + 1 closes.
        Series want(closes.size(), NaN);
        double g = 0, l = 0;
        // The seed is the plain mean of the first n changes, summed in order and divided once at
        // the end. Dividing each change before adding it would round differently and break the
        // exact match.
        for (std::size_t j = 1; j <= n; ++j) {
            g += gain(closes[j] - closes[j - 1]);
            l += loss(closes[j] - closes[j - 1]);
        }
        g /= static_cast<double>(n);
        l /= static_cast<double>(n);
        want[n] = value(g, l);
        // Starts at n + 1 because changes 1 to n are already in the seed; each later change enters
        // the averages once.
        for (std::size_t i = n + 1; i < closes.size(); ++i) {
            // Moves the average by one n-th of its distance to the new gain. This order of
            // operations is what the test pins, so it must not be rearranged into an algebraically
            // equal form.
            g = g + (gain(closes[i] - closes[i - 1]) - g) / static_cast<double>(n);
            l = l + (loss(closes[i] - closes[i - 1]) - l) / static_cast<double>(n);
            want[i] = value(g, l);
        }
        EXPECT_TRUE(sameSeries(
            computeIndicator("relative_strength_index", std::to_string(n), closes), want));
    }
}

TEST(IndicatorLibrary, MaxDrawdownKeepsTheWorstFallAfterTheWindowsPeak) {
    // Drawdowns are positive fractions of the peak, and entries before the first full window are
    // NaN. In the first row the window 100, 80, 90 falls 20 from 100, giving 0.2, and the window
    // 80, 90, 60 falls 30 from 90. In the last row 5 to 0 is a full loss, 1, while 0 to 0 divides
    // zero by zero and gives NaN.
    const struct {
        Series closes;
        std::int64_t n;
        Series expected;
    } cases[] = {
        // The later rise to 120 does not undo the fall of 30 from 90.
        {{100, 80, 90, 60, 120}, 3, {NaN, NaN, 0.2, 30.0 / 90, 30.0 / 90}},
        // NaN entries are skipped; a window of only NaN is 0; a leading NaN peak is replaced.
        {{NaN, NaN, 50, 40}, 2, {NaN, 0, 0, 10.0 / 50}},
        // A peak of 0 meeting a close of 0 is undefined for the rest of that window.
        {{0, 0, 5}, 3, {NaN, NaN, NaN}},
        {{5, 0, 0}, 2, {NaN, 1, NaN}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(show(tc.closes));
        EXPECT_TRUE(sameSeries(maxDrawdown(tc.closes, tc.n), tc.expected));
    }
}

// Each value builds on the one before it, so a NaN never leaves the series again, unlike in the
// rolling functions, where it drops out with its window.
TEST(IndicatorLibrary, EmaSeedsWithTheMeanAndCarriesNaNForward) {
    // Exactly n closes give a single value, the mean (10 + 11 + 12) / 3 = 11; one close fewer
    // gives none.
    EXPECT_TRUE(sameSeries(ema({10, 11, 12}, 3), {NaN, NaN, 11}));
    EXPECT_TRUE(sameSeries(ema({10, 11}, 3), {NaN, NaN}));
    // The smoothing factor is 2 / (n + 1), here for window 2.
    const double k = 2.0 / 3;
    // Previous value plus the distance to the new close times k: 10.5 + 1.5 * 2/3 = 11.5. The
    // expected values repeat these steps in this order because the comparison is exact.
    const double e2 = 10.5 + (12 - 10.5) * k;
    EXPECT_TRUE(sameSeries(ema({10, 11, 12, 13}, 2), {NaN, 10.5, e2, e2 + (13 - e2) * k}));
    // A NaN inside the seed window leaves the whole series without a value, even though 12 and 13
    // would fill a later window. On the next line the NaN comes after the seed, so 10.5 survives.
    EXPECT_TRUE(sameSeries(ema({10, NaN, 12, 13}, 2), {NaN, NaN, NaN, NaN}));
    EXPECT_TRUE(sameSeries(ema({10, 11, NaN, 13}, 2), {NaN, 10.5, NaN, NaN}));
}

// A NaN spoils only the windows that contain it. For the eight-entry deviation below, the mean is
// 5 and the squared distances add up to 32, so 32 / 8 = 4 and the root is exactly 2; dividing by 7
// would not give a whole number.
TEST(IndicatorLibrary, RollingWindowsSkipWindowsHoldingNaN) {
    // With window 2 the NaN at entry 1 affects entries 1 and 2; entry 3 averages 3 and 5, and
    // entry 4 averages 5 and 7.
    EXPECT_TRUE(sameSeries(sma({1, NaN, 3, 5, 7}, 2), {NaN, NaN, NaN, 4, 6}));
    EXPECT_TRUE(sameSeries(stdDev({1, NaN, 3, 5, 7}, 2), {NaN, NaN, NaN, 1, 1}));
    // The sum starts from the first entry, so negative zeros stay negative.
    EXPECT_TRUE(sameSeries(sma({-0.0, -0.0}, 2), {NaN, -0.0}));
    // Population deviation: divide by n, not n - 1.
    EXPECT_TRUE(
        sameSeries(stdDev({2, 4, 4, 4, 5, 5, 7, 9}, 8), {NaN, NaN, NaN, NaN, NaN, NaN, NaN, 2}));
}

// A running total (add the new entry, subtract the old) loses the small entries next to 1e16;
// windows worked out afresh do not.
TEST(IndicatorLibrary, EveryWindowIsComputedAfresh) {
    // Doubles near 1e16 are 2 apart, so adding 1 to 1e16 changes nothing. A running total that
    // adds before it subtracts would end at 0 for the last window, whose true mean is 1.
    const Series c = {1e16, 1, -1e16, 1, 1};
    EXPECT_TRUE(sameSeries(sma(c, 2), {NaN, (1e16 + 1) / 2, (1 + -1e16) / 2, (-1e16 + 1) / 2, 1}));
    // The last window is 1, 1, so its deviation must be exactly 0, with no residue from the large
    // entries that have left it.
    EXPECT_EQ(stdDev(c, 2)[4], 0.0);
    EXPECT_EQ(computeIndicator("moving_average_price", "2", c)[4], 1.0);
    // A zero deviation is not treated specially: 1 / (0 / 1) is infinity, and callers must expect
    // that value.
    EXPECT_EQ(computeIndicator("wt_inverse_vol", "2", c)[4], Inf);
}

TEST(IndicatorLibrary, WindowsZeroOneNegativeAndTooLong) {
    const Series c = {10, 9, 9, 12};
    const Series allNaN(4, NaN);
    const Series zeros(4, 0.0);
    // The middle return is exactly 0, since the close stays at 9.
    const double r1 = 9.0 / 10 - 1, r2 = 9.0 / 9 - 1, r3 = 12.0 / 9 - 1;
    // Window 0 compares a close with itself for cumulative_return, hence zeros, and gives the
    // other windowed functions nothing to work on, hence NaN. With window 1 the deviation is 0 and
    // its inverse infinite. The value -9223372036854775808 is the lowest a signed 64-bit integer
    // holds, so negating it would overflow. The current_price function never needs its window, so
    // even text that is no number passes.
    const struct {
        const char* window;
        const char* key;
        Series expected;
    } cases[] = {
        {"0", "cumulative_return", zeros},
        {"0", "moving_average_price", allNaN},
        {"0", "exponential_moving_average_price", allNaN},
        {"0", "standard_deviation_price", allNaN},
        {"0", "relative_strength_index", allNaN},
        {"0", "max_drawdown", allNaN},
        {"0", "standard_deviation_return", allNaN},
        {"0", "moving_average_return", allNaN},
        {"0", "wt_inverse_vol", allNaN},
        {"1", "cumulative_return", {NaN, r1, r2, r3}},
        {"1", "moving_average_price", c},
        {"1", "exponential_moving_average_price", c},
        {"1", "standard_deviation_price", zeros},
        {"1", "max_drawdown", zeros},
        {"1", "wt_inverse_vol", {Inf, Inf, Inf, Inf}},
        {"1", "standard_deviation_return", {NaN, 0, 0, 0}},
        {"1", "moving_average_return", {NaN, r1, r2, r3}},
        {"-3", "moving_average_price", allNaN},
        {"-3", "exponential_moving_average_price", allNaN},
        {"-3", "standard_deviation_price", allNaN},
        {"-3", "relative_strength_index", allNaN},
        {"-3", "max_drawdown", allNaN},
        {"-3", "standard_deviation_return", allNaN},
        {"-3", "moving_average_return", allNaN},
        {"-3", "wt_inverse_vol", allNaN},
        {"-9223372036854775808", "max_drawdown", allNaN},
        {"-3", "current_price", c},
        {"abc", "current_price", c},
        {"", "current_price", c},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.key) + " window " + tc.window);
        EXPECT_TRUE(sameSeries(computeIndicator(tc.key, tc.window, c), tc.expected));
    }
    // Four closes can't fill a window of 5, so only current_price has values.
    for (const auto& key : kAllKeys) {
        SCOPED_TRACE(key);
        const auto longer = computeIndicator(key, "5", c);
        EXPECT_TRUE(sameSeries(longer, key == "current_price" ? c : allNaN));
        // With no closes the result is empty whatever the window, even for a negative
        // cumulative_return window, which raises an error as soon as there are closes.
        for (const char* window : {"0", "1", "-3", "5", "9223372036854775807"})
            EXPECT_TRUE(computeIndicator(key, window, {}).empty()) << window;
    }
}

// Looking back a negative number of days means looking forward, which runs past the last close.
// The other functions return NaN for such a window; this one raises std::out_of_range and quotes
// the window in its message.
TEST(IndicatorLibrary, NegativeCumulativeReturnWindowReadsPastTheEnd) {
    for (const char* window : {"-1", "-3", "-9223372036854775808"}) {
        SCOPED_TRACE(window);
        try {
            computeIndicator("cumulative_return", window, {10, 11, 12, 13});
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(e.what(), "a return over " + std::string(window) +
                                    " days reads past the last price: a window cannot be "
                                    "negative");
        }
        // Without closes there is no entry to compute, so no price is read and no error arises.
        EXPECT_TRUE(computeIndicator("cumulative_return", window, {}).empty());
    }
}

TEST(IndicatorLibrary, WindowText) {
    // cumulative_return over 1, 2, ..., 40 first has a value at entry n, and that value is n.
    Series c;
    // These closes make the window visible in the result: entry n holds n + 1, and (n + 1) / 1 - 1
    // = n exactly.
    for (int i = 1; i <= 40; ++i)
        c.push_back(i);
    // Window text is read as a number and rounded to the nearest whole one, with positive halves
    // going up: 2.5 becomes 3, which rounding to even would make 2. Surrounding blanks, a plus
    // sign and an exponent are accepted. -0.4 becomes 0 and so does not count as a negative
    // window.
    const struct {
        const char* text;
        int n;
    } cases[] = {{"20", 20},   {"20.0", 20}, {" 7 ", 7},  {"+3", 3},   {"2.5", 3},
                 {"19.5", 20}, {"1e1", 10},  {"3.49", 3}, {"-0.4", 0}, {"0", 0}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.text);
        const Series s = computeIndicator("cumulative_return", tc.text, c);
        // Checks that nothing appears before entry n; together with the value at entry n this
        // fixes the window exactly. For n = 0 the loop does not run.
        for (int i = 0; i < tc.n; ++i)
            ASSERT_TRUE(std::isnan(s[i])) << i;
        EXPECT_EQ(s[tc.n], tc.n);
    }
}

TEST(IndicatorLibrary, WindowTextErrors) {
    // Text that is no decimal number raises FormatError, which carries the text as given; the
    // single blank, for example, comes back untrimmed.
    for (const char* text : {"", "abc", "2x", "0x10", " "}) {
        SCOPED_TRACE(text);
        try {
            computeIndicator("moving_average_price", text, {1, 2, 3});
            ADD_FAILURE() << "no error";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), "Invalid double");
            EXPECT_EQ(e.source(), text);
        }
    }
    // These do read as numbers but can't serve as a window, so the error type differs. 1e400 is
    // too large for a double, 9223372036854775808 is one more than the largest signed 64-bit
    // integer, and -9.3e18 lies below the smallest.
    for (const char* text :
         {"NaN", "Infinity", "-Infinity", "1e400", "1e300", "9223372036854775808", "-9.3e18"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(computeIndicator("moving_average_price", text, {1, 2, 3}), UnsupportedError);
    }
}

// Both arguments are bad here, and the error must be the one about the function; reading the
// window first would raise FormatError instead. Keys are matched exactly, so names with hyphens or
// capitals must go through normalizeFnName first.
TEST(IndicatorLibrary, UnknownFunctionFailsBeforeTheWindowIsRead) {
    for (const char* key : {"macd", "null", "cumulative-return", "Current_Price", ""}) {
        SCOPED_TRACE(key);
        try {
            computeIndicator(key, "no number", {1, 2, 3});
            ADD_FAILURE() << "no error";
        } catch (const UnsupportedError& e) {
            EXPECT_EQ(e.message(), std::string("the function \"") + key +
                                       "\" is not supported by the backtest engine");
        }
    }
}

// The problem check lets through exactly the keys the strategy language offers; each of them must
// be one the library computes, and the library adds only the weighting key.
TEST(IndicatorLibrary, ComputesEveryFunctionTheStrategyLanguageOffers) {
    // Comparing whole sets makes the test fail in both directions: when the language offers a
    // function the library lacks, and when the library gains a key the language doesn't offer.
    std::set<std::string> keys;
    for (const auto& [key, routine] : indicators())
        keys.insert(key);
    std::set<std::string> expected = {"wt_inverse_vol"};
    for (const auto& key : tembla::supportedFns())
        expected.insert(normalizeFnName(key));
    EXPECT_EQ(keys, expected);
}

// ---- keys, references and conditions ----

TEST(IndicatorKeys, NormalizeFnName) {
    // Letters become lower case and hyphens become underscores; a name already in that form is
    // unchanged, so normalizing twice does no harm.
    const std::pair<const char*, const char*> cases[] = {
        {"Cumulative-Return", "cumulative_return"},
        {"cumulative-return", "cumulative_return"},
        {"cumulative_return", "cumulative_return"},
        {"MAX-DRAWDOWN", "max_drawdown"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(normalizeFnName(in), out);
    EXPECT_EQ(indicatorKey("Moving-Average-Price", "50"), "moving_average_price_50");
    // In the fixed value each minus sign becomes "neg", the one in the exponent too, whereas
    // hyphens in the function name become underscores. A JSON number such as -3 goes through its
    // text form first.
    EXPECT_EQ(fixedComparisonKey("cumulative-return", "20", "gt", json::Value("-1e-5")),
              "cumulative_return_20_gt_neg1eneg5");
    EXPECT_EQ(fixedComparisonKey("current-price", "0", "lt", json::Value(-3)),
              "current_price_0_lt_neg3");
}

TEST(IndicatorKeys, FnRefEqualityFollowsTickerAndKeyTexts) {
    // The ticker is put in upper case and the function name normalized on construction, so
    // spelling differences in a tree don't split one reference into two.
    const FnRef a("spy", "Cumulative-Return", json::Value("20"));
    EXPECT_EQ(a.ticker(), "SPY");
    EXPECT_EQ(a.fn(), "cumulative_return");
    EXPECT_EQ(a.window(), "20");
    EXPECT_EQ(a.key(), "cumulative_return_20");
    EXPECT_EQ(a.toString(), "SPY cumulative_return 20");

    // A JSON integer window reads like its text, so a reference rebuilt from a node finds it.
    const FnRef sameAsA("SPY", "cumulative_return", json::Value(20));
    EXPECT_EQ(a, sameAsA);
    // Equal references must hash alike, or a lookup in a hash container would miss an entry that
    // is present.
    EXPECT_EQ(FnRefHash{}(a), FnRefHash{}(sameAsA));
    EXPECT_EQ(std::hash<FnRef>{}(a), std::hash<FnRef>{}(sameAsA));

    // Equality follows the text of the window, not its number: "20.0", and the JSON number 20.0
    // whose text is the same, differ from "20" although all three mean twenty days.
    EXPECT_NE(a, FnRef("SPY", "cumulative_return", json::Value("20.0")));
    EXPECT_NE(a, FnRef("SPY", "cumulative_return", json::Value(20.0)));
    EXPECT_NE(a, FnRef("QQQ", "cumulative_return", json::Value("20")));
    EXPECT_NE(a, FnRef("SPY", "max_drawdown", json::Value("20")));
}

TEST(Conditions, KeysAndFixedValues) {
    // A key keeps the fixed value as written, while rhsValue holds the scaled number: "5" on a
    // cumulative return is 5 in the key and 0.05 as the value. A missing or null window reads "0",
    // a missing comparator reads "null", and rhsValue stays 0 when the right side is a function.
    const struct {
        const char* then;
        const char* key;
        double rhsValue;
    } cases[] = {
        {R"("lhs-fn":"cumulative-return","lhs-window-days":"20","comparator":"gt","rhs-fixed-value?":true,"rhs-val":"5")",
         "cumulative_return_20_gt_5", 5 * 0.01},
        {R"("lhs-fn":"cumulative-return","lhs-window-days":"20","comparator":"gt","rhs-fixed-value?":true,"rhs-val":"-3")",
         "cumulative_return_20_gt_neg3", -3 * 0.01},
        {R"("lhs-fn":"current-price","comparator":"lt","rhs-fixed-value?":true,"rhs-val":"0.5")",
         "current_price_0_lt_0.5", 0.5},
        {R"("lhs-fn":"relative-strength-index","lhs-window-days":"14","comparator":"lt","rhs-fixed-value?":true,"rhs-val":"30")",
         "relative_strength_index_14_lt_30", 30.0},
        {R"("lhs-fn":"moving-average-price","lhs-window-days":"50","comparator":"gte","rhs-fn":"current-price","rhs-window-days":"0")",
         "moving_average_price_50_gte_current_price_0", 0.0},
        {R"("lhs-fn":"current-price","comparator":"gt","rhs-fixed-value?":true,"rhs-val":"1e-5")",
         "current_price_0_gt_1eneg5", 1e-5},
        // Numbers from elsewhere go through their text form; the window too.
        {R"("lhs-fn":"current-price","lhs-window-days":20.0,"comparator":"gt","rhs-fixed-value?":true,"rhs-val":-2)",
         "current_price_20.0_gt_neg2", -2.0},
        {R"("lhs-fn":"current-price","lhs-window-days":null,"rhs-fixed-value?":true,"rhs-val":"1")",
         "current_price_0_null_1", 1.0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.then);
        const Object tree = ifTree(tc.then);
        const auto result = findFunctionsAndComparisons(tree);
        ASSERT_EQ(result.comparisons.size(), 1u);
        const Comparison& c = result.comparisons[0];
        EXPECT_EQ(c.key(), tc.key);
        EXPECT_EQ(c.rhsValue, tc.rhsValue);
        // The condition must point at the THEN branch itself, the first child of the If, and not
        // at the If.
        EXPECT_TRUE(c.node.same(childAt(childAt(tree, 0), 0)));
    }
}

TEST(Conditions, PercentScalingOfFixedValues) {
    // A fixed value is a percentage for returns, drawdowns and the deviation of returns, so 5
    // becomes 0.05; prices and the relative strength index take it unchanged. The row with
    // capitals shows that the scaling goes by the normalized name.
    const struct {
        const char* fn;
        double value;
    } cases[] = {
        {"cumulative-return", 0.05},
        {"moving-average-return", 0.05},
        {"max-drawdown", 0.05},
        {"standard-deviation-return", 0.05},
        {"Standard-Deviation-Return", 0.05},
        {"current-price", 5.0},
        {"moving-average-price", 5.0},
        {"exponential-moving-average-price", 5.0},
        {"standard-deviation-price", 5.0},
        {"relative-strength-index", 5.0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.fn);
        // The branch also names a right function and window, which must be ignored because the
        // value is fixed.
        const auto result = findFunctionsAndComparisons(ifTree(
            std::string(R"("lhs-val":"SPY","lhs-fn":")") + tc.fn +
            R"(","lhs-window-days":"10","comparator":"gt","rhs-fixed-value?":true,"rhs-val":"5","rhs-fn":"current-price","rhs-window-days":"3")"));
        ASSERT_EQ(result.comparisons.size(), 1u);
        const Comparison& c = result.comparisons[0];
        EXPECT_EQ(c.rhsValue, tc.value);
        EXPECT_EQ(c.key(), normalizeFnName(tc.fn) + "_10_gt_5");
        // A fixed right value never adds a right reference.
        EXPECT_FALSE(c.rhs.has_value());
        EXPECT_EQ(result.functions.size(), 1u);
    }
}

TEST(Conditions, ReferencesAreCollectedOnceInOrderOfFirstAppearance) {
    // The second If repeats the first one's left side with other capitals and a JSON integer
    // window, so it must add a condition but no new reference. The weighting block gives one
    // reference per child, including the asset without a ticker, which becomes "NULL".
    const Object tree = obj(R"({"step":"root","children":[
        {"step":"if","children":[
            {"step":"if-child","lhs-val":"spy","lhs-fn":"Cumulative-Return","lhs-window-days":"20",
             "comparator":"gt","rhs-val":"qqq","rhs-fn":"cumulative-return","rhs-window-days":"20"},
            {"step":"if-child","is-else-condition?":true}]},
        {"step":"if","children":[
            {"step":"if-child","lhs-val":"SPY","lhs-fn":"cumulative_return","lhs-window-days":20,
             "comparator":"lt","rhs-fixed-value?":true,"rhs-val":"1"},
            {"step":"if-child","is-else-condition?":true}]},
        {"step":"wt-inverse-vol","window-days":"20.0","children":[{"step":"asset","ticker":"tlt"},{"step":"asset"}]},
        {"step":"filter","sort-by?":true,"sort-by-fn":"Max-Drawdown","sort-by-window-days":"5",
         "children":[{"step":"asset","ticker":"gld"}]}
    ]})");
    const auto result = findFunctionsAndComparisons(tree);
    // Breadth-first: the weighting and filter blocks sit above the If branches.
    EXPECT_EQ(texts(result.functions),
              (std::vector<std::string>{"TLT wt_inverse_vol 20.0", "NULL wt_inverse_vol 20.0",
                                        "GLD max_drawdown 5", "SPY cumulative_return 20",
                                        "QQQ cumulative_return 20"}));
    // References are merged when equal, but conditions are not: each stays tied to its own branch.
    ASSERT_EQ(result.comparisons.size(), 2u);
    EXPECT_EQ(result.comparisons[0].comparator, "gt");
    EXPECT_EQ(*result.comparisons[0].rhs, FnRef("QQQ", "cumulative_return", json::Value("20")));
    EXPECT_EQ(result.comparisons[0].key(), "cumulative_return_20_gt_cumulative_return_20");
    EXPECT_TRUE(result.comparisons[0].node.same(childAt(childAt(tree, 0), 0)));
    EXPECT_TRUE(result.comparisons[1].node.same(childAt(childAt(tree, 1), 0)));
    // The fixed "1" is compared with a return, so it is scaled from 1 percent to 0.01.
    EXPECT_EQ(result.comparisons[1].rhsValue, 0.01);
}

TEST(Conditions, DifferentWindowTextsAreDifferentReferences) {
    const Object tree = obj(R"({"step":"root","children":[
        {"step":"if","children":[
            {"step":"if-child","lhs-val":"SPY","lhs-fn":"max-drawdown","lhs-window-days":"20",
             "comparator":"gt","rhs-fixed-value?":true,"rhs-val":"5"},{"step":"if-child"}]},
        {"step":"if","children":[
            {"step":"if-child","lhs-val":"QQQ","lhs-fn":"max-drawdown","lhs-window-days":"20.0",
             "comparator":"gt","rhs-fixed-value?":true,"rhs-val":"5"},{"step":"if-child"}]}]})");
    const auto result = findFunctionsAndComparisons(tree);
    // The window text is carried through untouched, even though the library would read "20" and
    // "20.0" as the same window.
    EXPECT_EQ(texts(result.functions),
              (std::vector<std::string>{"SPY max_drawdown 20", "QQQ max_drawdown 20.0"}));
    ASSERT_EQ(result.comparisons.size(), 2u);
    EXPECT_EQ(result.comparisons[0].key(), "max_drawdown_20_gt_5");
    EXPECT_EQ(result.comparisons[1].key(), "max_drawdown_20.0_gt_5");
}

TEST(Conditions, OddlyFilledBranches) {
    // Missing comparator: still a condition, and compare() refuses it.
    {
        const auto r = findFunctionsAndComparisons(ifTree(
            R"("lhs-val":"SPY","lhs-fn":"current-price","rhs-fixed-value?":true,"rhs-val":"5")"));
        ASSERT_EQ(r.comparisons.size(), 1u);
        EXPECT_EQ(r.comparisons[0].comparator, "null");
        EXPECT_EQ(r.comparisons[0].key(), "current_price_0_null_5");
        try {
            // Collecting accepts the missing comparator as the text "null"; the error comes only
            // when the condition is evaluated.
            compare(r.comparisons[0].comparator, 1, 2);
            ADD_FAILURE() << "no error";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.message(), "unknown comparator null");
        }
    }
    // "rhs-fixed-value?" as text is not fixed: "rhs-val" is then the right ticker.
    {
        const auto r = findFunctionsAndComparisons(ifTree(
            R"("lhs-val":"SPY","lhs-fn":"current-price","comparator":"gt","rhs-fixed-value?":"true","rhs-val":"qqq","rhs-fn":"current-price","show-analysis":"true")"));
        ASSERT_EQ(r.comparisons.size(), 1u);
        ASSERT_TRUE(r.comparisons[0].rhs.has_value());
        EXPECT_EQ(r.comparisons[0].rhs->ticker(), "QQQ");
        // A right function without a window gets "0", just like the left side.
        EXPECT_EQ(r.comparisons[0].rhs->window(), "0");
        EXPECT_FALSE(r.comparisons[0].showAnalysis);
    }
    // Only the boolean true sets show-analysis.
    {
        const auto r = findFunctionsAndComparisons(ifTree(
            R"("lhs-val":"SPY","lhs-fn":"current-price","comparator":"gt","rhs-fixed-value?":true,"rhs-val":"1","show-analysis":true)"));
        ASSERT_EQ(r.comparisons.size(), 1u);
        EXPECT_TRUE(r.comparisons[0].showAnalysis);
    }
    // Neither fixed nor "rhs-fn": the left reference and no condition.
    {
        const auto r = findFunctionsAndComparisons(ifTree(
            R"("lhs-val":"SPY","lhs-fn":"current-price","comparator":"gt","rhs-val":"QQQ")"));
        EXPECT_EQ(texts(r.functions), (std::vector<std::string>{"SPY current_price 0"}));
        EXPECT_TRUE(r.comparisons.empty());
    }
    // A missing ticker gives "NULL".
    {
        const auto r = findFunctionsAndComparisons(
            ifTree(R"("lhs-fn":"current-price","comparator":"gt","rhs-fn":"current-price")"));
        // Both sides lack a ticker and name the same function, so the two references are equal and
        // only one is kept; the condition still counts.
        EXPECT_EQ(texts(r.functions), (std::vector<std::string>{"NULL current_price 0"}));
        EXPECT_EQ(r.comparisons.size(), 1u);
    }
}

TEST(Conditions, TickersNeverEnterTheKey) {
    const auto r = findFunctionsAndComparisons(obj(R"({"step":"root","children":[
        {"step":"if","children":[{"step":"if-child","lhs-val":"SPY","lhs-fn":"current-price",
            "comparator":"gt","rhs-val":"QQQ","rhs-fn":"moving-average-price","rhs-window-days":"9"},
            {"step":"if-child"}]},
        {"step":"if","children":[{"step":"if-child","lhs-val":"TLT","lhs-fn":"current-price",
            "comparator":"gt","rhs-val":"GLD","rhs-fn":"moving-average-price","rhs-window-days":"9"},
            {"step":"if-child"}]}]})"));
    ASSERT_EQ(r.comparisons.size(), 2u);
    EXPECT_EQ(r.comparisons[0].key(), "current_price_0_gt_moving_average_price_9");
    // Two conditions on different tickers share one key, so a key alone can't identify a
    // condition; its node or its references are needed as well.
    EXPECT_EQ(r.comparisons[0].key(), r.comparisons[1].key());
    EXPECT_EQ(r.functions.size(), 4u);
}

TEST(Conditions, AnyNodeWithLhsFnCarriesACondition) {
    const Object tree = obj(R"({"step":"root","children":[{"step":"if","children":[
        {"step":"if-child","lhs-val":"SPY","lhs-fn":"current-price","comparator":"gt",
         "rhs-fixed-value?":true,"rhs-val":"1"},
        {"step":"if-child","is-else-condition?":true,"lhs-val":"QQQ","lhs-fn":"current-price",
         "comparator":"lt","rhs-fixed-value?":true,"rhs-val":"2"}]}]})");
    const auto r = findFunctionsAndComparisons(tree);
    // The ELSE flag does not matter: a branch is taken as a condition because it has "lhs-fn", so
    // this If yields two.
    ASSERT_EQ(r.comparisons.size(), 2u);
    EXPECT_TRUE(r.comparisons[1].node.same(childAt(childAt(tree, 0), 1)));
}

TEST(Conditions, BlocksWithoutAnythingToCompute) {
    // Sorting must be switched on with the boolean true; otherwise the filter's function is not
    // collected, even if it is filled in.
    const char* trees[] = {
        R"({"step":"root","children":[{"step":"asset","ticker":"SPY"}]})",
        // Not sorting: "sort-by?" false, missing or the text "true".
        R"({"step":"root","children":[{"step":"filter","sort-by?":false,"sort-by-fn":"current-price","sort-by-window-days":"1","children":[{"step":"asset","ticker":"SPY"}]}]})",
        R"({"step":"root","children":[{"step":"filter","sort-by-fn":"current-price","children":[{"step":"asset","ticker":"SPY"}]}]})",
        R"({"step":"root","children":[{"step":"filter","sort-by?":"true","sort-by-fn":"current-price","children":[{"step":"asset","ticker":"SPY"}]}]})",
        // A sorting filter without a window fails only at its first child.
        R"({"step":"root","children":[{"step":"filter","sort-by?":true,"sort-by-fn":"current-price","children":[]}]})",
    };
    for (const char* text : trees) {
        SCOPED_TRACE(text);
        const auto r = findFunctionsAndComparisons(obj(text));
        EXPECT_TRUE(r.functions.empty());
        EXPECT_TRUE(r.comparisons.empty());
    }
}

TEST(Conditions, WeightingAndSortingReferences) {
    // An empty window text is kept; the library then refuses it.
    const auto iv = findFunctionsAndComparisons(obj(
        R"({"step":"wt-inverse-vol","window-days":"","children":[{"step":"asset","ticker":"spy"}]})"));
    ASSERT_EQ(iv.functions.size(), 1u);
    // The key ends in an underscore because the empty window text is appended as it stands.
    EXPECT_EQ(iv.functions[0].key(), "wt_inverse_vol_");
    // Collecting does not check the window's text, so the error appears only when the indicator is
    // computed.
    EXPECT_THROW(computeIndicator(iv.functions[0].fn(), iv.functions[0].window(), {1, 2}),
                 FormatError);

    // A missing sort function reads "null", which the library refuses.
    const auto f = findFunctionsAndComparisons(obj(
        R"({"step":"filter","sort-by?":true,"sort-by-window-days":3,"children":[{"step":"asset","ticker":"spy"}]})"));
    // The JSON integer 3 becomes the text "3", and the missing function name the text "null".
    EXPECT_EQ(texts(f.functions), (std::vector<std::string>{"SPY null 3"}));
    EXPECT_THROW(computeIndicator(f.functions[0].fn(), f.functions[0].window(), {1}),
                 UnsupportedError);
}

TEST(Conditions, PreparationErrors) {
    // The weighting block demands its window even with no children, unlike a sorting filter, which
    // notices a missing window only when it reaches a child.
    const struct {
        const char* tree;
        const char* message;
    } cases[] = {
        {R"({"step":"wt-inverse-vol"})", "inverse volatility weighting needs a window"},
        {R"({"step":"wt-inverse-vol","window-days":null,"children":[]})",
         "inverse volatility weighting needs a window"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.tree);
        try {
            findFunctionsAndComparisons(obj(tc.tree));
            ADD_FAILURE() << "no error";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.message(), tc.message);
        }
    }
    EXPECT_THROW(
        findFunctionsAndComparisons(obj(
            R"({"step":"filter","sort-by?":true,"sort-by-fn":"current-price","children":[{"step":"asset","ticker":"SPY"}]})")),
        TypeError);
    // Children given as an object instead of an array are refused with an error rather than read
    // as an empty list.
    EXPECT_THROW(findFunctionsAndComparisons(
                     obj(R"({"step":"wt-inverse-vol","window-days":"5","children":{"a":1}})")),
                 TypeError);
}

TEST(Conditions, BadFixedValueFailsEvenInABranchNeverTaken) {
    // Each entry is raw JSON, quotes included, since it is pasted into the tree as the value of
    // "rhs-val".
    for (const char* value : {R"("abc")", R"("")", "null"}) {
        SCOPED_TRACE(value);
        // The condition sits in an ELSE branch's nested If.
        const std::string text = std::string(R"({"step":"root","children":[{"step":"if","children":[
            {"step":"if-child","lhs-val":"SPY","lhs-fn":"current-price","comparator":"gt","rhs-fixed-value?":true,"rhs-val":"1"},
            {"step":"if-child","children":[{"step":"if","children":[
                {"step":"if-child","lhs-val":"SPY","lhs-fn":"current-price","comparator":"gt","rhs-fixed-value?":true,"rhs-val":)") +
                                 value + R"(},{"step":"if-child"}]}]}]}]})";
        // Fixed values are turned into numbers while the tree is walked, before any condition is
        // evaluated, so a bad one fails whichever branch would be taken.
        try {
            findFunctionsAndComparisons(obj(text.c_str()));
            ADD_FAILURE() << "no error";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), "Invalid double");
            // The error quotes the value without its JSON quotes, so the expected text is parsed
            // first; null is not a string and reads "null".
            EXPECT_EQ(e.source(),
                      std::string(value) == "null" ? "null" : json::parse(value).asString());
        }
    }
}

TEST(Conditions, FindingChangesNothingInTheTree) {
    // The lower-case ticker, the capitals in the function name and the missing window are all
    // normalized in the reference, so writing any of them back into the tree would change its
    // encoding.
    const Object tree = ifTree(
        R"("lhs-val":"spy","lhs-fn":"Cumulative-Return","comparator":"gt","rhs-fixed-value?":true,"rhs-val":"5")");
    const std::string before = json::encode(tree);
    findFunctionsAndComparisons(tree);
    EXPECT_EQ(json::encode(tree), before);
}

TEST(Compare, ComparatorsAreStrictAndNaNNeverHolds) {
    // No comparator holds for equal values: "gte" and "lte" give the same answers as "gt" and "lt"
    // in these rows. 0.0 and -0.0 count as equal, so neither is greater, and a NaN on either side
    // gives false.
    const struct {
        const char* comparator;
        double left, right;
        bool holds;
    } cases[] = {
        {"gt", 2, 1, true},     {"gt", 1, 1, false},    {"gt", 1, 2, false},
        {"gte", 2, 1, true},    {"gte", 1, 1, false},   {"gte", 1, 2, false},
        {"lt", 1, 2, true},     {"lt", 1, 1, false},    {"lt", 2, 1, false},
        {"lte", 1, 2, true},    {"lte", 1, 1, false},   {"lte", 2, 1, false},
        {"gt", NaN, 1, false},  {"gte", 1, NaN, false}, {"lt", NaN, 1, false},
        {"lte", 1, NaN, false}, {"lt", -Inf, 1, true},  {"gte", 0.0, -0.0, false},
        {"gt", 0.0, -0.0, false}, {"lt", -0.0, 0.0, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.comparator) + " " + std::to_string(tc.left) + " " +
                     std::to_string(tc.right));
        EXPECT_EQ(compare(tc.comparator, tc.left, tc.right), tc.holds);
    }
    // Comparator names are matched exactly, capitals included. NaN as the left value shows that an
    // unknown name raises an error even where a known one would simply give false.
    for (const char* comparator : {"GT", "ge", "", "eq"}) {
        try {
            compare(comparator, NaN, 1);
            ADD_FAILURE() << "no error for " << comparator;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.message(), std::string("unknown comparator ") + comparator);
        }
    }
}
