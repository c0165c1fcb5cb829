/*
 * These tests pin down how strategy trees are walked, how ticker symbols are gathered from them,
 * and how weighting blocks with a single child are taken out and put back. Trees are parsed from
 * JSON text, and objects act as shared handles, so same() checks identity while an edit through
 * one handle shows through the others. The removal tests encode a tree before the change, keep the
 * record that removePassThroughs returns, and compare the text again after revert and apply. The
 * record belongs to the tree it came from, and the tests alternate revert and apply on it.
 */
#include "strategy_tree.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace kestrow;

namespace {

// Parses a fresh tree per call, so edits in one case cannot leak into another. The text must hold
// a JSON object at its top level.
Object obj(const char* text) { return json::parse(text).asObject(); }

// Reads the "name" key, not "step", and keeps list order, so a whole traversal can be compared
// with one vector.
std::vector<std::string> steps(const std::vector<Object>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(json::textOf(n, "name"));
    return out;
}

// Returns a handle on the tree's own child, which is what lets same() be used on the result. The
// index must exist and the entry must be an object.
Object childAt(const Object& node, std::size_t i) {
    return node.get("children").asArray()[i].asObject();
}

} // namespace

TEST(StrategyTree, IterNodesIsBreadthFirstWithTheTreesOwnNodes) {
    const Object root = obj(R"({"name":"root","children":[
        {"name":"A","children":[{"name":"A1"},{"name":"A2"}]},{"name":"B","children":[{"name":"B1"}]}]})");
    const auto nodes = iterNodes(root);
    // Depth-first order would give root, A, A1, A2, B, B1; here both children of the root come
    // before the first grandchild.
    EXPECT_EQ(steps(nodes), (std::vector<std::string>{"root", "A", "B", "A1", "A2", "B1"}));
    EXPECT_TRUE(nodes[0].same(root));
    // Place 3 in the breadth-first list is A1, reached by hand as child 0 of child 0.
    EXPECT_TRUE(nodes[3].same(childAt(childAt(root, 0), 0)));
    EXPECT_EQ(steps(tree_nodes(root)), steps(nodes));
}

// An absent "children" key and a null one both mean a leaf, so a traversal holds just the root
// itself, hence the size of 1.
TEST(StrategyTree, MissingOrNullChildren) {
    for (const char* text : {R"({"step":"root"})", R"({"step":"root","children":null})"}) {
        const Object root = obj(text);
        EXPECT_EQ(iterNodes(root).size(), 1u);
        EXPECT_EQ(tree_nodes(root).size(), 1u);
        EXPECT_TRUE(children(root).empty());
        EXPECT_TRUE(findSymbols(root).empty());
    }
}

