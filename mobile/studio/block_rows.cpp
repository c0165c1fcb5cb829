/*
 * Turns the strategy tree into the flat list of rows the studio draws, and answers questions about
 * those rows. Walk goes through the tree depth first and appends shared rows that each carry their
 * ancestors, so pins, fading and drag planning can start from rows later. A row has two addresses:
 * node and parent give the block drawn, slot and slotParent its place in the container around it.
 * They differ when hidden blocks lie between. FoldRows ties two builds together by node identity,
 * never by position.
 */
#include "block_rows.h"

#include "common/block_look.h"
#include "common/flow_inspection.h"
#include "strategy_tree.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace kestrow {
namespace {

using json::Array;
using json::Object;
using json::Value;

bool collapsed(const Object& node) { return node.get("collapsed?").isTrue(); }
bool isElse(const Object& node) { return node.get("is-else-condition?").isTrue(); }

// Returns a longer copy because each row keeps its own ancestor list, and siblings all start from
// the same one.
std::vector<RowPtr> plus(const std::vector<RowPtr>& rows, const RowPtr& row) {
    std::vector<RowPtr> out = rows;
    out.push_back(row);
    return out;
}

// Whether each object child of an If block is taken on the rules' day: the first branch whose
// condition held, else the OTHERWISE branch; every branch while flow inspection is not in force.
std::vector<bool> activeBranches(const Object& ifNode, const RowRules& rules) {
    std::vector<bool> active;
    bool taken = false;
    for (const Object& branch : objectChildren(ifNode)) {
        if (!rules.showAnalysis) {
            active.push_back(true);
            continue;
        }
        // The first hit shuts out the rest: conditions false, true, true and then an else give the
        // flags false, true, false, false. An else counts as held wherever it stands, so branches
        // listed after it are not taken.
        const bool now = !taken && (isElse(branch) ||
                                    conditionTrueOn(*rules.showAnalysis, branch, rules.day) == true);
        if (now) taken = true;
        active.push_back(now);
    }
    return active;
}

// Builds rows by two methods that call each other: walk stops at a folded block, contents lists a
// block's children without looking at that block's own fold mark. Branches of an If go through
// neither check, so branches tests their fold marks itself.
class Walk {
public:
    Walk(const RowRules& rules, std::vector<RowPtr>& out) : rules_(rules), out_(out) {}

    void contents(const Object& node, int depth, bool inactive, const std::vector<RowPtr>& above) {
        if (json::textOf(node, "step") == "if") {
            branches(node, depth, inactive, above);
            return;
        }
        for (const Object& child : objectChildren(node)) {
            const RowPtr row = block(child, node, depth, inactive, above);
            // The descent goes on from the block shown, not from the child: when the child is a
            // hidden weight block around X, row->node is X, and X's contents stand one level below
            // X.
            walk(row->node, depth + 1, inactive, plus(above, row));
        }
    }

private:
    void walk(const Object& node, int depth, bool inactive, const std::vector<RowPtr>& above) {
        if (collapsed(node)) return;
        contents(node, depth, inactive, above);
    }

    void branches(const Object& ifNode, int depth, bool inactive, const std::vector<RowPtr>& above) {
        const std::vector<bool> active = activeBranches(ifNode, rules_);
        std::size_t index = 0;
        for (const Object& branch : objectChildren(ifNode)) {
            // The flags match the branches by position, as both loops go through objectChildren in
            // the same order. When inactive is true the index does not advance, which does no
            // harm: inactive stays the same for the whole loop, so no flag is read.
            const bool branchInactive = inactive || !active[index++];
            // A branch goes straight to add, not through block, so its heading appears whatever
            // the rules say about hidden blocks.
            const RowPtr heading =
                add(branch, ifNode, depth, branch, ifNode, above, branchInactive, true);
            if (collapsed(branch)) continue;
            const std::vector<RowPtr> inBranch = plus(above, heading);
            for (const Object& child : objectChildren(branch)) {
                const RowPtr row = block(child, branch, depth + 1, branchInactive, inBranch);
                walk(row->node, depth + 2, branchInactive, plus(inBranch, row));
            }
        }
    }

