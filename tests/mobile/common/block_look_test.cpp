#include "common/block_look.h"
#include "tables/func_list.h"

#include <gtest/gtest.h>

using namespace kestrow;

namespace {

json::Object node(const std::string& text) { return json::parse(text).asObject(); }

// Every ticker gets one colour here, so the accent shows that the caller's colour is used.
std::uint32_t tickerColour(const std::string& ticker) { return ticker == "spy" ? 0xFF123456 : 0xFF0D9488; }

struct LookCase {
    const char* name;
    std::string node;
    BlockLook look;
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class BlockLookTable : public testing::TestWithParam<LookCase> {};

TEST_P(BlockLookTable, ShowsTheBlock) {
    const LookCase& c = GetParam();
    const BlockLook look = _blockLook(node(c.node), tickerColour);
    EXPECT_EQ(look.title, c.look.title);
    EXPECT_EQ(look.subtitle, c.look.subtitle);
    EXPECT_EQ(look.glyph, c.look.glyph);
    EXPECT_EQ(look.background, c.look.background);
    EXPECT_EQ(look.border, c.look.border);
    EXPECT_EQ(look.accent, c.look.accent);
}

constexpr std::uint32_t kWhite = 0xFFFFFFFF, kGreyBorder = 0xFFE5E7EB;
constexpr std::uint32_t kWtFill = 0xFFECFDF5, kWtBorder = 0xFFA7F3D0, kWtAccent = 0xFF047857;

const LookCase kLooks[] = {
    {"AssetWithOwnName", R"({"step":"asset","ticker":"SPY","name":"My index"})",
     {kWhite, kGreyBorder, 0xFF123456, "S", "SPY", "My index"}},
    {"AssetNamedFromDirectory", R"({"step":"asset","ticker":"SPY"})",
     {kWhite, kGreyBorder, 0xFF123456, "S", "SPY", "SPDR S&P 500 ETF Trust"}},
    {"AssetNullNameFallsBackToDirectory", R"({"step":"asset","ticker":"SPY","name":null})",
     {kWhite, kGreyBorder, 0xFF123456, "S", "SPY", "SPDR S&P 500 ETF Trust"}},
    {"AssetUnknownTicker", R"({"step":"asset","ticker":"ZZZQ"})",
     {kWhite, kGreyBorder, 0xFF0D9488, "Z", "ZZZQ", ""}},
    {"AssetEmptyTicker", R"({"step":"asset","ticker":""})",
     {kWhite, kGreyBorder, 0xFF0D9488, "?", "", ""}},
    {"AssetNoTicker", R"({"step":"asset"})", {kWhite, kGreyBorder, 0xFF0D9488, "?", "?", ""}},
    {"WeightEqually", R"({"step":"wt-cash-equal","children":[{"step":"asset","ticker":"SPY"}]})",
     {kWtFill, kWtBorder, kWtAccent, "=", "Weight equally", "1 block"}},
    {"WeightSpecified", R"({"step":"wt-cash-specified","children":[
        {"step":"asset","ticker":"SPY","weight":{"num":"60","den":100}},
        {"step":"asset","ticker":"TLT","weight":{"num":40,"den":100}},
        {"step":"asset","ticker":"GLD"}]})",
     {kWtFill, kWtBorder, kWtAccent, "%", "Weight specified", "60% / 40% / ?%"}},
    {"WeightSpecifiedEmpty", R"({"step":"wt-cash-specified","children":[]})",
     {kWtFill, kWtBorder, kWtAccent, "%", "Weight specified", "No blocks yet"}},
    {"InverseVolatility", R"({"step":"wt-inverse-vol","window-days":"20","children":[]})",
     {kWtFill, kWtBorder, kWtAccent, "σ", "Inverse volatility", "Calmer blocks get more · 20 days"}},
    {"InverseVolatilityNoWindow", R"({"step":"wt-inverse-vol"})",
     {kWtFill, kWtBorder, kWtAccent, "σ", "Inverse volatility", "Calmer blocks get more · ? days"}},
    {"GroupTrimmedName", R"({"step":"group","name":"  Core  ","children":[{"step":"asset"},{"step":"asset"}, 3]})",
     {0xFFF9FAFB, 0xFFD1D5DB, 0xFF4B5563, "[ ]", "Core", "2 blocks"}},
    {"GroupBlankName", R"({"step":"group","name":"   ","children":[{"step":"asset"}]})",
     {0xFFF9FAFB, 0xFFD1D5DB, 0xFF4B5563, "[ ]", "Group", "1 block"}},
    {"FilterTop", R"({"step":"filter","select-fn":"top","select-n":"2","sort-by-fn":"cumulative-return",
        "sort-by-window-days":"20","children":[{"step":"asset"},{"step":"group"},{"step":"asset"}]})",
     {0xFFF5F3FF, 0xFFDDD6FE, 0xFF6D28D9, "↕", "Top 2 by 20-day cumulative return", "of 3 assets"}},
    {"FilterBottomNoSort", R"({"step":"filter","select-fn":"bottom","select-n":"1","children":[{"step":"asset"}]})",
     {0xFFF5F3FF, 0xFFDDD6FE, 0xFF6D28D9, "↕", "Bottom 1 by …", "of 1 asset"}},
    {"FilterNoCount", R"({"step":"filter","sort-by-fn":"current-price"})",
     {0xFFF5F3FF, 0xFFDDD6FE, 0xFF6D28D9, "↕", "Top ? by current price", "of 0 assets"}},
    {"If", R"({"step":"if","children":[{"step":"if-child","lhs-fn":"cumulative-return","lhs-val":"spy",
        "lhs-window-days":"20","comparator":"gt","rhs-fixed-value?":true,"rhs-val":"0"},
        {"step":"if-child","is-else-condition?":true}]})",
     {0xFFEFF6FF, 0xFFBFDBFE, 0xFF1D4ED8, "if", "If SPY 20-day cumulative return > 0%",
      "Tap to edit the condition"}},
    {"IfElseFirst", R"({"step":"if","children":[{"step":"if-child","is-else-condition?":true}]})",
     {0xFFEFF6FF, 0xFFBFDBFE, 0xFF1D4ED8, "if", "If Otherwise", "Tap to edit the condition"}},
    {"IfWithoutBranches", R"({"step":"if"})",
     {0xFFEFF6FF, 0xFFBFDBFE, 0xFF1D4ED8, "if", "If/Else", "Tap to edit the condition"}},
    {"Root", R"({"step":"root","children":[{"step":"asset"}]})",
     {kWhite, kGreyBorder, 0xFF9E9E9E, "?", "root", ""}},
    {"Branch", R"({"step":"if-child"})", {kWhite, kGreyBorder, 0xFF9E9E9E, "?", "if-child", ""}},
    {"UnknownStep", R"({"step":"rebalance"})", {kWhite, kGreyBorder, 0xFF9E9E9E, "?", "rebalance", ""}},
};

INSTANTIATE_TEST_SUITE_P(EveryStep, BlockLookTable, testing::ValuesIn(kLooks),
                         [](const auto& info) { return std::string(info.param.name); });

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
    EXPECT_EQ(func_name("zig-zag"), "zig-zag");
    EXPECT_EQ(func_name(json::Value()), "null");
    EXPECT_EQ(_measureText("current-price", "20"), "current price");
    EXPECT_EQ(_measureText("relative-strength-index", json::Value()), "?-day relative strength index");
    EXPECT_EQ(_measureText("exponential-moving-average-price", 10), "10-day ema");
    EXPECT_EQ(_measureText("", "5"), "…");
    EXPECT_EQ(_measureText(json::Value(), "5"), "…");
    EXPECT_EQ(funcEntry("standard-deviation-return")->suffix, "%");
    EXPECT_EQ(funcEntry("standard-deviation-price")->suffix, std::nullopt);
}

} // namespace