// The three ways to reach children differ on entries that are not objects: tree_nodes skips them,
// iterNodes throws, and children() puts the error off until the entry is read.
TEST(StrategyTree, NonObjectChildren) {
    const Object root = obj(R"({"step":"root","children":[5,"x",null,{"step":"asset","ticker":"SPY"}]})");
    const auto nodes = tree_nodes(root);
    // The root and the asset remain; 5, "x" and null are dropped. ASSERT is needed because
    // nodes[1] is read next.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_TRUE(nodes[1].same(childAt(root, 3)));
    EXPECT_THROW(iterNodes(root), TypeError);
    const ChildrenView view = children(root); // fails only when a bad entry is read
    // The size counts bad entries too, so the view's indexes match those of the underlying array
    // and the asset stays at 3.
    EXPECT_EQ(view.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_THROW(view[i], TypeError);
    EXPECT_TRUE(view[3].same(childAt(root, 3)));
}

// An object in place of the list is not treated like null. Even tree_nodes, which tolerates bad
// entries, throws, and children() throws at once instead of on the first read.
TEST(StrategyTree, ChildrenThatIsNotAListFailsEveryTraversal) {
    const Object root = obj(R"({"step":"root","children":{"step":"asset"}})");
    EXPECT_THROW(iterNodes(root), TypeError);
    EXPECT_THROW(tree_nodes(root), TypeError);
    EXPECT_THROW(children(root), TypeError);
}

TEST(StrategyTree, ChildrenIsALiveView) {
    const Object root = obj(R"({"children":[{"name":"a"}]})");
    const ChildrenView view = children(root);
    // The array grows after the view was made. A view that had copied the entries or stored the
    // size would still report 1.
    root.get("children").asArray().push_back(obj(R"({"name":"b"})"));
    ASSERT_EQ(view.size(), 2u);
    EXPECT_EQ(json::textOf(view[1], "name"), "b");
}

// Symbols come back in upper case, without duplicates, in tree order: the condition's left side,
// its right side unless that is a fixed value, then the assets below.
TEST(StrategyTree, FindSymbols) {
    // The first %s takes a whole "rhs-fixed-value?" member with its trailing comma, or nothing;
    // the second takes the right value as JSON, quotes included.
    const char* ifTree = R"({"step":"root","children":[{"step":"if","children":[
        {"step":"if-child","lhs-val":"spy",%s"rhs-val":%s,
         "children":[{"step":"asset","ticker":"TQQQ"}]},
        {"step":"if-child","is-else-condition?":true,"children":[{"step":"asset","ticker":"BIL"}]}]}]})";
    // snprintf cuts text that does not fit, so a longer template or argument needs a larger buffer
    // to stay valid JSON.
    auto tree = [&](const char* fixed, const char* rhs) {
        char buf[1024];
        std::snprintf(buf, sizeof buf, ifTree, fixed, rhs);
        return obj(buf);
    };
    using V = std::vector<std::string>;
    // Only the boolean true marks the right side as a fixed value. With the key absent, or holding
    // the text "true", the "5" is still collected as a symbol.
    const struct {
        const char* fixed;
        const char* rhs;
        V want;
    } cases[] = {
        {R"("rhs-fixed-value?":false,)", R"("QQQ")", V{"SPY", "QQQ", "TQQQ", "BIL"}},
        {R"("rhs-fixed-value?":true,)", R"("5")", V{"SPY", "TQQQ", "BIL"}},
        {"", R"("5")", V{"SPY", "5", "TQQQ", "BIL"}},
        {R"("rhs-fixed-value?":"true",)", R"("5")", V{"SPY", "5", "TQQQ", "BIL"}},
    };
    for (const auto& c : cases) EXPECT_EQ(findSymbols(tree(c.fixed, c.rhs)), c.want) << c.fixed;

    // "spy" and "SPY" count as one symbol, which keeps the place of its first appearance.
    EXPECT_EQ(findSymbols(obj(R"({"children":[{"ticker":"spy"},{"ticker":"QQQ"},{"ticker":"SPY"}]})")),
              (V{"SPY", "QQQ"}));
    // A ticker whose text is itself a JSON list contributes its entries one by one.
    EXPECT_EQ(findSymbols(obj(R"({"children":[{"ticker":"[\"spy\",\"qqq\"]"}]})")), (V{"SPY", "QQQ"}));
    // A number is taken as its text, and "+" passes unchecked, while an asset without a ticker key
    // adds nothing.
    EXPECT_EQ(findSymbols(obj(R"({"children":[{"ticker":123},{"ticker":"+"},{"step":"asset"}]})")),
              (V{"123", "+"}));
    // With a fixed right side, missing "lhs-val" and "rhs-val" keys yield an empty result, not an
    // error.
    EXPECT_EQ(findSymbols(obj(R"({"children":[{"step":"if-child","rhs-fixed-value?":true}]})")), V{});
}

// A key that is present but null or empty is an error, unlike an absent key. The same holds for a
// null inside a ticker list.
TEST(StrategyTree, FindSymbolsFailures) {
    const char* argumentErrors[] = {
        R"({"children":[{"ticker":null}]})", R"({"children":[{"ticker":""}]})",
        R"({"children":[{"ticker":"[\"spy\",null]"}]})", R"({"children":[{"lhs-val":null}]})",
        R"({"children":[{"lhs-val":"SPY","rhs-val":""}]})"};
    for (const char* text : argumentErrors) {
        try {
            findSymbols(obj(text));
            // Reached only if nothing was thrown; it reports the text and lets the remaining cases
            // run.
            ADD_FAILURE() << text;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.message(), "the strategy has a condition with no ticker selected");
        }
    }
    // The leading bracket makes the ticker be read as a JSON list, so broken list text raises
    // FormatError instead of becoming a symbol.
    EXPECT_THROW(findSymbols(obj(R"({"children":[{"ticker":"[spy"}]})")), FormatError);
    EXPECT_THROW(findSymbols(obj(R"({"children":[1]})")), TypeError);
}

// ---- pass-through blocks ----

