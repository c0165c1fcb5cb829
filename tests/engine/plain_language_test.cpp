/*
 * Checks that a JSON strategy tree reads as one plain English sentence, and that typing over a
 * bracketed part of it changes the right field. describeStrategy turns the tree into parts, some
 * of them fixed wording and some tied to a node; applyEdit takes one such part with the typed text
 * and writes to that node. The nodes are shared with the tree, not copied, so an edit shows up
 * when the tree is described again. Two tables, one of golden sentences and one of edits, drive
 * the parameterised tests. Where nothing may change, the encoded JSON is compared before and
 * after.
 */
#include "plain_language.h"

#include <gtest/gtest.h>

using namespace kestrow;

namespace {

// The tickers applyEdit accepts. Entries are upper case because typed text is upper-cased before
// the lookup: "brk.b" matches BRK.B, while "zzzz" is reported back as ZZZZ.
const std::unordered_set<std::string> kKnown{"SPY", "QQQ", "TLT", "BIL", "GLD", "BRK.B"};

json::Object parseObject(const std::string& text) {
    return json::parse(text).asObject();
}

// `children` is pasted in as raw JSON, so the caller must join several nodes with commas. An empty
// string gives an empty array, which reads "Hold cash."
json::Object root(const std::string& children) {
    return parseObject(R"({"step":"root","children":[)" + children + "]}");
}

// The ticker goes in without escaping, so text holding quotes would break the JSON; the list-style
// ticker row writes its node out with its own escapes instead.
std::string asset(const std::string& ticker) {
    return R"({"step":"asset","ticker":")" + ticker + R"("})";
}

// THEN: SPY's 20-day return above 5 holds `then`; ELSE holds `otherwise`.
std::string returnIf(const std::string& then = asset("SPY"),
                     const std::string& otherwise = asset("BIL")) {
    // Both arguments are spliced in as raw JSON, which lets one returnIf sit inside another's
    // branch. With "rhs-fixed-value?" set, rhs-val is a plain number. It reads "5%" here because a
    // return is compared, whereas the 300 set against an average price in the table below gets no
    // percent sign.
    return R"({"step":"if","children":[{"step":"if-child","lhs-fn":"cumulative-return",
        "lhs-val":"SPY","lhs-window-days":"20","comparator":"gt","rhs-fixed-value?":true,
        "rhs-val":"5","children":[)" +
           then + R"(]},{"step":"if-child","is-else-condition?":true,"children":[)" + otherwise +
           "]}]}";
}

// One golden row: the JSON of the root's children and the exact sentence expected. The name ends
// up in the test's name, so it must be unique and keep to letters, digits and underscores.
struct SentenceCase {
    const char* name;
    std::string children;
    std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// SentenceCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const SentenceCase& c, std::ostream* os) {
    *os << c.name;
}

class DescribeStrategy : public testing::TestWithParam<SentenceCase> {};

TEST_P(DescribeStrategy, ReadsTheTreeAsOneSentence) {
    const auto& c = GetParam();
    const json::Object tree = root(c.children);
    // The const on the tree doesn't protect its contents, since applyEdit can change a tree held
    // through a const handle. Encoding it before and after is what shows that describing leaves it
    // alone.
    const std::string before = json::encode(tree);
    EXPECT_EQ(describeStrategyText(tree), c.text);
    EXPECT_EQ(json::encode(tree), before);
}

// Some rules the rows pin down: an else branch is read last even when it sits between two
// conditions, and an If without one ends in "hold cash". A nested If gets parentheses in a then
// branch, where its own "otherwise" could be taken for the outer one, but not in an else branch. A
// missing field reads "?". A filter that picks one holding omits "weighted equally" (top 1), one
// that picks more adds it (bottom 2). "select?" false keeps the ranking but holds everything;
// "sort-by?" false drops the ranking too.
const SentenceCase kSentences[] = {
    {"Empty", "", "Hold cash."},
    {"OneAsset", asset("SPY"), "Hold [SPY]."},
    {"TwoAssets", asset("SPY") + "," + asset("QQQ"), "Hold [SPY QQQ], weighted equally."},
    {"LowerCaseTickerShownUpper", asset("spy"), "Hold [SPY]."},
    {"ListTickerShownUnchanged", R"({"step":"asset","ticker":"[\"qqq\",\"SPY\"]"})",
     "Hold [qqq SPY]."},
    {"FixedThresholdIf", returnIf(),
     "If [SPY]\u2019s [20-day return] is above [5%], hold [SPY]; otherwise, hold [BIL]."},
    {"SameTickerOnTheRightSaysIts",
     R"({"step":"if","children":[{"step":"if-child","lhs-fn":"current-price","lhs-val":"spy",
        "comparator":"gte","rhs-fn":"moving-average-price","rhs-val":"SPY",
        "rhs-window-days":"200","children":[)" +
         asset("QQQ") + R"(]}]})",
     "If [SPY]\u2019s price is at or above its [200-day average price], hold [QQQ]; otherwise, "
     "hold cash."},
    {"OtherTickerOnTheRight",
     R"({"step":"if","children":[{"step":"if-child","lhs-fn":"relative-strength-index",
        "lhs-val":"QQQ","lhs-window-days":"10","comparator":"lte","rhs-fn":"standard-deviation-price",
        "rhs-val":"tlt","rhs-window-days":"30","children":[)" +
         asset("QQQ") + R"(]},{"step":"if-child","is-else-condition?":true,"children":[]}]})",
     "If [QQQ]\u2019s [10-day RSI] is at or below [TLT]\u2019s [30-day price volatility], hold "
     "[QQQ]; otherwise, hold cash."},
    {"NestedIfInThenIsBracketed", returnIf(returnIf(asset("QQQ"), asset("TLT"))),
     "If [SPY]\u2019s [20-day return] is above [5%], (if [SPY]\u2019s [20-day return] is above "
     "[5%], hold [QQQ]; otherwise, hold [TLT]); otherwise, hold [BIL]."},
    {"SeveralThenBranches",
     R"({"step":"if","children":[
        {"step":"if-child","lhs-fn":"max-drawdown","lhs-val":"SPY","lhs-window-days":"60",
         "comparator":"lt","rhs-fixed-value?":true,"rhs-val":"10","children":[)" +
         asset("SPY") + R"(]},
        {"step":"if-child","is-else-condition?":true,"children":[)" +
         asset("BIL") + R"(]},
        {"step":"if-child","lhs-fn":"exponential-moving-average-price","lhs-val":"QQQ",
         "lhs-window-days":"5","comparator":"gt","rhs-fixed-value?":true,"rhs-val":"300",
         "children":[)" +
         asset("QQQ") + "]}]}",
     "If [SPY]\u2019s [60-day max drawdown] is below [10%], hold [SPY]; otherwise, if "
     "[QQQ]\u2019s [5-day exponential average price] is above [300], hold [QQQ]; otherwise, hold "
     "[BIL]."},
    {"ThreeWaySplitWithNestedIf",
     asset("SPY") + R"(,{"step":"group","name":"Bonds","children":[)" + asset("TLT") + "," +
         asset("BIL") + "]}," + returnIf(),
     "Split the money equally 3 ways: (1) hold [SPY]; (2) hold [TLT BIL], weighted equally; (3) "
     "(if [SPY]\u2019s [20-day return] is above [5%], hold [SPY]; otherwise, hold [BIL])."},
    {"GroupOfOneIsTransparent", R"({"step":"group","children":[)" + asset("GLD") + "]}",
     "Hold [GLD]."},
    {"SpecifiedAssets",
     R"({"step":"wt-cash-specified","children":[
        {"step":"asset","ticker":"SPY","weight":{"num":"60","den":100}},
        {"step":"asset","ticker":"TLT","weight":{"num":40,"den":100}}]})",
     "Hold [SPY] [60%], [TLT] [40%]."},
    {"SpecifiedSplit",
     R"({"step":"wt-cash-specified","children":[
        {"step":"asset","ticker":"SPY","weight":{"num":"70","den":100}},
        {"step":"group","children":[)" +
         asset("TLT") + "," + asset("GLD") + R"(]}]})",
     "Split the money: [70%] to hold [SPY]; [?%] to hold [TLT GLD], weighted equally."},
    {"InverseVolatility",
     R"({"step":"wt-inverse-vol","window-days":"20","children":[)" + asset("SPY") + "," +
         asset("TLT") + "]}",
     "Hold [SPY TLT], weighted so the less volatile get more, over the last [20 days]."},
    {"InverseVolatilityWithAGroup",
     R"({"step":"wt-inverse-vol","children":[)" + asset("SPY") + R"(,{"step":"group"}]})",
     "Hold [SPY ?], weighted so the less volatile get more, over the last [? days]."},
    {"InverseVolatilityOverOneGroup",
     R"({"step":"wt-inverse-vol","window-days":"20","children":[{"step":"group","children":[)" +
         asset("SPY") + "]}]}",
     "Hold ?, weighted so the less volatile get more, over the last [20 days]."},
    {"FilterTopOneWithAGroup",
     R"({"step":"filter","sort-by-fn":"cumulative-return","sort-by-window-days":"60",
        "select-fn":"top","select-n":"1","children":[)" +
         asset("A") + "," + asset("B") + "," + asset("C") + R"(,{"step":"group","name":"G"}]})",
     "Rank [A B C] (and 1 other group) by [60-day return] and hold the [top 1]."},
    {"FilterBottomTwoWithGroups",
     R"({"step":"filter","sort-by-fn":"standard-deviation-return","sort-by-window-days":"30",
        "select-fn":"bottom","select-n":"2","children":[)" +
         asset("SPY") + R"(,{"step":"group"},{"step":"if"}]})",
     "Rank [SPY] (and 2 other groups) by [30-day volatility] and hold the [bottom 2], weighted "
     "equally."},
    {"FilterWithoutSelect",
     R"({"step":"filter","sort-by-fn":"moving-average-return","sort-by-window-days":"10",
        "select?":false,"select-n":"1","children":[)" +
         asset("SPY") + "," + asset("QQQ") + "]}",
     "Rank [SPY QQQ] by [10-day average return] and hold them all, weighted equally."},
    {"FilterNotSorting",
     R"({"step":"filter","sort-by?":false,"sort-by-fn":"cumulative-return","select-n":"1",
        "children":[)" +
         asset("SPY") + "," + asset("QQQ") + "]}",
     "Hold [SPY QQQ], weighted equally."},
    {"UnlistedFunctionAndComparator",
     R"({"step":"if","children":[{"step":"if-child","lhs-fn":"on-balance-volume","lhs-val":"SPY",
        "lhs-window-days":"14","comparator":"eq","rhs-fixed-value?":true,"rhs-val":"1",
        "children":[)" +
         asset("SPY") + "]}]}",
     "If [SPY]\u2019s [on balance volume over 14 days] eq [1], hold [SPY]; otherwise, hold "
     "cash."},
    {"QuestionMarkFallbacks",
     R"({"step":"if","children":[{"step":"if-child","lhs-fn":"cumulative-return",
        "rhs-fixed-value?":true,"children":[{"step":"asset"}]},
        {"step":"if-child","is-else-condition?":true,"children":[{"step":"if","children":[
        {"step":"if-child","lhs-val":null,"lhs-fn":"current-price","children":[]}]}]}]})",
     "If [?]\u2019s [?-day return] ? [?%], hold [?]; otherwise, if [?]\u2019s price ? its [? over "
     "? days], hold cash; otherwise, hold cash."},
};

