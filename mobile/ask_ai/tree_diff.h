#pragma once

// How a proposed strategy differs from the open one: both trees flattened into indented
// one-line descriptions of their blocks, compared with a longest-common-subsequence line diff.
// A new strategy is compared with an empty tree, so every line is added.

#include "json.h"

#include <string>
#include <vector>

namespace kestrow {

// One block of a tree: depth 0 for the root's own children.
struct TreeLine {
    int depth = 0;
    std::string text;
    friend bool operator==(const TreeLine&, const TreeLine&) = default;
};

enum class DiffKind { removed = -1, kept = 0, added = 1 };

struct DiffRow {
    int depth = 0;
    std::string text;
    DiffKind kind = DiffKind::kept;
    friend bool operator==(const DiffRow&, const DiffRow&) = default;
};

// Depth first, each block before its contents; the root gives no line. Only the texts of lines
// are compared, so a block that moved to another level with the same text is kept.
std::vector<TreeLine> _lines(const json::Object& tree);

// Kept rows carry the new tree's depth; a changed line shows as its new form directly followed
// by its old form. Neither tree is changed.
std::vector<DiffRow> treeDiff(const json::Object& oldTree, const json::Object& newTree);

} // namespace kestrow