TEST(PassThrough, Rule) {
    // A block passes through when it is a weighting step with exactly one object child. For
    // wt-cash-specified that child's weight must also have a "num" equal to 100, as a number or
    // numeric text: " 1e2 " is 1 × 10² = 100 and counts, "100%" does not. "den" plays no part,
    // since 100.0 over 7 qualifies.
    const struct {
        const char* node;
        bool want;
    } cases[] = {
        {R"({"step":"wt-cash-equal","children":[{"step":"asset"}]})", true},
        {R"({"step":"wt-inverse-vol","window-days":"x","children":[{"step":"asset"}]})", true},
        {R"({"step":"wt-cash-specified","children":[{"weight":{"num":"100","den":100}}]})", true},
        {R"({"step":"wt-cash-specified","children":[{"weight":{"num":100}}]})", true},
        {R"({"step":"wt-cash-specified","children":[{"weight":{"num":100.0,"den":7}}]})", true},
        {R"({"step":"wt-cash-specified","children":[{"weight":{"num":" 1e2 "}}]})", true},
        {R"({"step":"wt-cash-specified","children":[{"weight":{"num":"100.0"}}]})", true},
        {R"({"step":"wt-cash-specified","children":[{"weight":{"num":"60"}}]})", false},
        {R"({"step":"wt-cash-specified","children":[{"weight":{"num":"100%"}}]})", false},
        {R"({"step":"wt-cash-specified","children":[{"weight":{"num":""}}]})", false},
        {R"({"step":"wt-cash-specified","children":[{"weight":{"num":null}}]})", false},
        {R"({"step":"wt-cash-specified","children":[{"weight":{"num":true}}]})", false},
        {R"({"step":"wt-cash-specified","children":[{"weight":"100"}]})", false},
        {R"({"step":"wt-cash-specified","children":[{"step":"asset"}]})", false},
        {R"({"step":"wt-cash-equal","children":[]})", false},
        {R"({"step":"wt-cash-equal"})", false},
        {R"({"step":"wt-cash-equal","children":[{},{}]})", false},
        {R"({"step":"wt-cash-equal","children":[5]})", false},
        {R"({"step":"wt-cash-equal","children":{"a":{}}})", false},
        {R"({"step":"group","children":[{}]})", false},
        {R"({"step":"if","children":[{}]})", false},
        {R"({"step":"filter","children":[{}]})", false},
        {R"({"step":"root","children":[{}]})", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isPassThrough(obj(c.node)), c.want) << c.node;
}

TEST(PassThrough, LiftsAChainInOneCallAndRevertsWithTheSameObjects) {
    const Object root = obj(R"({"step":"root","children":[{"step":"group","children":[
        {"step":"asset","ticker":"BIL"},
        {"step":"wt-cash-equal","children":[{"step":"wt-inverse-vol","window-days":"20",
            "children":[{"step":"asset","ticker":"SPY"}]}]}]}]})");
    const std::string before = json::encode(root);
    // These handles are taken before the removal, because the wrappers can no longer be reached
    // from the root afterwards.
    const Object group = childAt(root, 0);
    const Object outer = childAt(group, 1), inner = childAt(outer, 0), asset = childAt(inner, 0);
    // A keep predicate that protects no block.
    const auto nothing = [](const Object&) { return false; };
    EXPECT_EQ(countPassThroughs(root, nothing), 2);

    const PassThroughCleanup record = removePassThroughs(root);
    // The outer wrapper is recorded before the inner one, and the first record holds the group's
    // own array, not a copy.
    ASSERT_EQ(record.unwraps.size(), 2u);
    EXPECT_TRUE(record.unwraps[0].wrapper.same(outer));
    EXPECT_TRUE(record.unwraps[1].wrapper.same(inner));
    EXPECT_TRUE(record.unwraps[0].siblings.same(group.get("children").asArray()));
    // The asset takes the slot of the outermost wrapper, so BIL stays at index 0.
    EXPECT_TRUE(childAt(group, 1).same(asset));
    EXPECT_EQ(countPassThroughs(root, nothing), 0);

    // Revert links the original wrappers back in, so handles held elsewhere remain part of the
    // tree.
    record.revert();
    EXPECT_TRUE(childAt(group, 1).same(outer));
    EXPECT_TRUE(childAt(outer, 0).same(inner));
    EXPECT_EQ(json::encode(root), before);
    record.apply();
    EXPECT_TRUE(childAt(group, 1).same(asset));
}