// The generator replaces GoogleTest's numeric suffix with the row's name, so a single sentence can
// be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Golden, DescribeStrategy, testing::ValuesIn(kSentences),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows one If sentence part by part. Neighbouring pieces of fixed wording must arrive as one
// part: "; otherwise, " and "hold " come back joined. That leaves eleven parts, with fixed and
// editable ones taking turns.
TEST(DescribeStrategyParts, TextPartsMergeAndEditablePartsPointAtTheirNodes) {
    const json::Object tree = root(returnIf(R"({"step":"asset","ticker":"SPY"})"));
    // Steps from the root to its If and then to the first if-child. The handles are read out of
    // this tree rather than parsed afresh, so that same() below has the tree's own nodes to match.
    const json::Object thenBranch =
        tree.get("children").asArray()[0].asObject().get("children").asArray()[0].asObject();
    const json::Object thenAsset = thenBranch.get("children").asArray()[0].asObject();
    // The path runs from the root to its If, to the second if-child, which is the else branch, and
    // then to the BIL asset.
    const json::Object elseAsset = tree.get("children")
                                       .asArray()[0]
                                       .asObject()
                                       .get("children")
                                       .asArray()[1]
                                       .asObject()
                                       .get("children")
                                       .asArray()[0]
                                       .asObject();
    using K = PartKind;
    // An empty optional means the part must lack that field: fixed wording has no node, key or
    // label.
    struct Expected {
        std::string text;
        PartKind kind;
        std::optional<json::Object> node;
        std::optional<std::string> key, label;
    };
    const std::vector<Expected> expected = {
        {"If ", K::text, {}, {}, {}},
        {"SPY", K::ticker, thenBranch, "lhs-val", "Ticker"},
        {"\u2019s ", K::text, {}, {}, {}},
        {"20-day return", K::number, thenBranch, "lhs-window-days", "Days to look back"},
        {" is above ", K::text, {}, {}, {}},
        {"5%", K::value, thenBranch, "rhs-val", "Threshold (%)"},
        {", hold ", K::text, {}, {}, {}},
        {"SPY", K::ticker, thenAsset, "ticker", "Ticker"},
        {"; otherwise, hold ", K::text, {}, {}, {}},
        {"BIL", K::ticker, elseAsset, "ticker", "Ticker"},
        {".", K::text, {}, {}, {}},
    };
    const auto parts = describeStrategy(tree);
    // The sizes must match first, because the loop indexes both lists with the same i.
    ASSERT_EQ(parts.size(), expected.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Adds the index to failure messages, since a text such as "SPY" occurs in more than one
        // part.
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i].text(), expected[i].text);
        EXPECT_EQ(parts[i].kind(), expected[i].kind);
        EXPECT_EQ(parts[i].key(), expected[i].key);
        EXPECT_EQ(parts[i].label(), expected[i].label);
        // Fatal on purpose: the lines after it dereference both optionals, and a mismatch would
        // mean reading an empty one.
        ASSERT_EQ(parts[i].node().has_value(), expected[i].node.has_value());
        if (expected[i].node) {
            EXPECT_TRUE(parts[i].node()->same(*expected[i].node));
        }
    }
}

