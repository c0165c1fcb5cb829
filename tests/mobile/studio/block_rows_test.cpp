/*
 * Checks how a strategy tree becomes the list of rows in the editor and what is then worked out
 * from those rows: labels, weights, folding, pinned headings, drag moves and the fading of
 * branches not taken. Most tests parse a JSON tree, flatten it under a set of rules and compare
 * the rows as short texts. JSON objects act as handles on shared nodes, so a change made through
 * one copy is seen by the tree and by rows built earlier. Many expectations use row numbers, so a
 * block added to or removed from a sample tree shifts them.
 */
#include "common/block_look.h"
#include "studio/block_rows.h"
#include "common/flow_inspection.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kestrow;

namespace {

// Gives a fresh tree on each call, so tests that fold, erase or move blocks do not disturb each
// other.
json::Object parse(const std::string& text) { return json::parse(text).asObject(); }

std::string title(const json::Object& node) { return _blockLook(node, {}).title; }

// One line per row: its depth, what it shows, and the slot when a hidden block stands between.
std::string rowText(const TreeRow& row) {
    std::ostringstream out;
    out << row.depth << " ";
    out << (row.isBranch ? "branch " + branchLabel(row) : title(row.node));
    // The slot is the block that sits in the visible container, the parent the one directly around
    // the shown block. With two hidden wrappers they differ: QQQ has Weight specified as slot and
    // Inverse volatility as parent. If slot and node are the same object, nothing is hidden
    // between and the suffix is left out.
    if (!row.slot.same(row.node)) out << " (slot " << title(row.slot) << ", parent " << title(row.parent) << ")";
    if (row.inactive) out << " faded";
    if (row.leaving) out << " leaving";
    if (row.entering) out << " entering";
    return out.str();
}

std::vector<std::string> texts(const std::vector<RowPtr>& rows) {
    std::vector<std::string> out;
    for (const RowPtr& row : rows) out.push_back(rowText(*row));
    return out;
}

// Holds one sample of each situation: a single wrapper around SPY, two nested wrappers around QQQ,
// a group inside a THEN branch, and an else branch that is already folded, which is why BIL
// appears in none of the row lists.
const char* kTree = R"({"step":"root","children":[
    {"step":"wt-cash-equal","children":[{"step":"asset","ticker":"SPY"}]},
    {"step":"group","name":"Core","children":[
        {"step":"wt-cash-specified","children":[
            {"step":"wt-inverse-vol","window-days":"20","weight":{"num":"100","den":100},"children":[
                {"step":"asset","ticker":"QQQ"}]}]},
        {"step":"asset","ticker":"TLT"}]},
    {"step":"if","children":[
        {"step":"if-child","lhs-fn":"current-price","lhs-val":"SPY","comparator":"gt",
         "rhs-fixed-value?":true,"rhs-val":"400","children":[
            {"step":"group","name":"Risk","children":[{"step":"asset","ticker":"TQQQ"}]}]},
        {"step":"if-child","is-else-condition?":true,"collapsed?":true,"children":[
            {"step":"asset","ticker":"BIL"}]}]}]})";

using Rows = std::vector<std::string>;

