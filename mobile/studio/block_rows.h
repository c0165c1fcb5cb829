#pragma once

// The studio's block list as rows: the visible tree flattened (hidden pass-through blocks and
// the contents of folded blocks left out), the rows that grow in and shrink away around a fold,
// the pinned ancestors of the top row, and the drop rules of drag reordering. Qt-free; the row
// model and the page bind to it.

#include "json.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kestrow {

struct TreeRow;
using RowPtr = std::shared_ptr<const TreeRow>;

struct TreeRow {
    json::Object node;       // the block shown
    json::Object parent;     // whose "children" hold node (a hidden weight block when skipped)
    int depth = 0;           // 0 for the root's children
    json::Object slot;       // the child of slotParent that leads to node
    json::Object slotParent; // the container in whose "children" slot stands
    bool leaving = false;
    bool entering = false;
    std::vector<RowPtr> ancestors; // rows of the blocks around this one, outermost first
    bool isBranch = false;         // a branch of an If block, drawn as a heading
    bool inactive = false;         // in a branch not taken on the cursor's day
};

// What decides which blocks get rows.
struct RowRules {
    bool showAllBlocks = false;
    // Wrappers made by wrapping in this run: shown even when they do nothing.
    std::function<bool(const json::Object&)> keepVisible;
    // Set while flow inspection is in force: the result's show-analysis map and the cursor day.
    const json::Object* showAnalysis = nullptr;
    int day = 0;

    bool shown(const json::Object& block) const;
};

// The rows of the tree in display order, each block before its contents. The root gets no row,
// and its fold mark is ignored: a folded root would hide every block with no way to unfold it.
std::vector<RowPtr> _flatten(const json::Object& tree, const RowRules& rules);

// For each row, whether it lies in an If branch not taken on the rules' day (none without flow
// inspection): the same fading as _flatten gives, found from the rows alone, so a move of the day
// cursor walks no tree.
std::vector<bool> inactiveRows(const std::vector<RowPtr>& rows, const RowRules& rules);

// The fold animation: after a fold, the rows that went away stay a while (marked leaving, after
// the nearest earlier row that stayed) and the new ones are marked entering.
class FoldRows {
public:
    // The rows of a new build. `armed`: a fold, unfold or wrap happened since the last build;
    // the caller then starts the timer after which the marks go (settle).
    void take(const std::vector<RowPtr>& rows, bool armed);
    // The fold timer fired.
    void settle();
    std::vector<RowPtr> displayed(const std::vector<RowPtr>& rows) const;

private:
    std::vector<RowPtr> previous_;
    std::vector<std::pair<const void*, RowPtr>> leaving_; // anchor node (or null) and row
    std::unordered_set<const void*> entering_;
};

// One entry of the pin strip.
struct Pin {
    int depth = 0;
    std::string label;
    RowPtr row;
};
// The pins for the ancestors of the top row: weight blocks skipped, a branch joined to its If
// as "… · Then" or "… · Otherwise", at most the innermost three.
std::vector<Pin> pinsFor(const std::vector<RowPtr>& ancestors,
                         const std::function<std::string(const json::Object&)>& titleOf);

// Blocks under the node that would have rows if nothing were folded.
int _descendantCount(const json::Object& node, const RowRules& rules);

// "THEN", "OTHERWISE", "IF …" or "ELSE IF …" for a branch row.
std::string branchLabel(const TreeRow& row);
// The weight a specified-weight container gives the row's slot ("30%", "?%"), or none.
std::optional<std::string> weightText(const TreeRow& row);
// The scroll estimate of a row not built yet, in logical pixels.
int estimatedHeight(const TreeRow& row);

// A drop of row `from` before row `to` of the displayed rows.
struct ReorderPlan {
    enum class Kind { Nothing, Refused, Move } kind = Kind::Nothing;
    json::Array siblings; // the container's "children"
    json::Value block;    // the slot that moves
    std::size_t oldIndex = 0;
    std::size_t newIndex = 0;
    std::string message; // for a move: "Moved Top 2 by … up 3 places"
};
inline constexpr const char* kMoveRefused =
    "Blocks move within their own group. To move one elsewhere, Cut it and Paste it there.";
ReorderPlan planReorder(const std::vector<RowPtr>& rows, int from, int to,
                        const std::function<std::string(const json::Object&)>& titleOf);

// Moves `block` out of `siblings` and back in at `index`, kept within the list.
void moveWithin(json::Array& siblings, const json::Value& block, std::size_t index);

} // namespace kestrow