// Two plain assets collapse into one tickers part between "Hold " and ", weighted equally.", hence
// three parts.
TEST(DescribeStrategyParts, TickersPartsBelongToTheHolder) {
    const json::Object tree = root(asset("SPY") + "," + asset("QQQ"));
    const auto parts = describeStrategy(tree);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[1].kind(), PartKind::tickers);
    // No single field stores the list, so the part points at the node that holds the assets, here
    // the root, and carries no key. Editing it rewrites that node's children.
    EXPECT_TRUE(parts[1].node()->same(tree));
    EXPECT_FALSE(parts[1].key().has_value());
    EXPECT_EQ(parts[1].label(), "Tickers");
    EXPECT_EQ(parts[1].toString(), "[SPY QQQ]");
}

TEST(DescribeStrategyParts, ATickerPartIsOfferedOnlyOnAssets) {
    // A lone non-asset under inverse volatility must not offer its ticker: an edit would write a
    // "ticker" onto a group or an If.
    for (const std::string& inner :
         {std::string(R"({"step":"group","children":[)") + asset("SPY") + "]}", returnIf()}) {
        const json::Object tree =
            root(R"({"step":"wt-inverse-vol","window-days":"20","children":[)" + inner + "]}");
        for (const Part& p : describeStrategy(tree)) {
            // Both inner nodes contain assets, so a ticker part is allowed to appear; what matters
            // is the node it points to. Tickers inside a condition use the key "lhs-val" and are
            // passed over.
            if (p.key() == "ticker") {
                EXPECT_EQ(json::textOf(*p.node(), "step"), "asset");
            }
        }
    }
}