struct FlattenCase {
    const char* name;
    // Changes the tree or the rules before flattening; null means the plain tree with default
    // rules. The tree comes by value, yet edits reach the caller's tree because the copy shares
    // its nodes.
    std::function<void(json::Object tree, RowRules& rules)> setUp;
    Rows rows;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes when a test fails.
void PrintTo(const FlattenCase& c, std::ostream* os) { *os << c.name; }

// Follows child indices down from the node: {1, 0, 0} in kTree is Core, then Weight specified,
// then Inverse volatility. The result is the live node, so setting or removing a key on it edits
// the tree.
json::Object at(const json::Object& node, std::initializer_list<int> path) {
    json::Object current = node;
    for (int i : path) current = current.get("children").asArray().at(static_cast<std::size_t>(i)).asObject();
    return current;
}

class FlattenTable : public testing::TestWithParam<FlattenCase> {};

TEST_P(FlattenTable, ListsTheVisibleBlocks) {
    json::Object tree = parse(kTree);
    RowRules rules;
    if (GetParam().setUp) GetParam().setUp(tree, rules);
    // Taken after setUp, so the comparison below shows only what flattening itself might change:
    // building rows must leave the strategy as it is.
    const std::string before = json::encode(tree);
    EXPECT_EQ(texts(_flatten(tree, rules)), GetParam().rows);
    EXPECT_EQ(json::encode(tree), before);
}

const FlattenCase kFlattenCases[] = {
    {"PassThroughsHidden", nullptr,
     {"0 SPY (slot Weight equally, parent Weight equally)", "0 Core",
      "1 QQQ (slot Weight specified, parent Inverse volatility)", "1 TLT",
      "0 If SPY current price > 400", "1 branch THEN", "2 Risk", "3 TQQQ", "1 branch OTHERWISE"}},
    {"ShowAllBlocks", [](json::Object, RowRules& r) { r.showAllBlocks = true; },
     {"0 Weight equally", "1 SPY", "0 Core", "1 Weight specified", "2 Inverse volatility",
      "3 QQQ", "1 TLT", "0 If SPY current price > 400", "1 branch THEN", "2 Risk", "3 TQQQ",
      "1 branch OTHERWISE"}},
    {"KeptWrapperShown",
     [](json::Object tree, RowRules& r) {
         // The wrapper is recognised by identity, not by content, so it has to be fetched from the
         // same tree that is flattened. Once it is shown, Weight specified remains hidden as its
         // slot, and QQQ moves to depth 2 with no hidden block of its own.
         const json::Object wrapper = at(tree, {1, 0, 0});
         r.keepVisible = [wrapper](const json::Object& n) { return n.same(wrapper); };
     },
     {"0 SPY (slot Weight equally, parent Weight equally)", "0 Core",
      "1 Inverse volatility (slot Weight specified, parent Weight specified)", "2 QQQ", "1 TLT",
      "0 If SPY current price > 400", "1 branch THEN", "2 Risk", "3 TQQQ", "1 branch OTHERWISE"}},
    {"FoldedIf", [](json::Object tree, RowRules&) { at(tree, {2}).set("collapsed?", true); },
     {"0 SPY (slot Weight equally, parent Weight equally)", "0 Core",
      "1 QQQ (slot Weight specified, parent Inverse volatility)", "1 TLT",
      "0 If SPY current price > 400"}},
    {"FoldedGroupInsideBranch",
     [](json::Object tree, RowRules&) { at(tree, {2, 0, 0}).set("collapsed?", true); },
     {"0 SPY (slot Weight equally, parent Weight equally)", "0 Core",
      "1 QQQ (slot Weight specified, parent Inverse volatility)", "1 TLT",
      "0 If SPY current price > 400", "1 branch THEN", "2 Risk", "1 branch OTHERWISE"}},
    // A folded root has no row to unfold it from, so its mark does not hide the strategy.
    {"FoldedRootIgnored", [](json::Object tree, RowRules&) { tree.set("collapsed?", true); },
     {"0 SPY (slot Weight equally, parent Weight equally)", "0 Core",
      "1 QQQ (slot Weight specified, parent Inverse volatility)", "1 TLT",
      "0 If SPY current price > 400", "1 branch THEN", "2 Risk", "3 TQQQ", "1 branch OTHERWISE"}},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Rows, FlattenTable, testing::ValuesIn(kFlattenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Flatten, AncestorsAreTheRowsAround) {
    const std::vector<RowPtr> rows = _flatten(parse(kTree), {});
    // Row 7 is TQQQ, counting from SPY as 0. Its ancestors run from the outermost inwards, and
    // they are compared as pointers: they must be the very row objects of the list, not equal
    // copies.
    const TreeRow& tqqq = *rows[7];
    ASSERT_EQ(tqqq.ancestors.size(), 3u);
    EXPECT_EQ(tqqq.ancestors[0], rows[4]); // the If
    EXPECT_EQ(tqqq.ancestors[1], rows[5]); // its THEN branch
    EXPECT_EQ(tqqq.ancestors[2], rows[6]); // the group
    // The hidden weight block around SPY has no row, so it is no ancestor either.
    EXPECT_TRUE(rows[0]->ancestors.empty());
}

TEST(BlockRows, CountsWeightsAndLabels) {
    json::Object tree = parse(kTree);
    const std::vector<RowPtr> rows = _flatten(tree, {});
    // The hidden inverse-volatility block is not counted; the hidden weight block is.
    EXPECT_EQ(_descendantCount(at(tree, {1}), {}), 2);
    RowRules all;
    all.showAllBlocks = true;
    // With every block shown, the count covers Weight specified, Inverse volatility, QQQ and TLT.
    EXPECT_EQ(_descendantCount(at(tree, {1}), all), 4);
    // The slot, not the shown block, carries the weight in a specified-weight block.
    EXPECT_EQ(weightText(*rows[2]), std::nullopt); // its slot's container is the group
    const std::vector<RowPtr> shownAll = _flatten(tree, all);
    // Row 4 of this list is Inverse volatility, now a row of its own inside Weight specified. Its
    // weight of 100 over 100 reads as 100%, although the numerator is stored as text.
    EXPECT_EQ(weightText(*shownAll[4]), "100%");
    // Removing the weight after the rows were built shows that the text is read from the live node
    // each time; a weight that is missing where one is expected shows as a question mark.
    at(tree, {1, 0, 0}).remove("weight");
    EXPECT_EQ(weightText(*shownAll[4]), "?%");
    // The three heights belong to an If, a branch heading and a group, in that order.
    EXPECT_EQ(estimatedHeight(*rows[4]), 98);
    EXPECT_EQ(estimatedHeight(*rows[5]), 44);
    EXPECT_EQ(estimatedHeight(*rows[6]), 70);
}

TEST(BlockRows, BranchLabels) {
    // Wraps a single If in a root and keeps only the branch headings, so each case below lists
    // nothing but labels.
    const auto labels = [](const std::string& ifNode) {
        std::vector<std::string> out;
        for (const RowPtr& row : _flatten(parse(R"({"step":"root","children":[)" + ifNode + "]}"), {}))
            if (row->isBranch) out.push_back(branchLabel(*row));
        return out;
    };
    const std::string spy = R"("lhs-fn":"current-price","lhs-val":"SPY","comparator":"gt","rhs-fixed-value?":true,"rhs-val":"1")";
    const std::string qqq = R"("lhs-fn":"current-price","lhs-val":"QQQ","comparator":"lt","rhs-fixed-value?":true,"rhs-val":"2")";
    const std::string otherwise = R"({"step":"if-child","is-else-condition?":true})";
    // With one condition and an else, the If row already states the condition, so the headings are
    // just THEN and OTHERWISE. Two conditions need their text in the headings. The last case has
    // two branches as well, but both are conditions: the number of branches alone does not decide.
    EXPECT_EQ(labels(R"({"step":"if","children":[{"step":"if-child",)" + spy + "}," + otherwise + "]}"),
              (Rows{"THEN", "OTHERWISE"}));
    EXPECT_EQ(labels(R"({"step":"if","children":[{"step":"if-child",)" + spy + R"(},{"step":"if-child",)" + qqq +
                     "}," + otherwise + "]}"),
              (Rows{"IF SPY current price > 1", "ELSE IF QQQ current price < 2", "OTHERWISE"}));
    EXPECT_EQ(labels(R"({"step":"if","children":[{"step":"if-child",)" + spy + R"(},{"step":"if-child",)" + qqq + "}]}"),
              (Rows{"IF SPY current price > 1", "ELSE IF QQQ current price < 2"}));
}

TEST(FoldRows, FoldedRowsLeaveAfterTheirAnchorAndUnfoldedOnesEnter) {
    json::Object tree = parse(kTree);
    FoldRows fold;
    // The first list is the base that later ones are compared with. The second argument tells
    // whether rows that vanish or appear from here on are to be marked as leaving or entering.
    fold.take(_flatten(tree, {}), false);
    at(tree, {1}).set("collapsed?", true);
    std::vector<RowPtr> rows = _flatten(tree, {});
    // QQQ and TLT are missing from the new list, so they are kept for display behind Core, the
    // last row before them that is still there. The list passed in stays without them; only
    // displayed adds them.
    fold.take(rows, true);
    EXPECT_EQ(texts(fold.displayed(rows)),
              (Rows{"0 SPY (slot Weight equally, parent Weight equally)", "0 Core",
                    "1 QQQ (slot Weight specified, parent Inverse volatility) leaving",
                    "1 TLT leaving", "0 If SPY current price > 400", "1 branch THEN", "2 Risk",
                    "3 TQQQ", "1 branch OTHERWISE"}));
    // A rebuild before the fold settles still shows them leaving; after it, they are gone.
    fold.take(rows, false);
    EXPECT_EQ(fold.displayed(rows).size(), rows.size() + 2);
    // Ends the fold: the two kept rows are dropped, and displayed gives back just the current
    // list.
    fold.settle();
    EXPECT_EQ(texts(fold.displayed(rows)), texts(rows));

    at(tree, {1}).remove("collapsed?");
    rows = _flatten(tree, {});
    fold.take(rows, true);
    // Only the rows that were absent from the last list are marked; Core was there before and
    // carries no mark.
    EXPECT_EQ(texts(fold.displayed(rows))[2], "1 QQQ (slot Weight specified, parent Inverse volatility) entering");
    EXPECT_EQ(texts(fold.displayed(rows))[3], "1 TLT entering");
    EXPECT_EQ(texts(fold.displayed(rows))[1], "0 Core");
}

TEST(FoldRows, LeavingFirstRowsWithoutAnchorComeFirst) {
    json::Object tree = parse(R"({"step":"root","children":[{"step":"asset","ticker":"SPY"},{"step":"asset","ticker":"TLT"}]})");
    FoldRows fold;
    fold.take(_flatten(tree, {}), false);
    // Erases SPY from the live tree. It was the first row, so no remaining row stands before it
    // and it has to be shown at the very top.
    tree.get("children").asArray().erase(0);
    const std::vector<RowPtr> rows = _flatten(tree, {});
    fold.take(rows, true);
    EXPECT_EQ(texts(fold.displayed(rows)), (Rows{"0 SPY leaving", "0 TLT"}));
}

// Groups G0 > G1 > G2 > a weight block > an If whose THEN branch holds the top row.
TEST(Pins, DeepRowKeepsTheInnermostThree) {
    // The weight block holds two children here, the If and TLT, so it is not passed over: it takes
    // depth 3, which puts the If at 4, its branches at 5 and the assets at 6.
    json::Object tree = parse(R"({"step":"root","children":[
        {"step":"group","name":"G0","children":[{"step":"group","name":"G1","children":[
        {"step":"group","name":"G2","children":[{"step":"wt-cash-equal","children":[
        {"step":"if","children":[{"step":"if-child","lhs-fn":"current-price","lhs-val":"SPY",
          "comparator":"gt","rhs-fixed-value?":true,"rhs-val":"1","children":[{"step":"asset","ticker":"SPY"}]},
         {"step":"if-child","is-else-condition?":true,"children":[{"step":"asset","ticker":"BIL"}]}]},
        {"step":"asset","ticker":"TLT"}]}]}]}]}]})");
    const std::vector<RowPtr> rows = _flatten(tree, {});
    // Looks a row up by its full text, depth included, and gives the pins for its ancestors. A
    // text that matches no row fails the test and yields no pins.
    const auto pinsAt = [&](const std::string& row) {
        for (const RowPtr& r : rows)
            if (rowText(*r) == row) return pinsFor(r->ancestors, title);
        ADD_FAILURE() << row;
        return std::vector<Pin>{};
    };
    const auto describe = [](const std::vector<Pin>& pins) {
        Rows out;
        for (const Pin& pin : pins) out.push_back("L" + std::to_string(pin.depth) + " " + pin.label);
        return out;
    };
    // The ancestors are G0, G1, G2, the weight block, the If and its THEN branch. The weight block
    // gets no pin and the If shares one with its branch, which leaves four; the outermost, G0, is
    // dropped. The number is the row's depth plus one, so the If at depth 4 becomes L5.
    EXPECT_EQ(describe(pinsAt("6 SPY")), (Rows{"L2 G1", "L3 G2", "L5 If SPY current price > 1 · Then"}));
    EXPECT_EQ(describe(pinsAt("6 BIL")), (Rows{"L2 G1", "L3 G2", "L5 If SPY current price > 1 · Otherwise"}));
    EXPECT_EQ(describe(pinsAt("2 G2")), (Rows{"L1 G0", "L2 G1"}));
    EXPECT_TRUE(pinsAt("0 G0").empty());
    // A pin scrolls to its block's row.
    EXPECT_EQ(rowText(*pinsAt("6 SPY").back().row), "4 If SPY current price > 1");
}

