/*
 * Checks what a strategy block's card shows and how an If condition is put into words. One table
 * of blocks is used twice: a parameterized test compares each row's title, subtitle and glyph, and
 * a colour test then walks the same rows by family to see that relatives match and strangers
 * differ. A second table feeds branches to describeCondition. The last test covers the indicator
 * names and measure phrases, such as "20-day cumulative return", that the expected texts of both
 * tables contain.
 */
#include "common/block_look.h"
#include "tables/func_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace kestrow;

namespace {

json::Object node(const std::string& text) { return json::parse(text).asObject(); }

// Every ticker gets one colour here, so the accent shows that the caller's colour is used.
std::uint32_t tickerColour(const std::string& ticker) { return ticker == "spy" ? 0xFF123456 : 0xFF0D9488; }

// The families a block's colours come from: every block of one family looks alike.
enum class Family { asset, weighting, group, filter, condition, plain };

// Indexed by the enumerator's value, so the names must stay in the order of Family and grow with
// it. The strings serve failure messages only.
const char* nameOf(Family f) {
    const char* const names[] = {"asset", "weighting", "group", "filter", "if", "plain"};
    return names[static_cast<int>(f)];
}

// The table test uses the family only to pick out assets; for the other rows it takes effect in
// the colour test, which groups by it. The name is used unchanged as the test's name, so it may
// hold only letters, digits and underscores.
struct LookCase {
    const char* name;
    std::string node;
    Family family;
    std::string glyph;
    std::string title;
    std::string subtitle;
};

// GoogleTest finds this overload by the argument's type. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class BlockLookTable : public testing::TestWithParam<LookCase> {};

TEST_P(BlockLookTable, ShowsTheBlock) {
    const LookCase& c = GetParam();
    // tickerColour knows only the lower-case "spy". If the ticker were passed on as written, SPY
    // would get the other colour and the accent check below would fail.
    const BlockLook look = _blockLook(node(c.node), tickerColour);
    EXPECT_EQ(look.title, c.title);
    EXPECT_EQ(look.subtitle, c.subtitle);
    EXPECT_EQ(look.glyph, c.glyph);
    // An asset's badge has its ticker's colour, looked up lower-cased.
    if (c.family == Family::asset) EXPECT_EQ(look.accent, c.title == "SPY" ? 0xFF123456u : 0xFF0D9488u);
}

// The rows pin the fallbacks. A missing ticker gives the title "?" but an empty one stays empty,
// and both have the glyph "?". Children that are not objects are not counted, so two assets and a
// 3 make "2 blocks". A filter counts blocks of other kinds too: asset, group, asset is "of 3
// assets". Every family needs at least one row here, or the colour test stops at its count of six.
const LookCase kLooks[] = {
    {"AssetWithOwnName", R"({"step":"asset","ticker":"SPY","name":"My index"})",
     Family::asset, "S", "SPY", "My index"},
    {"AssetNamedFromDirectory", R"({"step":"asset","ticker":"SPY"})",
     Family::asset, "S", "SPY", "SPDR S&P 500 ETF Trust"},
    {"AssetNullNameFallsBackToDirectory", R"({"step":"asset","ticker":"SPY","name":null})",
     Family::asset, "S", "SPY", "SPDR S&P 500 ETF Trust"},
    {"AssetUnknownTicker", R"({"step":"asset","ticker":"ZZZQ"})",
     Family::asset, "Z", "ZZZQ", ""},
    {"AssetEmptyTicker", R"({"step":"asset","ticker":""})",
     Family::asset, "?", "", ""},
    {"AssetNoTicker", R"({"step":"asset"})", Family::asset, "?", "?", ""},
    {"WeightEqually", R"({"step":"wt-cash-equal","children":[{"step":"asset","ticker":"SPY"}]})",
     Family::weighting, "=", "Weight equally", "1 block"},
    {"WeightSpecified", R"({"step":"wt-cash-specified","children":[
        {"step":"asset","ticker":"SPY","weight":{"num":"60","den":100}},
        {"step":"asset","ticker":"TLT","weight":{"num":40,"den":100}},
        {"step":"asset","ticker":"GLD"}]})",
     Family::weighting, "%", "Weight specified", "60% / 40% / ?%"},
    {"WeightSpecifiedEmpty", R"({"step":"wt-cash-specified","children":[]})",
     Family::weighting, "%", "Weight specified", "No blocks yet"},
    {"InverseVolatility", R"({"step":"wt-inverse-vol","window-days":"20","children":[]})",
     Family::weighting, "σ", "Inverse volatility", "Calmer blocks get more · 20 days"},
    {"InverseVolatilityNoWindow", R"({"step":"wt-inverse-vol"})",
     Family::weighting, "σ", "Inverse volatility", "Calmer blocks get more · ? days"},
    {"GroupTrimmedName", R"({"step":"group","name":"  Core  ","children":[{"step":"asset"},{"step":"asset"}, 3]})",
     Family::group, "[ ]", "Core", "2 blocks"},
    {"GroupBlankName", R"({"step":"group","name":"   ","children":[{"step":"asset"}]})",
     Family::group, "[ ]", "Group", "1 block"},
    {"FilterTop", R"({"step":"filter","select-fn":"top","select-n":"2","sort-by-fn":"cumulative-return",
        "sort-by-window-days":"20","children":[{"step":"asset"},{"step":"group"},{"step":"asset"}]})",
     Family::filter, "↕", "Top 2 by 20-day cumulative return", "of 3 assets"},
    {"FilterBottomNoSort", R"({"step":"filter","select-fn":"bottom","select-n":"1","children":[{"step":"asset"}]})",
     Family::filter, "↕", "Bottom 1 by …", "of 1 asset"},
    {"FilterNoCount", R"({"step":"filter","sort-by-fn":"current-price"})",
     Family::filter, "↕", "Top ? by current price", "of 0 assets"},
    {"If", R"({"step":"if","children":[{"step":"if-child","lhs-fn":"cumulative-return","lhs-val":"spy",
        "lhs-window-days":"20","comparator":"gt","rhs-fixed-value?":true,"rhs-val":"0"},
        {"step":"if-child","is-else-condition?":true}]})",
     Family::condition, "if", "If SPY 20-day cumulative return > 0%",
      "Tap to edit the condition"},
    {"IfElseFirst", R"({"step":"if","children":[{"step":"if-child","is-else-condition?":true}]})",
     Family::condition, "if", "If Otherwise", "Tap to edit the condition"},
    {"IfWithoutBranches", R"({"step":"if"})",
     Family::condition, "if", "If/Else", "Tap to edit the condition"},
    {"Root", R"({"step":"root","children":[{"step":"asset"}]})",
     Family::plain, "?", "root", ""},
    {"Branch", R"({"step":"if-child"})", Family::plain, "?", "if-child", ""},
    {"UnknownStep", R"({"step":"rebalance"})", Family::plain, "?", "rebalance", ""},
};