// ---- edits ----

// Specified weights over an asset and an If; the If's THEN branch ranks a group X, SPY and QQQ.
const std::string kEditTree = R"({"step":"wt-cash-specified","children":[
    {"step":"asset","ticker":"SPY","name":"SPDR","weight":{"num":"60","den":100}},
    {"step":"if","weight":{"num":40,"den":100},"children":[
        {"step":"if-child","lhs-fn":"cumulative-return","lhs-val":"SPY","lhs-window-days":"20",
         "comparator":"gt","rhs-fixed-value?":true,"rhs-val":"5","children":[
            {"step":"filter","sort-by-fn":"moving-average-price","sort-by-window-days":"60",
             "select-fn":"top","select-n":"1","children":[
                {"step":"group","name":"X"},
                {"step":"asset","ticker":"SPY","name":"SPDR"},
                {"step":"asset","ticker":"QQQ"}]}]},
        {"step":"if-child","is-else-condition?":true,"children":[
            {"step":"asset","ticker":"BIL","name":"Bills"}]}]}]})";

// Group X is not an asset, so it is counted as "1 other group" rather than listed. SPY's weight is
// the text "60" while the If's is the number 40, and both must read as percentages.
TEST(ApplyEdit, TheEditTreeReadsAsExpected) {
    // The edit table below picks parts by their text form; this pins the parts it can pick.
    EXPECT_EQ(describeStrategyText(root(kEditTree)),
              "Split the money: [60%] to hold [SPY]; [40%] to (if [SPY]\u2019s [20-day return] is "
              "above [5%], rank [SPY QQQ] (and 1 other group) by [60-day average price] and hold "
              "the [top 1]; otherwise, hold [BIL]).");
}