// One drag. The target is a gap and not a row: it names the row before which the block is dropped,
// counted with the dragged row still in place. From 0 to 2 therefore puts A before C, one place
// down, and 12 is the gap after the last row.
struct ReorderCase {
    const char* name;
    int from;
    int to;
    ReorderPlan::Kind kind;
    std::string message;
    // Compared only when the plan is a move; it stays empty for the other kinds.
    std::string after; // the tickers and names of the root's and Core's children after the move
};

void PrintTo(const ReorderCase& c, std::ostream* os) { *os << c.name; }

// Rows: 0 A, 1 B (hidden wrapper as slot), 2 C, 3 Core, 4 X, 5 Y, 6 Z, 7 If, 8 THEN, 9 D,
// 10 OTHERWISE, 11 E.
const char* kReorderTree = R"({"step":"root","children":[
    {"step":"asset","ticker":"A"},
    {"step":"wt-cash-equal","children":[{"step":"asset","ticker":"B"}]},
    {"step":"asset","ticker":"C"},
    {"step":"group","name":"Core","children":[
        {"step":"asset","ticker":"X"},{"step":"asset","ticker":"Y"},{"step":"asset","ticker":"Z"}]},
    {"step":"if","children":[
        {"step":"if-child","lhs-fn":"current-price","lhs-val":"SPY","comparator":"gt",
         "rhs-fixed-value?":true,"rhs-val":"1","children":[{"step":"asset","ticker":"D"}]},
        {"step":"if-child","is-else-condition?":true,"children":[{"step":"asset","ticker":"E"}]}]}]})";

