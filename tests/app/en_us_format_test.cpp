// Numbers and dates as the screens write them.

#include "format/en_us_format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrow::format {
namespace {

// U+2212, which signedPercent writes before negative values; currency and compactCurrency use the
// plain hyphen, so the two must not be swapped in expected texts.
const std::string kMinus = "\u2212";

struct NumberCase {
    double value;
    std::string text;
};

// Rounding comes before grouping and the sign: 999.999 carries to $1,000.00, and -0.004 rounds to
// zero and loses its minus.
TEST(EnUsFormat, CurrencyWithCents) {
    const NumberCase cases[] = {
        {10000, "$10,000.00"}, {1234567.891, "$1,234,567.89"}, {0, "$0.00"},     {-0.0, "$0.00"},
        {-12.5, "-$12.50"},    {999.999, "$1,000.00"},         {0.004, "$0.00"}, {-0.004, "$0.00"},
        {100, "$100.00"},      {std::nan(""), "$NaN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(currency(c.value), c.text) << c.value;
}

// Passing false rounds to whole dollars, again with a carry at 999.5 and no minus on -0.4.
TEST(EnUsFormat, CurrencyWithoutCents) {
    const NumberCase cases[] = {
        {12345.678, "$12,346"}, {999.5, "$1,000"}, {-1234, "-$1,234"}, {0.4, "$0"}, {-0.4, "$0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(currency(c.value, false), c.text) << c.value;
}

// Three significant digits with trailing zeros dropped: 1234 gives $1.23K and 12345 gives $12.3K.
// The unit follows the rounded value, so 999999 becomes $1M, not $1000K.
TEST(EnUsFormat, CompactCurrency) {
    const NumberCase cases[] = {
        {0, "$0"},         {950, "$950"},   {12.34, "$12.3"},   {1000, "$1K"},
        {5000, "$5K"},     {12000, "$12K"}, {12345, "$12.3K"},  {1234, "$1.23K"},
        {999499, "$999K"}, {999999, "$1M"}, {1500000, "$1.5M"}, {2.5e9, "$2.5B"},
        {1e12, "$1T"},     {-2000, "-$2K"}, {999.9, "$1K"},     {std::nan(""), "$NaN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compactCurrency(c.value), c.text) << c.value;
}

// The sign follows the value before rounding, unlike currency: -0.04 keeps its minus on 0.0%, zero
// gets a plus and NaN falls to the minus side.
TEST(EnUsFormat, SignedPercentUsesTheMinusSign) {
    const NumberCase cases[] = {
        {12.345, "+12.3%"},       {-3.21, kMinus + "3.2%"}, {0, "+0.0%"},
        {-0.04, kMinus + "0.0%"}, {100, "+100.0%"},         {std::nan(""), kMinus + "NaN%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(signedPercent(c.value), c.text) << c.value;
}

// Hour 0 and hour 12 both print as 12, with AM and PM. y leaves 987 unpadded while MM and dd fill
// to two digits; quoted text is literal and '' stands for one apostrophe.
TEST(EnUsFormat, DatePatterns) {
    const CivilTime afternoon{2024, 3, 5, 14, 7};
    const CivilTime midnight{2015, 1, 2, 0, 0};
    const CivilTime noon{2024, 3, 8, 12, 30};
    const struct {
        CivilTime time;
        const char* pattern;
        std::string text;
    } cases[] = {
        {afternoon, "MMM d, h:mm a", "Mar 5, 2:07 PM"},
        {midnight, "MMM d, h:mm a", "Jan 2, 12:00 AM"},
        {noon, "MMM d, h:mm a", "Mar 8, 12:30 PM"},
        {afternoon, "MMM d, y", "Mar 5, 2024"},
        {midnight, "y-MM-dd", "2015-01-02"},
        {CivilTime{987, 7, 4}, "y-MM-dd", "987-07-04"},
        {midnight, "MMM yyyy", "Jan 2015"},
        {midnight, "MMM y", "Jan 2015"},
        {midnight, "MMM ''yy", "Jan '15"},
        {noon, "EEE, MMM d", "Fri, Mar 8"},
        {CivilTime{2000, 2, 29}, "EEEE, MMMM d", "Tuesday, February 29"},
        {afternoon, "MMM d", "Mar 5"},
        {afternoon, "'day' d 'of' MMMM", "day 5 of March"},
        {afternoon, "HH:mm", "14:07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(date(c.time, c.pattern), c.text) << c.pattern;
}

} // namespace
} // namespace kestrow::format