    // Appends the row of a child, passing through the weight blocks that do nothing.
    RowPtr block(const Object& child, const Object& container, int depth, bool inactive,
                 const std::vector<RowPtr>& above) {
        Object shown = child;
        Object parent = container;
        // Every hidden block must have an object child here, since front() of an empty list is
        // undefined.
        while (!rules_.shown(shown)) {
            parent = shown;
            shown = objectChildren(shown).front();
        }
        // For A holding a hidden W that holds B, the row gets node B and parent W, but slot W and
        // slotParent A. A drag therefore moves W within A, and the weight is read from W.
        return add(shown, parent, depth, child, container, above, inactive, false);
    }

    RowPtr add(const Object& node, const Object& parent, int depth, const Object& slot,
               const Object& slotParent, const std::vector<RowPtr>& above, bool inactive,
               bool isBranch) {
        // Filled while still mutable, then handed out as a pointer to const: a later change needs
        // a copy, as marked makes.
        auto row = std::make_shared<TreeRow>();
        row->node = node;
        row->parent = parent;
        row->depth = depth;
        row->slot = slot;
        row->slotParent = slotParent;
        row->ancestors = above;
        row->isBranch = isBranch;
        row->inactive = inactive;
        out_.push_back(row);
        return row;
    }

    // Both are references, so the rules and the output must outlive the walk.
    const RowRules& rules_;
    std::vector<RowPtr>& out_;
};

// The index counts entries that are not objects too, so it fits erase and insert on the same
// array.
std::optional<std::size_t> indexIn(const Array& list, const Object& block) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list.at(i).isObject() && list.at(i).asObject().same(block)) return i;
    return std::nullopt;
}

// The marks go on a copy because the original is shared through ancestor lists and earlier builds,
// and must stay unmarked there.
RowPtr marked(const RowPtr& row, bool leaving, bool entering) {
    auto copy = std::make_shared<TreeRow>(*row);
    copy->leaving = leaving;
    copy->entering = entering;
    return copy;
}

} // namespace

bool RowRules::shown(const Object& block) const {
    // keepVisible may be unset, and calling an empty std::function throws, so it is tested first.
    return showAllBlocks || !isPassThrough(block) || (keepVisible && keepVisible(block));
}

std::vector<RowPtr> _flatten(const Object& tree, const RowRules& rules) {
    std::vector<RowPtr> rows;
    // Entering at contents instead of walk is what skips the root's fold mark. A root that is
    // itself an If gives its branch headings depth 0.
    Walk(rules, rows).contents(tree, 0, false, {});
    return rows;
}

std::vector<bool> inactiveRows(const std::vector<RowPtr>& rows, const RowRules& rules) {
    std::vector<bool> out(rows.size(), false);
    if (!rules.showAnalysis) return out;
    // Each If block's branches are decided once; a row is inactive when it, or any branch around
    // it, is a branch not taken.
    std::unordered_map<const void*, bool> branchActive;
    const auto active = [&](const TreeRow& branch) {
        const auto found = branchActive.find(branch.node.identity());
        if (found != branchActive.end()) return found->second;
        const std::vector<bool> flags = activeBranches(branch.parent, rules);
        std::size_t index = 0;
        for (const Object& child : objectChildren(branch.parent))
            branchActive[child.identity()] = flags[index++];
        const auto again = branchActive.find(branch.node.identity());
        // A branch not found among its If's children counts as taken, so its rows do not fade for
        // it.
        return again == branchActive.end() || again->second;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TreeRow& row = *rows[i];
        bool inactive = row.isBranch && !active(row);
        for (const RowPtr& above : row.ancestors)
            if (!inactive && above->isBranch && !active(*above)) inactive = true;
        out[i] = inactive;
    }
    return out;
}