// Writes the order compactly: an asset as its ticker, a wrapped one with an equals sign in front,
// a group in brackets and an If as a question mark. The untouched tree reads A=BC(XYZ)?, and moves
// inside the If would not show.
std::string order(const json::Object& tree) {
    std::string out;
    for (const json::Value& child : tree.get("children").asArray()) {
        const json::Object node = child.asObject();
        const std::string step = json::textOf(node, "step");
        if (step == "asset") out += json::textOf(node, "ticker");
        else if (step == "wt-cash-equal") out += "=" + json::textOf(at(node, {0}), "ticker");
        else if (step == "group") out += "(" + order(node) + ")";
        else out += "?";
    }
    return out;
}

class ReorderTable : public testing::TestWithParam<ReorderCase> {};

TEST_P(ReorderTable, MovesWithinItsOwnContainer) {
    const ReorderCase& c = GetParam();
    json::Object tree = parse(kReorderTree);
    const std::vector<RowPtr> rows = _flatten(tree, {});
    // Stops here if the sample tree no longer gives twelve rows, since the cases address rows by
    // number.
    ASSERT_EQ(rows.size(), 12u);
    ReorderPlan plan = planReorder(rows, c.from, c.to, title);
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.message, c.message);
    const std::string before = order(tree);
    if (plan.kind == ReorderPlan::Kind::Move) {
        // The plan's siblings are the live child array, so the move shows up in the tree at once,
        // without flattening again. Moving the same block back to oldIndex must restore the
        // starting order, which is what undoing a move relies on.
        moveWithin(plan.siblings, plan.block, plan.newIndex);
        EXPECT_EQ(order(tree), c.after);
        moveWithin(plan.siblings, plan.block, plan.oldIndex);
        EXPECT_EQ(order(tree), before);
    }
}