INSTANTIATE_TEST_SUITE_P(EveryStep, BlockLookTable, testing::ValuesIn(kLooks),
                         [](const auto& info) { return std::string(info.param.name); });

// Relative luminance and contrast ratio of opaque colours, as the accessibility guidelines
// define them.
double luminance(std::uint32_t argb) {
    // The shift picks one byte of the ARGB value: 16 for red, 8 for green, 0 for blue. Alpha is
    // never read, so the result is meaningful for opaque colours only.
    const auto channel = [argb](int shift) {
        const double v = ((argb >> shift) & 0xFF) / 255.0;
        // Undoes the sRGB encoding, which is linear near black and a power curve above that. The
        // weights below add up to 1, so white comes out as 1 and black as 0.
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(16) + 0.7152 * channel(8) + 0.0722 * channel(0);
}
// The order of the arguments does not matter, since the lighter colour always goes on top. The
// 0.05 keeps the divisor above zero: white on black is 1.05 / 0.05 = 21, and two equal colours
// give 1.
double contrast(std::uint32_t a, std::uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a wrong colour would spoil: a family's blocks looking alike, one family told from
// another, the card's outline, the badge on the card and the white glyph on the badge.
TEST(BlockLookColours, EveryFamilyReadsAndStandsApart) {
    // Holds the first look met in each family, which is the reference for the family's later rows.
    std::map<Family, BlockLook> first;
    for (const LookCase& c : kLooks) {
        const BlockLook look = _blockLook(node(c.node), tickerColour);
        for (const std::uint32_t colour : {look.background, look.border, look.accent})
            EXPECT_EQ(colour >> 24, 0xFFu) << c.name << ": not opaque";
        // The card's outline shows against its fill.
        EXPECT_LT(luminance(look.border), luminance(look.background)) << c.name;
        // emplace leaves an existing entry alone, so known points to the family's first look
        // whether or not this row was inserted. The first row is thereby compared with itself.
        const auto [known, added] = first.emplace(c.family, look);
        EXPECT_EQ(look.background, known->second.background) << c.name;
        EXPECT_EQ(look.border, known->second.border) << c.name;
        // An asset's accent depends on its ticker, so two assets may differ, and the plain family
        // is not held to the badge's contrast. The remaining checks are for the four other
        // families.
        if (c.family == Family::asset || c.family == Family::plain) continue;
        EXPECT_EQ(look.accent, known->second.accent) << c.name;
        EXPECT_GE(contrast(look.accent, 0xFFFFFFFF), 4.5) << c.name << ": the glyph does not read";
        EXPECT_GE(contrast(look.accent, look.background), 3.0) << c.name << ": the badge fades";
    }
    // Must come before the lookups below: operator[] would quietly insert a default look for a
    // family that has no row, and the comparisons would then run against that.
    ASSERT_EQ(first.size(), 6u);
    const Family blocks[] = {Family::asset, Family::weighting, Family::group, Family::filter,
                             Family::condition};
    for (const Family a : blocks)
        for (const Family b : blocks) {
            // Leaves each unordered pair once and drops a family paired with itself, so the five
            // families give ten comparisons.
            if (a >= b) continue;
            const BlockLook& x = first[a];
            const BlockLook& y = first[b];
            EXPECT_TRUE(x.background != y.background || x.border != y.border)
                << nameOf(a) << " and " << nameOf(b) << " share a card";
            // Testing a alone is enough. Asset is the lowest enumerator and b is greater than a
            // here, so b can never be asset. Moving asset within the enum would break this.
            if (a != Family::asset) EXPECT_NE(x.accent, y.accent) << nameOf(a) << " and " << nameOf(b);
        }
    // A step that is no block gets a plain card and a badge of no family's colour.
    for (const Family f : blocks)
        if (f != Family::asset) EXPECT_NE(first[Family::plain].accent, first[f].accent) << nameOf(f);
}

// The branch is the if-child object itself, and the sentence is expected without the leading "If"
// that the card's title puts before it.
struct ConditionCase {
    const char* name;
    std::string branch;
    std::string sentence;
};

void PrintTo(const ConditionCase& c, std::ostream* os) { *os << c.name; }

class DescribeConditionTable : public testing::TestWithParam<ConditionCase> {};

TEST_P(DescribeConditionTable, SaysWhatIsTested) {
    EXPECT_EQ(describeCondition(node(GetParam().branch)), GetParam().sentence);
}

// The unit after a fixed value follows the left-hand function: cumulative return with "0" reads
// "0%", while relative strength index with "30" stays "30". It is kept even when the value is
// missing, as in "…%". Tickers are shown in upper case. An unknown comparator is printed as it
// stands and a missing one as "?". An else branch ignores whatever condition it still holds.
const ConditionCase kConditions[] = {
    {"FixedPercent", R"({"lhs-fn":"cumulative-return","lhs-val":"spy","lhs-window-days":"20",
        "comparator":"gt","rhs-fixed-value?":true,"rhs-val":"0"})",
     "SPY 20-day cumulative return > 0%"},
    {"FixedWithoutUnit", R"({"lhs-fn":"relative-strength-index","lhs-val":"SPY","lhs-window-days":"14",
        "comparator":"lt","rhs-fixed-value?":true,"rhs-val":"30"})",
     "SPY 14-day relative strength index < 30"},
    {"FixedMissingValue", R"({"lhs-fn":"max-drawdown","lhs-val":"SPY","lhs-window-days":"5",
        "comparator":"gte","rhs-fixed-value?":true})",
     "SPY 5-day max drawdown ≥ …%"},
    {"TwoIndicators", R"({"lhs-fn":"cumulative-return","lhs-val":"SPY","lhs-window-days":"5",
        "comparator":"lte","rhs-fixed-value?":false,"rhs-fn":"cumulative-return","rhs-val":"qqq",
        "rhs-window-days":"5"})",
     "SPY 5-day cumulative return ≤ QQQ 5-day cumulative return"},
    {"FalseFlagNoRightFunction", R"({"lhs-fn":"cumulative-return","lhs-val":"SPY","lhs-window-days":"20",
        "comparator":"gt","rhs-fixed-value?":false,"rhs-val":"QQQ"})",
     "SPY 20-day cumulative return > QQQ …"},
    // The back-test compares with a fixed value only when the flag is true; a missing flag
    // without a right-hand function is an indicator comparison it cannot complete.
    {"MissingFlagNoRightFunction", R"({"lhs-fn":"cumulative-return","lhs-val":"SPY","lhs-window-days":"20",
        "comparator":"gt","rhs-val":"5"})",
     "SPY 20-day cumulative return > 5 …"},
    {"OtherComparator", R"({"lhs-fn":"current-price","lhs-val":"SPY","comparator":"neq",
        "rhs-fixed-value?":true,"rhs-val":"400"})",
     "SPY current price neq 400"},
    {"NoComparatorNoTicker", R"({"lhs-fn":"current-price","rhs-fixed-value?":true,"rhs-val":"1"})",
     "… current price ? 1"},
    {"Else", R"({"is-else-condition?":true,"lhs-fn":"current-price","lhs-val":"SPY"})", "Otherwise"},
};

