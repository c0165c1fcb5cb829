/*
 * Checks how problemsWith turns a strategy tree into a list of messages, and how ensureDouble
 * reads a number from a JSON value or a text. Helpers splice raw JSON fragments into blocks and
 * tree wraps them in a root, so a table row can hold odd shapes as easily as valid ones. One
 * parameterised test compares the whole returned list, which makes wording, order and repetition
 * count. Trees that must end in an exception are tested apart from the table, because a row can
 * state nothing but a returned list.
 */
#include "ai_strategy.h"

#include "strategy_tree.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrow;

namespace {

// Holds the tickers the helpers put in by themselves (BIL, SPY, TLT), so those never add a message
// to a row about something else.
const std::unordered_set<std::string> kKnown{"SPY", "QQQ", "TLT", "BIL", "GLD"};

// The unknown tickers follow, joined by a comma and a space. An empty ticker therefore shows up as
// this text with nothing after it.
const std::string kUnknownLead =
    "these tickers are not in the app's ticker list, so use other tickers instead: ";

json::Object tree(const std::string& rootChildren) {
    return json::parse(R"({"step":"root","children":[)" + rootChildren + "]}").asObject();
}

// The ticker is raw JSON, so the caller brings the quotes, which lets a row pass escaped text
// unchanged.
std::string asset(const std::string& ticker) {
    return R"({"step":"asset","ticker":)" + ticker + "}";
}

// An If whose THEN branch compares lhs with rhs (both raw JSON) and whose ELSE branch holds BIL.
std::string ifOn(const std::string& thenKeys, const std::string& thenChild = asset(R"("SPY")")) {
    // The keys are spliced between two commas, so they must not be empty or carry a comma at
    // either end.
    return R"({"step":"if","children":[{"step":"if-child",)" + thenKeys + R"(,"children":[)" +
           thenChild + R"(]},{"step":"if-child","is-else-condition?":true,"children":[)" +
           asset(R"("BIL")") + "]}]}";
}

// Each weight is the complete raw JSON value, so a row can pass null or leave out num. Both
// tickers are known, which leaves the sum as the sole thing to report.
std::string specified(const std::string& w1, const std::string& w2) {
    return R"({"step":"wt-cash-specified","children":[{"step":"asset","ticker":"SPY","weight":)" +
           w1 + R"(},{"step":"asset","ticker":"TLT","weight":)" + w2 + "}]}";
}

const std::string kCondition =
    R"("lhs-fn":"cumulative-return","lhs-window-days":"20","comparator":"gt")";

struct ProblemCase {
    const char* name;
    std::string children;
    std::vector<std::string> problems;
};

// GoogleTest finds this by argument lookup and prints the case name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const ProblemCase& c, std::ostream* os) {
    *os << c.name;
}

class ProblemsWith : public testing::TestWithParam<ProblemCase> {};

TEST_P(ProblemsWith, ReportsEachProblemOnceInOrder) {
    const auto& c = GetParam();
    const json::Object t = tree(c.children);
    // Encoding the tree before and after the call shows that looking for problems changes nothing
    // in it, at any depth.
    const std::string before = json::encode(t);
    EXPECT_EQ(problemsWith(t, kKnown), c.problems);
    EXPECT_EQ(json::encode(t), before);
}

