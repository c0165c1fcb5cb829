/*
 * Builds new strategy blocks as JSON objects, finds where a block stands in a tree, and turns
 * weight texts into whole percentages. A block is found again by object identity, not by content,
 * since two blocks may well read the same. The templates store no link to a parent, so each step
 * upwards is a fresh search from the root. What counts as a hidden wrapper is decided by the
 * caller's predicate, which guides both the climb outwards and the descent inwards. Existing trees
 * are only read here, and no state is kept between calls.
 */
#include "tree_edits.h"

#include "numbers.h"
#include "strategy_tree.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestrow {
namespace {

using json::Array;
using json::Object;
using json::Value;

std::string stepOf(const Object& node) { return json::textOf(node, "step"); }

// Entries that are not objects are passed over, so a malformed list gives false rather than a type
// error.
bool holds(const Array& list, const Object& block) {
    return std::any_of(list.begin(), list.end(), [&](const Value& item) {
        return item.isObject() && item.asObject().same(block);
    });
}

} // namespace

// ---- templates ----

json::Object _ifTemplate(bool complex) {
    Object then;
    then.set("step", "if-child");
    then.set("is-else-condition?", false);
    if (complex) {
        then.set("lhs-window-days", "5");
        then.set("lhs-fn", "cumulative-return");
        then.set("lhs-val", "SPY");
        then.set("comparator", "gt");
        then.set("rhs-fixed-value?", false);
        then.set("rhs-window-days", "5");
        then.set("rhs-fn", "cumulative-return");
        then.set("rhs-val", "QQQ");
    } else {
        // The fixed right side needs only a value, so this form sets no right-hand function or
        // window.
        then.set("rhs-fixed-value?", true);
        then.set("lhs-fn", "cumulative-return");
        then.set("lhs-window-days", "20");
        then.set("lhs-val", "SPY");
        then.set("comparator", "gt");
        then.set("rhs-val", "0");
    }
    then.set("children", Array());
    Object otherwise;
    otherwise.set("step", "if-child");
    otherwise.set("is-else-condition?", true);
    otherwise.set("children", Array());
    Object block;
    block.set("step", "if");
    block.set("children", Array{then, otherwise});
    return block;
}

json::Object blockFromTemplate(BlockTemplate kind) {
    Object block;
    switch (kind) {
    case BlockTemplate::group:
        block.set("step", "group");
        block.set("name", "");
        break;
    case BlockTemplate::weightEqually: block.set("step", "wt-cash-equal"); break;
    case BlockTemplate::weightSpecified: block.set("step", "wt-cash-specified"); break;
    case BlockTemplate::inverseVolatility:
        block.set("step", "wt-inverse-vol");
        block.set("window-days", "20");
        break;
    // Both conditions return early because their "children" must keep the two branches; the shared
    // ending below would replace them with an empty list.
    case BlockTemplate::simpleCondition: return _ifTemplate(false);
    case BlockTemplate::complexCondition: return _ifTemplate(true);
    case BlockTemplate::filter:
        block.set("step", "filter");
        block.set("select?", true);
        block.set("select-fn", "top");
        block.set("select-n", "2");
        block.set("sort-by?", true);
        block.set("sort-by-fn", "cumulative-return");
        block.set("sort-by-window-days", "20");
        break;
    }
    block.set("children", Array());
    return block;
}

bool opensEditor(BlockTemplate kind) {
    return kind != BlockTemplate::weightEqually && kind != BlockTemplate::weightSpecified;
}

// ---- where a block stands in the tree ----

bool acceptsChildren(const json::Object& node) {
    const std::string step = stepOf(node);
    // An "if" has a list too, but it holds its branches, so new blocks belong inside a branch.
    return node.get("children").isArray() && step != "if" && step != "asset";
}

std::optional<json::Object> _parentOf(const json::Object& tree, const json::Object& node) {
    for (const Object& candidate : tree_nodes(tree)) {
        const Value list = candidate.get("children");
        if (list.isArray() && holds(list.asArray(), node)) return candidate;
    }
    return std::nullopt;
}

// With a hidden wrapper W in group G around block B, the pair (B, W) becomes (W, G), so moving or
// removing the result takes the wrapper along.
std::pair<json::Object, json::Object> _slotOf(const json::Object& tree, json::Object node,
                                              json::Object parent, const HiddenWrapper& hidden) {
    while (hidden(parent)) {
        const std::optional<Object> above = _parentOf(tree, parent);
        // A hidden wrapper that is the root has nothing above it and stays as the parent.
        if (!above) break;
        node = parent;
        parent = *above;
    }
    return {node, parent};
}

// The predicate may accept only nodes whose "children" list starts with an object, because that
// first entry is read unchecked.
json::Object _shownBlock(const json::Object& node, const HiddenWrapper& hidden) {
    Object shown = node;
    while (hidden(shown)) shown = shown.get("children").asArray()[0].asObject();
    return shown;
}

// ---- weights ----

double shareOf(const json::Object& block) {
    const Value weight = block.get("weight");
    if (!weight.isObject()) return 0;
    const std::optional<double> share =
        numbers::tryParseDouble(json::textOf(weight.asObject(), "num"));
    // The number reader also accepts "NaN" and "Infinity", which would spoil a total; they count
    // as 0. Negative shares pass through.
    return share && std::isfinite(*share) ? *share : 0;
}

// Shares 1, 2, 3 give 16.67, 33.33 and 50, rounded down to 16, 33 and 50; the missing 1 goes to
// the first, giving 17, 33, 50.
std::vector<int> wholePercentages(const std::vector<double>& shares) {
    const double total = std::accumulate(shares.begin(), shares.end(), 0.0);
    std::vector<int> out;
    std::vector<double> rest;
    for (const double share : shares) {
        const double exact = share / total * 100;
        out.push_back(static_cast<int>(std::floor(exact)));
        rest.push_back(exact - std::floor(exact));
    }
    int missing = 100 - std::accumulate(out.begin(), out.end(), 0);
    std::vector<std::size_t> order(shares.size());
    std::iota(order.begin(), order.end(), 0);
    // Stability settles ties: shares 1, 1, 1 become 34, 33, 33.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rest[a] > rest[b]; });
    // An empty input leaves 100 missing with nobody to receive it, so the emptiness test also
    // prevents a modulo by zero.
    for (std::size_t i = 0; missing > 0 && !order.empty(); ++i, --missing)
        ++out[order[i % order.size()]];
    return out;
}

} // namespace kestrow