// A single place is announced without a number, several with one. Y dropped before row 6 ends
// where it already is, so nothing happens. The end of a group belongs to it: gap 7 is the end of
// Core for X. Gap 12, though, lies behind E inside the If, so A from the root is refused there.
const ReorderCase kReorders[] = {
    {"DownOnePlace", 0, 2, ReorderPlan::Kind::Move, "Moved A down", "=BAC(XYZ)?"},
    {"UpTwoPlaces", 2, 0, ReorderPlan::Kind::Move, "Moved C up 2 places", "CA=B(XYZ)?"},
    // The hidden wrapper is the slot: it moves with its block.
    {"HiddenWrapperMovesWithItsBlock", 1, 0, ReorderPlan::Kind::Move, "Moved B up", "=BAC(XYZ)?"},
    {"FirstOfGroupToItsEnd", 4, 7, ReorderPlan::Kind::Move, "Moved X down 2 places", "A=BC(YZX)?"},
    {"OntoItself", 5, 6, ReorderPlan::Kind::Nothing, "", ""},
    {"SamePlace", 5, 5, ReorderPlan::Kind::Nothing, "", ""},
    {"IntoAnotherGroup", 0, 5, ReorderPlan::Kind::Refused, kMoveRefused, ""},
    {"OutOfItsGroup", 5, 1, ReorderPlan::Kind::Refused, kMoveRefused, ""},
    {"BelowTheNextBranchHeading", 9, 11, ReorderPlan::Kind::Refused, kMoveRefused, ""},
    {"ABranchItself", 10, 8, ReorderPlan::Kind::Refused, kMoveRefused, ""},
    {"ToTheEndAfterAnotherBranch", 0, 12, ReorderPlan::Kind::Refused, kMoveRefused, ""},
};