TEST(PassThrough, WeightObjectMovesToTheChildAndComesBack) {
    const Object root = obj(R"({"step":"root","children":[{"step":"wt-cash-specified","children":[
        {"step":"wt-cash-equal","weight":{"num":"40","den":100},"children":[{"step":"asset","ticker":"A"}]},
        {"step":"wt-cash-equal","weight":{"num":"60","den":100},
            "children":[{"step":"asset","ticker":"B","weight":{"num":"5","den":100}}]}]}]})");
    const std::string before = json::encode(root);
    // This block has two children and so stays; only the two wt-cash-equal blocks inside it are
    // lifted.
    const Object specified = childAt(root, 0);
    // Fetched while the wrapper is still in the tree, to compare identity after the move.
    const Value weight40 = childAt(specified, 0).get("weight");
    const Object a = childAt(childAt(specified, 0), 0);
    const PassThroughCleanup record = removePassThroughs(root);
    EXPECT_EQ(record.unwraps.size(), 2u);
    EXPECT_TRUE(childAt(specified, 0).same(a));
    EXPECT_TRUE(a.get("weight").same(weight40)); // the very object, not a copy
    record.revert();
    // The key has to go away entirely. B began with a weight of its own, 5, which the text
    // comparison requires back as well.
    EXPECT_FALSE(a.contains("weight"));
    EXPECT_EQ(json::encode(root), before);
}

TEST(PassThrough, ChildOfAGroupKeepsItsWeightOfHundred) {
    const Object root = obj(R"({"step":"root","children":[{"step":"group","children":[
        {"step":"wt-cash-specified","children":[{"step":"asset","ticker":"A","weight":{"num":"100","den":100}}]}]}]})");
    // The lifted block carries no weight to hand down, so the asset's own 100 is left untouched.
    removePassThroughs(root);
    EXPECT_EQ(json::encode(childAt(childAt(root, 0), 0)),
              R"({"step":"asset","ticker":"A","weight":{"num":"100","den":100}})");
}

TEST(PassThrough, FoldStateMovesOnlyOntoAChildWithChildren) {
    const Object root = obj(R"({"step":"root","children":[
        {"step":"wt-cash-equal","collapsed?":true,"children":[{"step":"group","children":[{"step":"asset"}]}]},
        {"step":"wt-cash-equal","collapsed?":true,"children":[{"step":"asset","ticker":"X"}]},
        {"step":"wt-cash-equal","collapsed?":true,"children":[{"step":"group","collapsed?":null,"children":[{}]}]}]})");
    const std::string before = json::encode(root);
    const PassThroughCleanup record = removePassThroughs(root);
    // The group has children and takes over the fold mark; the asset in the next slot has none, so
    // its wrapper's mark is not passed on.
    EXPECT_TRUE(childAt(root, 0).get("collapsed?").isTrue());
    EXPECT_FALSE(childAt(root, 1).contains("collapsed?"));
    record.revert();
    EXPECT_FALSE(childAt(childAt(root, 0), 0).contains("collapsed?"));
    // A "collapsed?" that held null is the one key that does not come back.
    EXPECT_FALSE(childAt(childAt(root, 2), 0).contains("collapsed?"));
    // The expected text is the original minus the one null member and its trailing comma, so any
    // other difference after revert fails.
    std::string expected = before;
    expected.erase(expected.find(R"("collapsed?":null,)"), std::string(R"("collapsed?":null,)").size());
    EXPECT_EQ(json::encode(root), expected);
}

TEST(PassThrough, KeepPredicateProtectsOnlyTheBlockItself) {
    const Object root = obj(R"({"step":"root","children":[{"step":"wt-cash-equal","children":[
        {"step":"wt-cash-equal","children":[{"step":"asset","ticker":"A"}]}]}]})");
    const Object kept = childAt(root, 0), inner = childAt(kept, 0);
    // The predicate compares identity, since both wrappers have the same step and would look alike
    // by content.
    const auto keepOuter = [&](const Object& n) { return n.same(kept); };
    EXPECT_EQ(countPassThroughs(root, keepOuter), 1);
    const auto record = removePassThroughs(root, keepOuter);
    EXPECT_EQ(record.unwraps.size(), 1u);
    EXPECT_TRUE(childAt(root, 0).same(kept));
    // The protected block stays, but its inner wrapper is still lifted, leaving the asset directly
    // below it.
    EXPECT_EQ(json::textOf(childAt(kept, 0), "ticker"), "A");

    // A protected block inside an unprotected one moves up into its place.
    const Object root2 = obj(R"({"step":"root","children":[{"step":"wt-cash-equal","children":[
        {"step":"wt-cash-equal","children":[{"step":"asset","ticker":"A"}]}]}]})");
    const Object inner2 = childAt(childAt(root2, 0), 0);
    removePassThroughs(root2, [&](const Object& n) { return n.same(inner2); });
    EXPECT_TRUE(childAt(root2, 0).same(inner2));
    (void)inner;
}