// One edit: a part of a tree, what the user types, and the outcome. Without a message the edit
// must succeed and `after` is checked; with one, it is the exact refusal expected and `after` goes
// unused.
struct EditCase {
    const char* name;
    std::string tree; // root children
    std::string part; // text form of the part to edit
    // Needed because "[SPY]" appears twice in kEditTree: 0 is the weighted asset, 1 is the ticker
    // in the If's condition.
    int occurrence;   // which part with that text form, from 0
    std::string typed;
    std::optional<std::string> message;
    // When written: the keys of the part's node afterwards, null for a key that must be gone.
    std::string after;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class ApplyEdit : public testing::TestWithParam<EditCase> {};

// Finds a part in the description, edits it, then inspects the tree. After a refusal the whole
// encoded tree must be unchanged; after a success just the edited part's node is looked at, key by
// key.
TEST_P(ApplyEdit, WritesTheNodeOrRefusesWithoutChange) {
    const auto& c = GetParam();
    const json::Object tree = root(c.tree);
    const auto parts = describeStrategy(tree);
    // Points into `parts`, so that list must stay alive and unmodified until the test ends.
    const Part* part = nullptr;
    // Counts matching texts alone, because && skips seen++ when the text differs. For "[SPY]" with
    // occurrence 1, the first match compares 0 with 1 and is passed over; the second compares 1
    // with 1 and is taken.
    int seen = 0;
    for (const Part& p : parts)
        if (p.toString() == c.part && seen++ == c.occurrence) part = &p;
    // A row whose text form matches nothing stops here and prints the actual sentence, which shows
    // what could have been picked.
    ASSERT_NE(part, nullptr) << describeStrategyText(tree);

    const std::string before = json::encode(tree);
    EXPECT_EQ(applyEdit(*part, c.typed, kKnown), c.message);
    // Refused rows leave `after` empty, which is not valid JSON, so returning here also keeps it
    // from being parsed.
    if (c.message) {
        EXPECT_EQ(json::encode(tree), before);
        return;
    }
    // Keys missing from `after` are not compared. A row therefore names a key it cares about even
    // if the edit shouldn't touch it, as the first weight row does with "name".
    for (const auto& [key, value] : json::parse(c.after).asObject()) {
        SCOPED_TRACE(key);
        // Values are compared in encoded form below, so the text "35" and the number 35 count as
        // different.
        const json::Value* actual = part->node()->find(key);
        // A key that is still there but holds null would fail, since find would then return a
        // value.
        if (value.isNull())
            EXPECT_EQ(actual, nullptr);
        else if (actual)
            EXPECT_EQ(json::encode(*actual), json::encode(value));
        else
            ADD_FAILURE() << "missing";
    }
}

// Left open at the end: rows append the children and the closing "]}". It must stay above kEdits,
// because globals in one source file are initialised in order and kEdits builds strings from it.
const std::string kFilterOver = R"({"step":"filter","sort-by-fn":"cumulative-return",
    "sort-by-window-days":"60","select-n":"1","children":[)";

// Numbers are tidied and stored as text: " +07 " becomes "7" and " $ -12.5% " becomes "-12.5". A
// percent sign is accepted in a threshold but refused in a weight. Ticker lists split on spaces,
// commas and semicolons and drop repeats, so "tlt, spy spy" gives TLT and SPY. The new assets go
// where the first old one stood, or after the other children if there was none. They are built
// afresh, so SPY loses its "name". A refused list names just the bad entries, in typed order: "spy
// 1x $$ qqq" reports 1X and $$.
const EditCase kEdits[] = {
    {"Weight", kEditTree, "[60%]", 0, "40", std::nullopt,
     R"({"weight":{"num":"40","den":100},"name":"SPDR"})"},
    {"WeightTrimmedAndSigned", kEditTree, "[60%]", 0, " +07 ", std::nullopt,
     R"({"weight":{"num":"7","den":100}})"},
    {"WeightZero", kEditTree, "[60%]", 0, "0", std::nullopt, R"({"weight":{"num":"0","den":100}})"},
    {"WeightOfWholeNumberBecomesText", kEditTree, "[40%]", 0, "35", std::nullopt,
     R"({"weight":{"num":"35","den":100}})"},
    {"WeightWithoutMapGetsOne",
     R"({"step":"wt-cash-specified","children":[{"step":"asset","ticker":"SPY"},
        {"step":"asset","ticker":"TLT","weight":{"num":"50","den":100}}]})",
     "[?%]", 0, "50", std::nullopt, R"({"weight":{"num":"50","den":100}})"},
    {"WeightAbove100", kEditTree, "[60%]", 0, "140", "enter a percentage from 0 to 100", ""},
    {"WeightWithPercentSign", kEditTree, "[60%]", 0, "40%", "enter a percentage from 0 to 100", ""},
    {"WeightNegative", kEditTree, "[60%]", 0, "-1", "enter a percentage from 0 to 100", ""},
    {"WeightFraction", kEditTree, "[60%]", 0, "2.5", "enter a percentage from 0 to 100", ""},
    {"Threshold", kEditTree, "[5%]", 0, "5%", std::nullopt, R"({"rhs-val":"5"})"},
    {"ThresholdCleanedAndKeptAsText", kEditTree, "[5%]", 0, " $ -12.5% ", std::nullopt,
     R"({"rhs-val":"-12.5"})"},
    {"ThresholdNotANumber", kEditTree, "[5%]", 0, "abc", "enter a number", ""},
    {"ThresholdInfinity", kEditTree, "[5%]", 0, "inf", "enter a number", ""},
    {"ThresholdNaN", kEditTree, "[5%]", 0, "nan", "enter a number", ""},
    {"ThresholdHex", kEditTree, "[5%]", 0, "0x10", "enter a number", ""},
    {"ThresholdEmpty", kEditTree, "[5%]", 0, " % ", "enter a number", ""},
    {"WindowLeadingZero", kEditTree, "[20-day return]", 0, "07", std::nullopt,
     R"({"lhs-window-days":"7"})"},
    {"SortWindow", kEditTree, "[60-day average price]", 0, "120", std::nullopt,
     R"({"sort-by-window-days":"120"})"},
    {"WindowZero", kEditTree, "[20-day return]", 0, "0", "enter a whole number of 1 or more", ""},
    {"WindowFraction", kEditTree, "[60-day average price]", 0, "2.5",
     "enter a whole number of 1 or more", ""},
    {"WindowLetters", kEditTree, "[60-day average price]", 0, "ten",
     "enter a whole number of 1 or more", ""},
    {"InverseVolatilityWindow",
     R"({"step":"wt-inverse-vol","window-days":"20","children":[)" + asset("SPY") + "," +
         asset("TLT") + "]}",
     "[20 days]", 0, "90", std::nullopt, R"({"window-days":"90"})"},
    {"HowManyToHold", kEditTree, "[top 1]", 0, "3", std::nullopt, R"({"select-n":"3"})"},
    {"AssetTickerDropsName", kEditTree, "[SPY]", 0, " qqq ", std::nullopt,
     R"({"ticker":"QQQ","name":null,"weight":{"num":"60","den":100}})"},
    {"TickerWithDot", kEditTree, "[BIL]", 0, "brk.b", std::nullopt,
     R"({"ticker":"BRK.B","name":null})"},
    {"ConditionTicker", kEditTree, "[SPY]", 1, "tlt", std::nullopt,
     R"({"lhs-val":"TLT","step":"if-child"})"},
    {"TickerUnknown", kEditTree, "[SPY]", 0, "zzzz", "ZZZZ is not in the ticker list", ""},
    {"TickerStartingWithDigit", kEditTree, "[SPY]", 0, "1ABC", "enter one ticker, e.g. SPY", ""},
    {"TickerTwo", kEditTree, "[SPY]", 1, "SPY QQQ", "enter one ticker, e.g. SPY", ""},
    {"TickerEmpty", kEditTree, "[SPY]", 0, "  ", "enter one ticker, e.g. SPY", ""},
    {"TickersKeepOtherChildrenInPlace", kEditTree, "[SPY QQQ]", 0, "tlt, spy spy", std::nullopt,
     R"({"children":[{"step":"group","name":"X"},{"step":"asset","ticker":"TLT"},
        {"step":"asset","ticker":"SPY"}]})"},
    {"TickersGoWhereTheFirstAssetWas",
     kFilterOver + asset("SPY") + R"(,{"step":"group"},)" + asset("QQQ") + "]}", "[SPY QQQ]", 0,
     "gld;bil", std::nullopt,
     R"({"children":[{"step":"asset","ticker":"GLD"},{"step":"asset","ticker":"BIL"},
        {"step":"group"}]})"},
    {"TickersIntoAFilterWithoutAssets", kFilterOver + R"({"step":"group"}]})", "[]", 0, "SPY",
     std::nullopt, R"({"children":[{"step":"group"},{"step":"asset","ticker":"SPY"}]})"},
    {"TickersOfEqualWeights", asset("SPY") + "," + asset("QQQ"), "[SPY QQQ]", 0, "TLT",
     std::nullopt, R"({"children":[{"step":"asset","ticker":"TLT"}]})"},
    {"TickersNone", kEditTree, "[SPY QQQ]", 0, " ,; ", "enter at least one ticker", ""},
    {"TickersMalformed", kEditTree, "[SPY QQQ]", 0, "spy 1x $$ qqq", "not a ticker: 1X, $$", ""},
    {"TickersUnknown", kEditTree, "[SPY QQQ]", 0, "zzz spy yyy", "not in the ticker list: ZZZ, YYY",
     ""},
};

