#pragma once

// The pure edits of a strategy tree that the studio's steps are made of: blocks from the
// add-block sheet's templates, where a block stands in the tree, and the weights of wrapping.
// Qt-free, so the engine's tests and the fuzz targets reach them.

#include "json.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kestrow {

// The entries of the add-block sheet that add a block made from a fixed template.
enum class BlockTemplate {
    group,
    weightEqually,
    weightSpecified,
    inverseVolatility,
    simpleCondition,
    complexCondition,
    filter,
};

// A fresh node every call: two additions never share a map or a list.
json::Object blockFromTemplate(BlockTemplate kind);
json::Object _ifTemplate(bool complex);
// Whether the template's block opens the node editor once added.
bool opensEditor(BlockTemplate kind);

bool acceptsChildren(const json::Object& node);
// The node whose "children" hold that very node, breadth first; none for the root or a node
// outside the tree.
std::optional<json::Object> _parentOf(const json::Object& tree, const json::Object& node);

// Whether a block is a wrapper that is not shown in a row of its own.
using HiddenWrapper = std::function<bool(const json::Object&)>;
// The outermost hidden wrapper around a shown block (or the block itself) and the node that
// holds it.
std::pair<json::Object, json::Object> _slotOf(const json::Object& tree, json::Object node,
                                              json::Object parent, const HiddenWrapper& hidden);
// The block shown in the node's place: the node with its hidden wrappers looked through.
json::Object _shownBlock(const json::Object& node, const HiddenWrapper& hidden);

// A block's share under specified weights: its weight's "num" read from its text, else 0.
double shareOf(const json::Object& block);
// Whole percentages for blocks with these shares (total above 0) that add up to exactly 100:
// each share's exact percentage rounded down, the rest given one by one to the largest
// remainders, the earlier block first on a tie.
std::vector<int> wholePercentages(const std::vector<double>& shares);

} // namespace kestrow
