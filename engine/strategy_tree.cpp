/*
 * Walks strategy trees to list their nodes and tickers, and strips weighting blocks that merely
 * wrap one node. Array and Object values act as handles on shared data, so writing through a local
 * copy changes the tree itself. removePassThroughs goes down from the top, swaps a removable block
 * for its child at once and logs the swap, so the record it returns is already applied. On that
 * record revert() comes first, and apply() serves to redo after it.
 */
#include "strategy_tree.h"

#include "numbers.h"
#include "text.h"

#include <algorithm>
#include <cmath>

namespace kestrow {

namespace {

// The node's "children" list; nullopt when missing or null; TypeError for anything else.
std::optional<Array> childList(const Object& node) {
    const Value* c = node.find("children");
    if (!c || c->isNull()) return std::nullopt;
    if (!c->isArray()) throw TypeError("a block's \"children\" is not a list");
    return c->asArray();
}

// Upper-casing comes before the search, so "abc" and "ABC" make one entry. A null and an empty
// text are refused alike.
void addSymbol(std::vector<std::string>& result, const Value& v) {
    const std::string text = v.isNull() ? std::string() : json::textOf(v);
    if (text.empty()) throw ArgumentError(kNoTickerMessage);
    std::string upper = text::upperAscii(text);
    if (std::find(result.begin(), result.end(), upper) == result.end())
        result.push_back(std::move(upper));
}

// The weight may be stored as a number or as text, so 100, 100.0 and "100" all pass. Text that
// does not parse gives false, not an error.
bool numIsHundred(const Value& num) {
    if (num.isNumber()) return num.asDouble() == 100.0;
    if (!num.isString()) return false;
    const auto v = numbers::tryParsePlainDouble(num.asString());
    return v && *v == 100.0;
}

} // namespace

std::vector<Object> iterNodes(const Object& node) {
    std::vector<Object> queue{node};
    // The queue is both worklist and result. It is walked by index because push_back may move the
    // elements, which would leave an iterator dangling.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const auto list = childList(queue[i]);
        if (!list) continue;
        for (const Value& child : *list) {
            if (!child.isObject()) throw TypeError("a block's child is not a JSON object");
            queue.push_back(child.asObject());
        }
    }
    return queue;
}

Object ChildrenView::operator[](std::size_t i) const {
    if (!list_ || i >= list_->size()) throw std::out_of_range("child index out of range");
    const Value& child = list_->at(i);
    if (!child.isObject()) throw TypeError("a block's child is not a JSON object");
    return child.asObject();
}

ChildrenView children(const Object& node) { return ChildrenView(childList(node)); }

std::vector<Object> tree_nodes(const Object& node) {
    std::vector<Object> nodes{node};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // Tolerance covers the elements alone: a "children" that is neither null nor a list still
        // throws here.
        const auto list = childList(nodes[i]);
        if (!list) continue;
        for (const Value& child : *list)
            if (child.isObject()) nodes.push_back(child.asObject());
    }
    return nodes;
}

std::vector<std::string> findSymbols(const Object& node) {
    std::vector<std::string> result;
    for (const Object& n : iterNodes(node)) {
        if (const Value* ticker = n.find("ticker")) {
            // A ticker may hold several symbols as JSON list text: ["abc","xyz"] adds ABC and XYZ.
            if (ticker->isString() && ticker->asString().starts_with("[")) {
                const Value list = json::parse(ticker->asString());
                for (const Value& item : list.asArray()) addSymbol(result, item);
            } else {
                addSymbol(result, *ticker);
            }
        }
        if (const Value* lhs = n.find("lhs-val")) addSymbol(result, *lhs);
        // With a fixed value "rhs-val" is a threshold such as "30", which must not be listed as a
        // ticker.
        if (const Value* rhs = n.find("rhs-val"); rhs && !n.get("rhs-fixed-value?").isTrue())
            addSymbol(result, *rhs);
    }
    return result;
}

