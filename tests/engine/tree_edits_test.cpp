// The pure tree edits behind the studio's steps: wrap weights, where a block stands, and the
// blocks looked through when wrappers are hidden.

#include "tree_edits.h"

#include <gtest/gtest.h>

using namespace kestrow;
using json::Object;

namespace {

Object obj(const char* text) { return json::parse(text).asObject(); }

// Returns a handle to the node inside the tree and not a copy, which the identity checks with
// same() below depend on.
Object child(const Object& node, std::size_t i) {
    return node.get("children").asArray()[i].asObject();
}

} // namespace

TEST(WholePercentages, AddUpToExactlyOneHundred) {
    struct Case {
        std::vector<double> shares;
        std::vector<int> percentages;
    };
    // Rounding must not lose or add a point. For shares 2 and 1 the exact values are 66.67 and
    // 33.33; their whole parts make 99, and the missing point goes to the larger fraction. Seven
    // equal shares give 14 each, 98 in total, so the first two get one more. A share of 0 stays at
    // 0.
    const std::vector<Case> cases = {
        {{1, 1}, {50, 50}},
        {{1, 1, 1}, {34, 33, 33}},            // the earlier block first on a tie
        {{2, 1}, {67, 33}},
        {{1, 2}, {33, 67}},
        {{0.1, 0.1, 0.8}, {10, 10, 80}},
        {{1, 1, 1, 1, 1, 1, 1}, {15, 15, 14, 14, 14, 14, 14}},
        {{3}, {100}},
        {{0, 5}, {0, 100}},
    };
    for (const Case& c : cases) EXPECT_EQ(wholePercentages(c.shares), c.percentages);
}

// The number may be stored as text or as a number. Text that is not a number, or a block without a
// weight, counts as 0 and does not throw.
TEST(ShareOf, ReadsTheWeightsNumFromItsText) {
    EXPECT_EQ(shareOf(obj(R"({"weight": {"num": "40", "den": 100}})")), 40);
    EXPECT_EQ(shareOf(obj(R"({"weight": {"num": 25, "den": 100}})")), 25);
    EXPECT_EQ(shareOf(obj(R"({"weight": {"num": "lots", "den": 100}})")), 0);
    EXPECT_EQ(shareOf(obj(R"({"step": "asset"})")), 0);
}

TEST(TreePlaces, ParentsAndWhatTakesChildren) {
    const Object tree = obj(R"({"step": "root", "children": [
        {"step": "group", "children": [{"step": "asset", "ticker": "SPY"}]},
        {"step": "if", "children": [{"step": "if-child", "children": []}]}]})");
    const Object group = child(tree, 0);
    const Object asset = child(group, 0);
    const Object branch = child(child(tree, 1), 0);

    EXPECT_TRUE(_parentOf(tree, asset)->same(group));
    EXPECT_TRUE(_parentOf(tree, group)->same(tree));
    // The root has no parent, so the result is empty.
    EXPECT_FALSE(_parentOf(tree, tree));
    // A copy is another node: it is not in the tree.
    EXPECT_FALSE(_parentOf(tree, json::deep_copy(asset).asObject()));

    // The answer depends on both the step and the presence of a "children" list: the last case is
    // a group without one and is refused.
    EXPECT_TRUE(acceptsChildren(group));
    EXPECT_TRUE(acceptsChildren(branch));
    EXPECT_FALSE(acceptsChildren(child(tree, 1)));  // an If holds branches only
    EXPECT_FALSE(acceptsChildren(asset));
    EXPECT_FALSE(acceptsChildren(obj(R"({"step": "group"})")));
}

TEST(TreePlaces, HiddenWrappersAreLookedThrough) {
    const Object tree = obj(R"({"step": "root", "children": [
        {"step": "wt-cash-equal", "children": [
            {"step": "wt-cash-equal", "children": [{"step": "asset", "ticker": "SPY"}]}]}]})");
    const Object outer = child(tree, 0);
    const Object inner = child(outer, 0);
    const Object asset = child(inner, 0);
    const HiddenWrapper wrappers = [](const Object& node) {
        return json::textOf(node, "step") == "wt-cash-equal";
    };
    const HiddenWrapper none = [](const Object&) { return false; };

    // The asset's real holder is inner, but inner and outer are both hidden, so the climb goes on
    // to the first holder that is shown, the root, and the slot is outer. _shownBlock goes the
    // other way, from outer down to the asset.
    const auto [slot, holder] = _slotOf(tree, asset, inner, wrappers);
    EXPECT_TRUE(slot.same(outer));
    EXPECT_TRUE(holder.same(tree));
    EXPECT_TRUE(_shownBlock(outer, wrappers).same(asset));

    // With nothing hidden, the asset is its own slot and its direct holder is kept.
    const auto [ownSlot, ownHolder] = _slotOf(tree, asset, inner, none);
    EXPECT_TRUE(ownSlot.same(asset));
    EXPECT_TRUE(ownHolder.same(inner));
    EXPECT_TRUE(_shownBlock(outer, none).same(outer));
}

TEST(Templates, EveryAdditionIsAFreshNode) {
    // Nodes are shared by handle, so a template handed out twice would make an edit to one block
    // show up in the other. The children lists need the same check, since two separate nodes could
    // still share one list.
    const Object first = blockFromTemplate(BlockTemplate::group);
    const Object second = blockFromTemplate(BlockTemplate::group);
    EXPECT_FALSE(first.same(second));
    EXPECT_FALSE(first.get("children").asArray().identity() ==
                 second.get("children").asArray().identity());
    const Object condition = blockFromTemplate(BlockTemplate::simpleCondition);
    EXPECT_EQ(json::textOf(condition, "step"), "if");
    // One branch for the condition and one for ELSE.
    EXPECT_EQ(condition.get("children").asArray().size(), 2u);
    EXPECT_TRUE(opensEditor(BlockTemplate::filter));
    EXPECT_FALSE(opensEditor(BlockTemplate::weightEqually));
}
