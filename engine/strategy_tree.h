#pragma once

// Routines over strategy trees: node lists, ticker collection and pass-through blocks.
// Nodes are identified by object identity; every list returned here holds the tree's own nodes.

#include "json.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrow {

using json::Array;
using json::Object;
using json::Value;

// The node and all its descendants, breadth-first. A "children" that is not a list, or holds
// something other than an object, is a TypeError.
std::vector<Object> iterNodes(const Object& node);

// A live view of a node's "children": it follows later changes to the list and tests each
// element only when that element is read.
class ChildrenView {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Object;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Object;
        iterator(const ChildrenView* view, std::size_t i) : view_(view), i_(i) {}
        Object operator*() const { return (*view_)[i_]; }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const iterator& o) const { return i_ == o.i_; }

    private:
        const ChildrenView* view_;
        std::size_t i_;
    };

    explicit ChildrenView(std::optional<Array> list) : list_(std::move(list)) {}
    std::size_t size() const { return list_ ? list_->size() : 0; }
    bool empty() const { return size() == 0; }
    Object operator[](std::size_t i) const;
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, size()); }

private:
    std::optional<Array> list_;
};

// Missing or null "children" gives an empty view; any other non-list is a TypeError.
ChildrenView children(const Object& node);

// As iterNodes, but children that are not objects are skipped without a word.
std::vector<Object> tree_nodes(const Object& node);

// The distinct upper-case tickers the tree names, in first-seen order.
std::vector<std::string> findSymbols(const Object& node);

inline constexpr const char* kNoTickerMessage = "the strategy has a condition with no ticker selected";

// ---- pass-through blocks ----

// A weighting block holding exactly one node (under specified weights, with a weight of 100).
bool isPassThrough(const Object& node);

using KeepPredicate = std::function<bool(const Object&)>;

class PassThroughCleanup {
public:
    // One removal of one pass-through block; the "before" fields are read when it is made.
    struct _Unwrap {
        Array siblings;
        std::size_t position;
        Object wrapper;
        Object onlyChild;
        bool childHadWeight;
        Value childWeight;
        std::optional<Value> childCollapsed;

        void apply() const;
        void revert() const;
    };

    std::vector<_Unwrap> unwraps;

    void apply() const;  // redo: every removal again, in order
    void revert() const; // undo: every removal back, in reverse order
};

// Removes pass-through blocks below `top` in place (never `top` itself) and returns the applied
// record. A block for which `keep` is true stays, but blocks beneath it are still removed.
PassThroughCleanup removePassThroughs(const Object& top, const KeepPredicate& keep = {});

// The pass-through blocks of the tree, `top` included, that `keep` does not protect.
int countPassThroughs(const Object& top, const KeepPredicate& keep);

} // namespace kestrow