// Row names serve as test suffixes here too, so they follow the same limits as in the golden
// table.
INSTANTIATE_TEST_SUITE_P(Edits, ApplyEdit, testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs three edits in a row on one tree, through parts described before the first of them. They
// target different nodes: the condition, the filter and the BIL asset.
TEST(ApplyEditValues, EditsChangeTheDescribedTreeInPlace) {
    const json::Object tree = root(kEditTree);
    const auto parts = describeStrategy(tree);
    // Edits the first part with the given text form. If none matches it returns a message, so a
    // mistyped form fails the nullopt checks below instead of passing quietly. Both return
    // statements must have the same type, because the lambda's return type is deduced.
    auto edit = [&](const std::string& form, const std::string& typed) {
        for (const Part& p : parts)
            if (p.toString() == form) return applyEdit(p, typed, kKnown);
        return std::optional<std::string>("no part " + form);
    };
    EXPECT_EQ(edit("[5%]", "-12.5"), std::nullopt);
    EXPECT_EQ(edit("[top 1]", "3"), std::nullopt);
    EXPECT_EQ(edit("[BIL]", "gld"), std::nullopt);
    // Going from top 1 to top 3 also brings in "weighted equally", so the fixed wording depends on
    // the edited values too. The threshold was typed without a percent sign and gets one in the
    // sentence.
    EXPECT_EQ(describeStrategyText(tree),
              "Split the money: [60%] to hold [SPY]; [40%] to (if [SPY]\u2019s [20-day return] is "
              "above [-12.5%], rank [SPY QQQ] (and 1 other group) by [60-day average price] and "
              "hold the [top 3], weighted equally; otherwise, hold [GLD]).");
}

TEST(ApplyEditValues, FixedWordingCannotBeEdited) {
    const json::Object tree = root(asset("SPY"));
    const std::string before = json::encode(tree);
    // The first part is the fixed text "Hold ", which has no node to write to.
    EXPECT_EQ(applyEdit(describeStrategy(tree).front(), "QQQ", kKnown),
              "this part cannot be edited");
    // An editable kind is not enough by itself: this part was built without a node or key, so it
    // is refused with the same message even though QQQ is a known ticker.
    EXPECT_EQ(applyEdit(Part("x", PartKind::ticker), "QQQ", kKnown), "this part cannot be edited");
    EXPECT_EQ(json::encode(tree), before);
}

} // namespace