INSTANTIATE_TEST_SUITE_P(Drops, ReorderTable, testing::ValuesIn(kReorders),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    std::string branch;
    // Empty when the input gives no key at all.
    std::optional<std::string> key;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class LookupKeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(LookupKeyTable, IsTheBacktestsKey) {
    EXPECT_EQ(conditionLookupKey(json::parse(GetParam().branch)), GetParam().key);
}

// A key joins ticker, function, window, comparator and right side: the ticker in capitals, hyphens
// turned into underscores, a minus sign written as neg. A missing window becomes 0 on either side.
// If the right side is an indicator, its function and window enter the key but its ticker does
// not, so QQQ is absent from the third one.
const KeyCase kKeys[] = {
    {"Fixed", R"({"lhs-fn":"cumulative-return","lhs-val":"spy","lhs-window-days":"20","comparator":"gt",
        "rhs-fixed-value?":true,"rhs-val":"0"})", "SPYcumulative_return_20_gt_0"},
    {"NegativeFixed", R"({"lhs-fn":"cumulative-return","lhs-val":"SPY","lhs-window-days":"20","comparator":"lt",
        "rhs-fixed-value?":true,"rhs-val":"-5"})", "SPYcumulative_return_20_lt_neg5"},
    {"IndicatorWithoutWindow", R"({"lhs-fn":"moving-average-price","lhs-val":"SPY","lhs-window-days":"50",
        "comparator":"gt","rhs-fixed-value?":false,"rhs-fn":"relative-strength-index","rhs-val":"QQQ"})",
     "SPYmoving_average_price_50_gt_relative_strength_index_0"},
    {"MissingLeftWindow", R"({"lhs-fn":"current-price","lhs-val":"SPY","comparator":"gte",
        "rhs-fixed-value?":true,"rhs-val":"400"})", "SPYcurrent_price_0_gte_400"},
    {"NotAnObject", R"("SPY")", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Keys, LookupKeyTable, testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// One If with three branches (two conditions and an else), nested in the else of an outer If.
const char* kFlowTree = R"({"step":"root","children":[{"step":"if","children":[
    {"step":"if-child","lhs-fn":"current-price","lhs-val":"OUT","comparator":"gt","rhs-fixed-value?":true,
     "rhs-val":"1","children":[{"step":"asset","ticker":"A"}]},
    {"step":"if-child","is-else-condition?":true,"children":[{"step":"if","children":[
        {"step":"if-child","lhs-fn":"current-price","lhs-val":"ONE","comparator":"gt","rhs-fixed-value?":true,
         "rhs-val":"1","children":[{"step":"asset","ticker":"B"}]},
        {"step":"if-child","lhs-fn":"current-price","lhs-val":"TWO","comparator":"gt","rhs-fixed-value?":true,
         "rhs-val":"1","children":[{"step":"asset","ticker":"C"}]},
        {"step":"if-child","is-else-condition?":true,"children":[{"step":"asset","ticker":"D"}]}]}]}]}]})";

