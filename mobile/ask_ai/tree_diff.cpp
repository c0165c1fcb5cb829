/*
 * Turns both trees into flat lists of text lines and aligns the lists line by line. A depth-first
 * walk makes one line per block, with the wording taken from the shared block looks. A table of
 * common-subsequence lengths is then filled from the ends of both lists and read from their starts
 * to produce the rows. Since only texts are compared, a property that appears in no line's text
 * makes no difference row.
 */
#include "tree_diff.h"

#include "common/block_look.h"

#include <cstddef>

namespace kestrow {

namespace {

std::string lineText(const json::Object& node) {
    const std::string step = json::textOf(node, "step");
    if (step == "if-child") {
        const json::Value* otherwise = node.find("is-else-condition?");
        if (otherwise && otherwise->isTrue()) return "Otherwise";
        return "If " + describeCondition(node);
    }
    // Handled here because the shared look titles an if block with its first branch's condition,
    // which the branch's own line already gives.
    if (step == "if") return "If/Else";
    // Colours play no part in a line.
    return _blockLook(node, [](const std::string&) { return 0u; }).title;
}

std::string weightText(const json::Object& node) {
    const json::Value* weight = node.find("weight");
    if (!weight || !weight->isObject()) return "?";
    const json::Value* num = weight->asObject().find("num");
    return num ? json::textOf(*num) : "?";
}

void walk(const json::Object& parent, int depth, std::vector<TreeLine>& out) {
    const json::Value* list = parent.find("children");
    if (!list || !list->isArray()) return;
    // The weight is stored on the child, but counts only under this kind of parent. It becomes
    // part of the compared text, so a change from 60 to 40 gives an added and a removed line.
    const bool specified = json::textOf(parent, "step") == "wt-cash-specified";
    for (const json::Value& entry : list->asArray()) {
        if (!entry.isObject()) continue;
        const json::Object child = entry.asObject();
        std::string text = lineText(child);
        if (specified) text += " · " + weightText(child) + "%";
        out.push_back({depth, std::move(text)});
        walk(child, depth + 1, out);
    }
}

} // namespace

std::vector<TreeLine> _lines(const json::Object& tree) {
    std::vector<TreeLine> lines;
    walk(tree, 0, lines);
    return lines;
}

std::vector<DiffRow> treeDiff(const json::Object& oldTree, const json::Object& newTree) {
    const std::vector<TreeLine> o = _lines(oldTree);
    const std::vector<TreeLine> w = _lines(newTree);
    const std::size_t n = o.size();
    const std::size_t m = w.size();
    // L[i][j]: length of the longest common subsequence of o[i..] and w[j..].
    std::vector<std::vector<int>> L(n + 1, std::vector<int>(m + 1, 0));
    // Backwards, because each cell needs the row below and the column to its right. The extra row
    // and column of zeros stand for an exhausted list.
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            L[i][j] = o[i].text == w[j].text ? L[i + 1][j + 1] + 1
                                             : std::max(L[i + 1][j], L[i][j + 1]);
        }
    }
    std::vector<DiffRow> rows;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n || j < m) {
        // Old A, B against new A, C: A is kept, then both neighbours are 0 and the tie goes to
        // added, so C comes before B. Testing i == n first keeps the read of L[i + 1] inside the
        // table.
        if (i < n && j < m && o[i].text == w[j].text) {
            rows.push_back({w[j].depth, w[j].text, DiffKind::kept});
            ++i;
            ++j;
        } else if (j < m && (i == n || L[i][j + 1] >= L[i + 1][j])) {
            rows.push_back({w[j].depth, w[j].text, DiffKind::added});
            ++j;
        } else {
            rows.push_back({o[i].depth, o[i].text, DiffKind::removed});
            ++i;
        }
    }
    return rows;
}

} // namespace kestrow