TEST(PassThrough, TopNodeIsNeverReplacedButIsCounted) {
    const Object top = obj(R"({"step":"wt-cash-equal","children":[{"step":"asset","ticker":"A"}]})");
    const std::string before = json::encode(top);
    // An empty predicate protects nothing. The count includes the top node, but removal swaps
    // entries in a parent's list and the top node has no parent, so the two results differ.
    EXPECT_EQ(countPassThroughs(top, {}), 1);
    EXPECT_TRUE(removePassThroughs(top).unwraps.empty());
    EXPECT_EQ(json::encode(top), before);
}

TEST(PassThrough, BlockThatQualifiesOnlyAfterItsChildIsLiftedStaysForTheNextCall) {
    const Object root = obj(R"({"step":"root","children":[{"step":"wt-cash-specified","children":[
        {"step":"wt-cash-equal","children":[{"step":"asset","ticker":"A","weight":{"num":"100","den":100}}]}]}]})");
    // At first the outer block's child has no weight, so the rule of 100 fails. Lifting the inner
    // block brings up an asset weighing 100, and only then does the outer one qualify, so a full
    // cleanup can take several calls.
    EXPECT_EQ(removePassThroughs(root).unwraps.size(), 1u);
    EXPECT_EQ(json::textOf(childAt(root, 0), "step"), "wt-cash-specified");
    EXPECT_EQ(countPassThroughs(root, {}), 1);
    EXPECT_EQ(removePassThroughs(root).unwraps.size(), 1u);
    EXPECT_EQ(json::textOf(childAt(root, 0), "ticker"), "A");
}

namespace {

// Random trees rich in weighting blocks with one child, weights and fold marks.
Value randomNode(std::mt19937& rng, int depth) {
    const char* kinds[] = {"wt-cash-equal", "wt-cash-specified", "wt-inverse-vol", "group", "asset"};
    Object n;
    // From depth 4 on the kind is forced to "asset", which has no children, so the recursion ends.
    const std::string kind = kinds[depth >= 4 ? 4 : rng() % 5];
    n.set("step", kind);
    if (rng() % 3 == 0) n.set("weight", json::parse(rng() % 2 ? R"({"num":"100","den":100})"
                                                              : R"({"num":"40","den":100})"));
    if (rng() % 4 == 0) n.set("collapsed?", rng() % 2 == 0);
    if (kind == "asset") {
        n.set("ticker", "T" + std::to_string(rng() % 10));
        return n;
    }
    Array kids;
    // One child comes up in about two draws of three, because only blocks with a single child can
    // be lifted.
    const int count = rng() % 3 == 0 ? 2 : 1;
    for (int i = 0; i < count; ++i) kids.push_back(randomNode(rng, depth + 1));
    n.set("children", kids);
    return n;
}

} // namespace

TEST(PassThrough, RandomRemoveRevertRoundTrips) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(20261221);
    for (int round = 0; round < 300; ++round) {
        Object root;
        root.set("step", "root");
        // Braces evaluate their items from left to right, so the two subtrees draw random numbers
        // in a fixed order.
        root.set("children", Array{randomNode(rng, 0), randomNode(rng, 0)});
        // Null fold marks are the one thing revert drops, so keep them out of this check.
        const std::string before = json::encode(root);
        const PassThroughCleanup record = removePassThroughs(root);
        const std::string after = json::encode(root);
        record.revert();
        ASSERT_EQ(json::encode(root), before) << "round " << round;
        // A second cycle checks that the record can be used again and that apply gives the same
        // text as the first removal.
        record.apply();
        ASSERT_EQ(json::encode(root), after) << "round " << round;
        record.revert();
        ASSERT_EQ(json::encode(root), before) << "round " << round;
    }
}
