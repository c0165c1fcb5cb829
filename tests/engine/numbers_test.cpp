/*
 * Checks text-to-number parsing and fixed-decimal formatting with tables of inputs and expected
 * results. The try parsers return an empty result for text they refuse, so bad rows test for
 * false, while parseDouble throws a FormatError that carries a message and the rejected text.
 * Failing rows print their input to show which one broke.
 */
#include "numbers.h"

#include "errors.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

using namespace kestrow;
using namespace kestrow::numbers;

TEST(Numbers, DoubleTexts) {
    const std::pair<const char*, double> ok[] = {
        {"5", 5}, {"-5", -5}, {"+2.5", 2.5}, {" 0.5\t", 0.5}, {".5", 0.5}, {"5.", 5},
        {"1e2", 100}, {"1E-2", 0.01}, {"Infinity", INFINITY}, {"-Infinity", -INFINITY}, {"1e999", INFINITY}};
    for (const auto& [text, want] : ok) EXPECT_EQ(tryParseDouble(text), want) << text;
    // NaN compares unequal to itself, so it can't join the table above and needs isnan.
    EXPECT_TRUE(std::isnan(*tryParseDouble("NaN")));
    for (const char* bad : {"", " ", "abc", "0x10", "1e", "1.2.3", "5%", "inf", "nan", "--1", "1 2", "."})
        EXPECT_FALSE(tryParseDouble(bad)) << bad;
    EXPECT_THROW(parseDouble("abc"), FormatError);
    try {
        parseDouble("x1");
        ADD_FAILURE() << "no error for x1";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "Invalid double");
        EXPECT_EQ(e.source(), "x1");
    }
}

// Out of the double range, the digits' own magnitude decides between overflow and underflow: a
// long run of zeros after the point is tiny, a long run of digits before an exponent is huge.
TEST(Numbers, TextsBeyondTheDoubleRange) {
    const std::string zeros(400, '0');
    // The digits and the exponent must be weighed together: 400 zeros then 1 after the point is
    // 1e-401, and with e500 that becomes 1e99, an ordinary double.
    const std::pair<std::string, double> cases[] = {
        {"0." + zeros + "1", 0.0},
        {"-0." + zeros + "1", -0.0},
        {"1" + zeros + "e-10", INFINITY},
        {"0." + zeros + "1e500", 1e99},
        {"1" + zeros, INFINITY},
        {"1e-400", 0.0},
        {"-1e400", -INFINITY},
        {"1" + zeros + "e-500", 1e-100},
    };
    for (const auto& [text, want] : cases) {
        const auto got = tryParseDouble(text);
        ASSERT_TRUE(got) << text;
        EXPECT_EQ(*got, want) << text;
        // -0.0 == 0.0 holds, so the value check alone would accept a lost minus sign.
        EXPECT_EQ(std::signbit(*got), std::signbit(want)) << text;
    }
}

TEST(Numbers, PlainDoublesRefuseNonFiniteForms) {
    for (const char* bad : {"NaN", "Infinity", "-Infinity", "inf", "0x1p3", "1e999"})
        EXPECT_FALSE(tryParsePlainDouble(bad)) << bad;
    EXPECT_EQ(tryParsePlainDouble(" 100.0 "), 100.0);
}

TEST(Numbers, IntegerTexts) {
    EXPECT_EQ(tryParseInt(" 2 "), 2);
    EXPECT_EQ(tryParseInt("-3"), -3);
    EXPECT_EQ(tryParseInt("+3"), 3);
    EXPECT_EQ(tryParseInt("-9223372036854775808"), INT64_MIN);
    // 9223372036854775808 is one past INT64_MAX although its negative parses above, so the range
    // depends on the sign.
    for (const char* bad : {"2.0", "", "x", "9223372036854775808", "1e2", "+", "0x2"})
        EXPECT_FALSE(tryParseInt(bad)) << bad;
}

TEST(Numbers, IndependentOfTheProcessLocale) {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale installed";
    EXPECT_EQ(tryParseDouble("2.5"), 2.5);
    EXPECT_FALSE(tryParseDouble("2,5"));
    // The locale is process-wide; without this, later tests would inherit the decimal comma.
    std::setlocale(LC_ALL, "C");
}

TEST(Numbers, FixedDecimalsRoundExactTiesAwayFromZero) {
    // The stored binary value is what gets rounded: 0.25 is an exact tie and goes to 0.3, while
    // 0.05 is stored slightly above its tie.
    const struct {
        double value;
        int digits;
        const char* want;
    } cases[] = {{0.456, 2, "0.46"}, {-3.04, 1, "-3.0"}, {0.0, 1, "0.0"}, {0.25, 1, "0.3"},
                 {-0.25, 1, "-0.3"}, {2.675, 2, "2.67"}, // 2.675 is stored just below the tie
                 {9.96, 1, "10.0"}, {99.95, 1, "100.0"}, {12.0, 0, "12"}, {1e21, 1, "1000000000000000000000.0"},
                 {0.05, 1, "0.1"}, {-0.04, 1, "-0.0"}};
    for (const auto& c : cases) EXPECT_EQ(toStringAsFixed(c.value, c.digits), c.want) << c.value;
}