// Messages come in a fixed order: no assets, unknown tickers, missing condition ticker, weights,
// functions. An empty condition ticker is reported as both unknown and missing, a null one just as
// missing. Weights may miss 100 by half a point: 60 + 39.5 = 99.5 passes, 60 + 39.4 = 99.4 does
// not. The 39.25 row gives 99.25, which a double holds exactly, so it is a true tie and must print
// as 99.3, where rounding half to even would give 99.2.
const ProblemCase kProblemCases[] = {
    {"EmptyTree", "", {"it holds no assets"}},
    {"KnownTickerInLowerCase", asset(R"("spy")"), {}},
    {"SameUnknownTickerTwice", asset(R"("ZZZ")") + "," + asset(R"("ZZZ")"), {kUnknownLead + "ZZZ"}},
    {"UnknownTickersKeepTheirLetters",
     asset(R"("zzz")") + "," + asset(R"("ZZZ")"),
     {kUnknownLead + "zzz, ZZZ"}},
    // The asset sits deepest but asset tickers are listed before condition tickers.
    {"AssetTickersFirstThenConditionsBreadthFirst",
     ifOn(kCondition + R"(,"lhs-val":"YYY","rhs-fn":"current-price","rhs-val":"WWW")",
          asset(R"("XXX")")),
     {kUnknownLead + "XXX, YYY, WWW"}},
    {"ListTextIsLookedUpWhole",
     asset(R"("[\"QQQ\",\"SPY\"]")"),
     {kUnknownLead + R"(["QQQ","SPY"])"}},
    {"AssetWithoutTicker", R"({"step":"asset"})", {kUnknownLead + "null"}},
    {"EmptyConditionTicker",
     ifOn(kCondition + R"(,"lhs-val":"","rhs-fixed-value?":true,"rhs-val":"5")"),
     {kUnknownLead, kNoTickerMessage}},
    {"NullConditionTickerIsOnlyMissing",
     ifOn(kCondition + R"(,"lhs-val":null,"rhs-fixed-value?":true,"rhs-val":"5")"),
     {kNoTickerMessage}},
    {"NoAssetsAndNoConditionTicker",
     R"({"step":"if","children":[{"step":"if-child","lhs-fn":"current-price","lhs-val":null,
        "rhs-fixed-value?":true,"rhs-val":"1"}]})",
     {"it holds no assets", kNoTickerMessage}},
    {"FixedComparisonIgnoresRightTickerAndFunction",
     ifOn(kCondition +
          R"(,"lhs-val":"SPY","rhs-fixed-value?":true,"rhs-val":"ZZZ","rhs-fn":"RSI")"),
     {}},
    // The shape the strategy language writes: the flag present and false.
    {"RightSideCheckedWhenFixedValueIsFalse",
     ifOn(kCondition + R"(,"lhs-val":"SPY","rhs-fixed-value?":false,"rhs-fn":"RSI",)"
                       R"("rhs-window-days":"14","rhs-val":"ZZZ")"),
     {kUnknownLead + "ZZZ", "it uses RSI, which the engine cannot compute"}},
    {"UnknownFunctionsOnEitherSide",
     ifOn(
         R"("lhs-fn":"RSI","lhs-val":"SPY","comparator":"gt","rhs-fn":"cumulative_return","rhs-val":"QQQ")"),
     {"it uses RSI, which the engine cannot compute",
      "it uses cumulative_return, which the engine cannot compute"}},
    {"SameUnknownFunctionTwiceIsOneProblem",
     ifOn(R"("lhs-fn":"RSI","lhs-val":"SPY","comparator":"gt","rhs-fn":"RSI","rhs-val":"QQQ")"),
     {"it uses RSI, which the engine cannot compute"}},
    {"SortFunctionCheckedEvenWhenNotSorting",
     R"({"step":"filter","sort-by?":false,"sort-by-fn":"momentum","children":[)" +
         asset(R"("SPY")") + "]}",
     {"it uses momentum, which the engine cannot compute"}},
    {"WeightsWithinHalfAPoint",
     specified(R"({"num":"60","den":100})", R"({"num":"39.5","den":100})"),
     {}},
    {"WeightsAsWholeNumbers", specified(R"({"num":60,"den":100})", R"({"num":40,"den":100})"), {}},
    {"WeightsHalfAPointOver",
     specified(R"({"num":"60","den":100})", R"({"num":"40.5","den":100})"),
     {}},
    {"WeightsShort",
     specified(R"({"num":"60","den":100})", R"({"num":"39.4","den":100})"),
     {"the fixed weights add up to 99.4%, not 100%"}},
    {"WeightSumTieRoundsAwayFromZero",
     specified(R"({"num":"60","den":100})", R"({"num":"39.25","den":100})"),
     {"the fixed weights add up to 99.3%, not 100%"}},
    {"WeightsOver",
     specified(R"({"num":"60","den":100})", R"({"num":"41","den":100})"),
     {"the fixed weights add up to 101.0%, not 100%"}},
    {"WeightNotANumberCountsZero",
     specified(R"({"num":"60","den":100})", R"({"num":"abc","den":100})"),
     {"the fixed weights add up to 60.0%, not 100%"}},
    {"WeightNaNCountsZero",
     specified(R"({"num":"60","den":100})", R"({"num":"NaN","den":100})"),
     {"the fixed weights add up to 60.0%, not 100%"}},
    {"MissingWeightOrNumCountsZero",
     specified(R"(null)", R"({"den":100})"),
     {"the fixed weights add up to 0.0%, not 100%"}},
    {"SpecifiedWithoutChildren",
     R"({"step":"wt-cash-specified"},)" + asset(R"("SPY")"),
     {"the fixed weights add up to 0.0%, not 100%"}},
    {"EveryKindInItsOrder",
     specified(R"({"num":"50","den":100})", R"({"num":"40","den":100})") + "," +
         ifOn(
             R"("lhs-fn":"RSI","lhs-val":"","comparator":"gt","rhs-fixed-value?":true,"rhs-val":"5")",
             asset(R"("ZZZ")")),
     {kUnknownLead + "ZZZ, ", kNoTickerMessage, "the fixed weights add up to 90.0%, not 100%",
      "it uses RSI, which the engine cannot compute"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProblemsWith, testing::ValuesIn(kProblemCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProblemsWithFailures, MalformedTreesReachTheCaller) {
    // A child that is not a block cannot be walked, and a list text that is not JSON cannot be read
    // for its tickers: neither is a problem the user could act on.
    EXPECT_THROW(problemsWith(tree(R"(5)"), kKnown), TypeError);
    // A ticker text that opens with a bracket is parsed as a JSON list. Here SPY lacks its quotes,
    // so parsing fails.
    EXPECT_THROW(problemsWith(tree(asset(R"("[SPY")")), kKnown), FormatError);
}

TEST(EnsureDouble, ReadsNumbersAndNumberTexts) {
    struct Case {
        json::Value value;
        double expected;
    };
    const Case cases[] = {
        {"12.5", 12.5},        {" -3e2 ", -300.0},   {3, 3.0},
        {2.25, 2.25},          {nullptr, 0.0},       {true, 0.0},
        {json::Object(), 0.0}, {json::Array(), 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ensureDouble(c.value), c.expected) << json::encode(c.value);
    // NaN compares unequal even to itself, so it cannot be a row in the table above.
    EXPECT_TRUE(std::isnan(ensureDouble("NaN")));
}

TEST(EnsureDouble, TextThatIsNotANumberFails) {
    // The error's message and source are both checked, which EXPECT_THROW alone cannot do. FAIL is
    // reached just when nothing was thrown.
    try {
        ensureDouble("abc");
        FAIL() << "no error";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "Invalid double");
        EXPECT_EQ(e.source(), "abc");
    }
}

} // namespace