void FoldRows::take(const std::vector<RowPtr>& rows, bool armed) {
    // A build that is not armed leaves the marks as they are, so a refresh during a fold does not
    // cut the animation short.
    if (armed) {
        std::unordered_set<const void*> now;
        for (const RowPtr& row : rows) now.insert(row->node.identity());
        std::unordered_set<const void*> before;
        for (const RowPtr& row : previous_) before.insert(row->node.identity());

        leaving_.clear();
        // The anchor is the last earlier row that stayed. With A, B, C, D before and A, D now, B
        // and C are both stored with anchor A. It is null while no row has stayed yet, and
        // displayed puts those rows at the top.
        const void* anchor = nullptr;
        for (const RowPtr& row : previous_) {
            if (now.contains(row->node.identity()))
                anchor = row->node.identity();
            else
                leaving_.emplace_back(anchor, marked(row, true, false));
        }
        entering_.clear();
        for (const RowPtr& row : rows)
            if (!before.contains(row->node.identity())) entering_.insert(row->node.identity());
    }
    // Kept for unarmed builds as well, since the next fold must be compared with the build just
    // before it.
    previous_ = rows;
}

void FoldRows::settle() {
    leaving_.clear();
    entering_.clear();
}

std::vector<RowPtr> FoldRows::displayed(const std::vector<RowPtr>& rows) const {
    if (leaving_.empty() && entering_.empty()) return rows;
    std::vector<RowPtr> out;
    for (const auto& [anchor, row] : leaving_)
        if (!anchor) out.push_back(row);
    for (const RowPtr& row : rows) {
        const void* node = row->node.identity();
        out.push_back(entering_.contains(node) ? marked(row, false, true) : row);
        // Leaving rows follow their anchor in their old order, so A, D with B and C anchored to A
        // shows as A, B, C, D. A row whose anchor is no longer in the list is left out.
        for (const auto& [anchor, left] : leaving_)
            if (anchor == node) out.push_back(left);
    }
    return out;
}

std::vector<Pin> pinsFor(const std::vector<RowPtr>& ancestors,
                         const std::function<std::string(const Object&)>& titleOf) {
    std::vector<Pin> pins;
    for (const RowPtr& row : ancestors) {
        if (row->isBranch) {
            // A root If has no row, so its branch can come first with no pin to extend.
            if (pins.empty()) continue;
            pins.back().label += std::string(" · ") + (isElse(row->node) ? "Otherwise" : "Then");
            continue;
        }
        if (json::textOf(row->node, "step").starts_with("wt-")) continue;
        pins.push_back({row->depth + 1, titleOf(row->node), row});
    }
    // Trimmed at the end because a branch still extends the pin before it: of A, B, C, D the pins
    // B, C, D stay.
    if (pins.size() > 3) pins.erase(pins.begin(), pins.end() - 3);
    return pins;
}

int _descendantCount(const Object& node, const RowRules& rules) {
    int count = 0;
    // A hidden child adds nothing itself but its contents count: a hidden W around a childless
    // visible B gives 1.
    for (const Object& child : objectChildren(node))
        count += _descendantCount(child, rules) + (rules.shown(child) ? 1 : 0);
    return count;
}

std::string branchLabel(const TreeRow& row) {
    if (isElse(row.node)) return "OTHERWISE";
    std::vector<Object> conditions;
    for (const Object& branch : objectChildren(row.parent))
        if (!isElse(branch)) conditions.push_back(branch);
    // The else is not counted, so one condition plus an else reads THEN and OTHERWISE. Two
    // conditions and an else read IF, ELSE IF, OTHERWISE.
    if (conditions.size() == 1) return "THEN";
    const bool first = !conditions.empty() && conditions.front().same(row.node);
    return (first ? "IF " : "ELSE IF ") + describeCondition(row.node);
}

std::optional<std::string> weightText(const TreeRow& row) {
    if (json::textOf(row.slotParent, "step") != "wt-cash-specified") return std::nullopt;
    // The weight stands on the container's own child, which is the slot; node may lie deeper,
    // below a hidden block.
    const Value weight = row.slot.get("weight");
    if (!weight.isObject() || !weight.asObject().contains("num")) return "?%";
    return json::textOf(weight.asObject().get("num")) + "%";
}