INSTANTIATE_TEST_SUITE_P(Conditions, DescribeConditionTable, testing::ValuesIn(kConditions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FuncList, NamesAndMeasures) {
    ASSERT_EQ(func_list().size(), 9u);
    EXPECT_EQ(func_name("cumulative-return"), "Cumulative return");
    // An id that is not in the table is its own name, and a null id reads "null", so a caller gets
    // some text in either case.
    EXPECT_EQ(func_name("zig-zag"), "zig-zag");
    EXPECT_EQ(func_name(json::Value()), "null");
    // The current price has no window, so the 20 is dropped. Functions that do have one show "?"
    // when it is missing and take it as a string or as a number.
    EXPECT_EQ(_measureText("current-price", "20"), "current price");
    EXPECT_EQ(_measureText("relative-strength-index", json::Value()), "?-day relative strength index");
    EXPECT_EQ(_measureText("exponential-moving-average-price", 10), "10-day ema");
    // Without a function the window is dropped as well, leaving only the ellipsis.
    EXPECT_EQ(_measureText("", "5"), "…");
    EXPECT_EQ(_measureText(json::Value(), "5"), "…");
    EXPECT_EQ(funcEntry("standard-deviation-return")->suffix, "%");
    EXPECT_EQ(funcEntry("standard-deviation-price")->suffix, std::nullopt);
}

} // namespace