bool isPassThrough(const Object& node) {
    const Value step = node.get("step");
    if (!step.isString()) return false;
    const std::string& s = step.asString();
    if (s != "wt-cash-equal" && s != "wt-cash-specified" && s != "wt-inverse-vol") return false;
    const Value kids = node.get("children");
    if (!kids.isArray() || kids.asArray().size() != 1) return false;
    const Value& only = kids.asArray()[0];
    if (!only.isObject()) return false;
    // Equal and inverse-volatility blocks give a lone child everything, whatever weight it
    // carries. Under specified weights the number decides: 100 passes, 60 keeps the block.
    if (s != "wt-cash-specified") return true;
    const Value weight = only.asObject().get("weight");
    return weight.isObject() && numIsHundred(weight.asObject().get("num"));
}

void PassThroughCleanup::_Unwrap::apply() const {
    Array list = siblings;
    list[position] = onlyChild;
    // The wrapper's weight is its share among the siblings, so the child that takes the slot takes
    // that too. A wrapper weighted 40 around a child weighted 100 leaves the child at 40.
    if (const Value* w = wrapper.find("weight")) Object(onlyChild).set("weight", *w);
    const auto grandChildren = onlyChild.get("children");
    if (wrapper.get("collapsed?").isTrue() && grandChildren.isArray() &&
        !grandChildren.asArray().empty())
        Object(onlyChild).set("collapsed?", true);
}

void PassThroughCleanup::_Unwrap::revert() const {
    Array list = siblings;
    list[position] = wrapper;
    Object child = onlyChild;
    // apply() may have overwritten or added these keys, so each gets its recorded value back or is
    // removed.
    if (childHadWeight)
        child.set("weight", childWeight);
    else
        child.remove("weight");
    if (childCollapsed)
        child.set("collapsed?", *childCollapsed);
    else
        child.remove("collapsed?");
}

void PassThroughCleanup::apply() const {
    for (const auto& u : unwraps) u.apply();
}

void PassThroughCleanup::revert() const {
    // Nested wrappers share one slot. If A gave way to B and then B to C, C must turn back into B
    // before B turns back into A.
    for (auto it = unwraps.rbegin(); it != unwraps.rend(); ++it) it->revert();
}

namespace {

void visit(const Object& node, const KeepPredicate& keep, PassThroughCleanup& record) {
    const Value kids = node.get("children");
    if (!kids.isArray()) return;
    Array list = kids.asArray();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].isObject()) continue;
        Object c = list[i].asObject();
        // The child moved up may itself be a pass-through block, so the same slot is tested until
        // it settles.
        while (isPassThrough(c)) {
            if (keep && keep(c)) break;
            const Object only = c.get("children").asArray()[0].asObject();
            const Value* weight = only.find("weight");
            const Value* collapsed = only.find("collapsed?");
            // The record must be filled before apply(), which overwrites the child's weight and
            // may set its collapsed flag.
            PassThroughCleanup::_Unwrap u{
                list,
                i,
                c,
                only,
                weight != nullptr,
                weight ? *weight : Value(),
                collapsed && !collapsed->isNull() ? std::optional<Value>(*collapsed)
                                                  : std::nullopt};
            u.apply();
            record.unwraps.push_back(std::move(u));
            c = list[i].asObject();
        }
        // Runs for a kept block as well, so removal goes on beneath it.
        visit(c, keep, record);
    }
}

} // namespace

PassThroughCleanup removePassThroughs(const Object& top, const KeepPredicate& keep) {
    PassThroughCleanup record;
    visit(top, keep, record);
    return record;
}

int countPassThroughs(const Object& top, const KeepPredicate& keep) {
    int count = 0;
    // An empty predicate protects nothing and must not be called. The strict walk throws on
    // malformed children, which removePassThroughs skips.
    for (const Object& n : iterNodes(top))
        if (isPassThrough(n) && !(keep && keep(n))) ++count;
    return count;
}

} // namespace kestrow