int estimatedHeight(const TreeRow& row) {
    if (row.isBranch) return 44;
    return json::textOf(row.node, "step") == "if" ? 98 : 70;
}

ReorderPlan planReorder(const std::vector<RowPtr>& rows, int from, int to,
                        const std::function<std::string(const Object&)>& titleOf) {
    ReorderPlan plan;
    const int count = static_cast<int>(rows.size());
    if (from < 0 || from >= count || to < 0 || to > count) return plan;
    // `to` counts rows with the dragged one still in place, and removing it shifts later rows up.
    // From 2 to 5 becomes 4; from 2 to 3 becomes 2, which is no move.
    if (to > from) --to;
    if (from == to) return plan;

    const RowPtr dragged = rows[static_cast<std::size_t>(from)];
    std::vector<RowPtr> rest = rows;
    rest.erase(rest.begin() + from);
    const Object container = dragged->slotParent;
    const Value list = container.get("children");
    // Refusal is the default from here on, so each early return below carries the message until a
    // target is found.
    plan.kind = ReorderPlan::Kind::Refused;
    plan.message = kMoveRefused;
    if (!list.isArray() || dragged->isBranch) return plan;
    const Array siblings = list.asArray();

    std::optional<std::size_t> insertAt;
    const int restCount = static_cast<int>(rest.size());
    // The row after the gap decides first, and a sibling there gives its own index. Otherwise a
    // sibling just before the gap gives its index plus one, which covers a drop at the end of a
    // group. With no sibling on either side the drop is refused.
    if (to < restCount && rest[static_cast<std::size_t>(to)]->slotParent.same(container) &&
        !rest[static_cast<std::size_t>(to)]->isBranch) {
        insertAt = indexIn(siblings, rest[static_cast<std::size_t>(to)]->slot);
    } else if (to - 1 >= 0 && to - 1 < restCount &&
               rest[static_cast<std::size_t>(to - 1)]->slotParent.same(container)) {
        const RowPtr& before = rest[static_cast<std::size_t>(to - 1)];
        if (!before->isBranch)
            if (const auto at = indexIn(siblings, before->slot)) insertAt = *at + 1;
    }
    const std::optional<std::size_t> oldIndex = indexIn(siblings, dragged->slot);
    if (!insertAt || !oldIndex) return plan;

    // insertAt counts the list with the block still in it, newIndex the list without it, as
    // moveWithin expects. Old index 1 and insertAt 4 give 3; old index 4 and insertAt 1 give 1.
    const std::size_t newIndex = *oldIndex < *insertAt ? *insertAt - 1 : *insertAt;
    plan.message.clear();
    // Happens when an unfolded block is dropped just before its next sibling: the row passes its
    // own contents, but the order of the siblings stays the same.
    if (newIndex == *oldIndex) {
        plan.kind = ReorderPlan::Kind::Nothing;
        return plan;
    }
    plan.kind = ReorderPlan::Kind::Move;
    plan.siblings = siblings;
    plan.block = dragged->slot;
    plan.oldIndex = *oldIndex;
    plan.newIndex = newIndex;
    const long places = std::labs(static_cast<long>(newIndex) - static_cast<long>(*oldIndex));
    plan.message = "Moved " + titleOf(dragged->node) + (newIndex < *oldIndex ? " up" : " down");
    if (places >= 2) plan.message += " " + std::to_string(places) + " places";
    return plan;
}

// `index` counts the list after the block is taken out, so the erase comes first: moving A to 2 in
// A, B, C gives B, C, A. The return matters, as the loop would otherwise meet the moved block
// again. A block not in the list changes nothing.
void moveWithin(Array& siblings, const Value& block, std::size_t index) {
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (!siblings.at(i).same(block)) continue;
        siblings.erase(i);
        siblings.insert(std::min(index, siblings.size()), block);
        return;
    }
}

} // namespace kestrow