struct WalkCase {
    const char* name;
    // JSON from lookup key to a series with one entry per day, where 1 means that the condition
    // held.
    std::string map; // the show-analysis map
    int day;
    std::string faded; // tickers and branch labels of faded rows
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class FlowWalkTable : public testing::TestWithParam<WalkCase> {};

// Checks the fading by two routes, while flattening and afterwards on finished rows; both must
// agree for each case.
TEST_P(FlowWalkTable, FadesTheBranchesNotTaken) {
    const WalkCase& c = GetParam();
    const json::Object map = parse(c.map);
    RowRules rules;
    // The rules keep only a pointer, so the map has to outlive each use of them.
    rules.showAnalysis = &map;
    rules.day = c.day;
    // Branch labels are cut to seven characters, which gives OTHERWI and ELSE IF. "IF ONE " keeps
    // its final space, hence the two spaces before B in the expected texts.
    const auto text = [](const TreeRow& row) {
        return row.isBranch ? branchLabel(row).substr(0, 7) : title(row.node);
    };
    const json::Object tree = parse(kFlowTree);
    std::string faded;
    for (const RowPtr& row : _flatten(tree, rules)) {
        if (!row->inactive) continue;
        faded += (faded.empty() ? "" : " ") + text(*row);
    }
    EXPECT_EQ(faded, c.faded);

    // A move of the cursor finds the same fading from rows built without it.
    const std::vector<RowPtr> before = _flatten(tree, {});
    // Gives one flag per row in the order of the list, so the flags can be applied to existing
    // rows without building them again. The size is checked first because the loop below uses one
    // index for both.
    const std::vector<bool> inactive = inactiveRows(before, rules);
    ASSERT_EQ(inactive.size(), before.size());
    std::string moved;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (inactive[i]) moved += (moved.empty() ? "" : " ") + text(*before[i]);
    EXPECT_EQ(moved, c.faded);
}

// The first condition that held wins: in the second case both ONE and TWO held, yet C is faded.
// Days outside a series read its nearest end, so on day 7 [0] reads 0 and [0,0,1] reads 1.
// Everything below a faded branch fades with it, including the inner If and all its branches.
const WalkCase kWalks[] = {
    // Day 1 of [0, 1]: the outer condition held, so the whole else side is faded.
    {"OuterHeld", R"({"OUTcurrent_price_0_gt_1":[0,1]})", 1,
     "OTHERWI If ONE current price > 1 IF ONE  B ELSE IF C OTHERWI D"},
    {"OuterFailedFirstHeld", R"({"OUTcurrent_price_0_gt_1":[0,1],"ONEcurrent_price_0_gt_1":[1],
        "TWOcurrent_price_0_gt_1":[1]})", 0, "THEN A ELSE IF C OTHERWI D"},
    {"OnlySecondHeld", R"({"ONEcurrent_price_0_gt_1":[0],"TWOcurrent_price_0_gt_1":[0,0,1]})", 7,
     "THEN A IF ONE  B OTHERWI D"},
    // A result without the series (older than the conditions) counts as not taken.
    {"NoSeries", R"({})", 0, "THEN A IF ONE  B ELSE IF C"},
    {"DayBeforeTheFirstReadsTheFirst", R"({"OUTcurrent_price_0_gt_1":[1,0]})", -3,
     "OTHERWI If ONE current price > 1 IF ONE  B ELSE IF C OTHERWI D"},
};

INSTANTIATE_TEST_SUITE_P(Days, FlowWalkTable, testing::ValuesIn(kWalks),
                         [](const auto& info) { return std::string(info.param.name); });

// Default rules carry no map, which means no fading at all. That differs from an empty map, where
// each condition counts as not held and the THEN side fades.
TEST(FlowWalk, NothingFadedWithoutFlowInspection) {
    const std::vector<RowPtr> rows = _flatten(parse(kFlowTree), {});
    for (const RowPtr& row : rows) EXPECT_FALSE(row->inactive);
    EXPECT_EQ(inactiveRows(rows, {}), std::vector<bool>(rows.size(), false));
}

} // namespace
