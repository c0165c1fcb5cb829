/*
 * Builds the colours, glyph and texts of a block from the value of its "step" and the few fields
 * that kind uses. Small helpers read the fields and put "?" or "…" where one is missing, so a
 * half-filled block still gets a readable look. The condition sentence serves both the if block's
 * title here and callers that describe a single branch.
 */
#include "block_look.h"

#include "tables/all_symbols.h"
#include "tables/func_list.h"
#include "theme/theme_tokens.h"
#include "text.h"

namespace kestrow {
namespace {

using json::Object;
using json::Value;

using theme::BlockColours;

BlockLook lookOf(const BlockColours& colours, std::string glyph, std::string title,
                 std::string subtitle) {
    // Filled by position, so the order must follow the fields of BlockLook; the three colours
    // share a type and a swap would still compile.
    return {colours.background, colours.border, colours.accent, std::move(glyph),
            std::move(title), std::move(subtitle)};
}

std::string counted(std::size_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The fallback covers a missing key and an explicit null, but not an empty string, which is
// returned as it is.
std::string textOr(const Object& node, std::string_view key, const std::string& fallback) {
    const Value* value = node.find(key);
    return value && !value->isNull() ? json::textOf(*value) : fallback;
}

std::string weightText(const Object& child) {
    const Value weight = child.get("weight");
    if (!weight.isObject() || !weight.asObject().contains("num")) return "?%";
    return json::textOf(weight.asObject().get("num")) + "%";
}

// Bytes of the form 10xxxxxx continue a UTF-8 character. For "é", stored as C3 A9, the loop takes
// the second byte too and the result is both bytes, not a broken half.
std::string firstCharacter(const std::string& text) {
    if (text.empty()) return "?";
    // Keep a whole UTF-8 sequence: a ticker text is ASCII as a rule, but need not be.
    std::size_t length = 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        ++length;
    return text.substr(0, length);
}

BlockLook assetLook(const Object& node, const TickerColour& colourOf) {
    const std::string ticker = textOr(node, "ticker", "?");
    std::string subtitle;
    // The node's own name wins, even an empty one; the ticker directory is asked only when the
    // name is missing or null. With neither, the subtitle stays empty.
    if (const Value* name = node.find("name"); name && !name->isNull()) {
        subtitle = json::textOf(*name);
    } else if (const auto listed = All_symbols().nameFor(ticker)) {
        subtitle = std::string(*listed);
    }
    BlockColours colours = theme::assetBlock;
    // Calling an empty std::function would throw, so without a colour source the theme's accent
    // stays. The ticker is lower-cased for the lookup only; the title keeps its spelling.
    if (colourOf) colours.accent = colourOf(text::lowerAscii(ticker));
    return lookOf(colours, firstCharacter(ticker), ticker, subtitle);
}

// Anything but "bottom" reads as Top, including a missing choice. With "bottom" and 3 the title
// starts "Bottom 3 by ", followed by the measure, or by "…" while none is chosen.
std::string filterTitle(const Object& node) {
    std::string title = node.get("select-fn") == Value("bottom") ? "Bottom" : "Top";
    title += " " + textOr(node, "select-n", "?") + " by ";
    const Value sortBy = node.get("sort-by-fn");
    title += sortBy.isNull() || json::textOf(sortBy).empty()
                 ? std::string("…")
                 : _measureText(sortBy, node.get("sort-by-window-days"));
    return title;
}

} // namespace

// An else branch returns before its other fields are read, so a leftover condition on it never
// shows. Otherwise the left side and comparator are built first, and the right side is either a
// fixed value or a second ticker with its own measure.
std::string describeCondition(const Object& branch) {
    if (branch.get("is-else-condition?").isTrue()) return "Otherwise";
    const std::string left = branch.contains("lhs-val") && !branch.get("lhs-val").isNull()
                                 ? text::upperAscii(json::textOf(branch, "lhs-val"))
                                 : std::string("…");
    std::string op = "?";
    if (const Value comparator = branch.get("comparator"); !comparator.isNull()) {
        const std::string c = json::textOf(comparator);
        // An unknown comparator is shown as its raw text; only a missing or null one becomes "?".
        op = c == "gt" ? ">" : c == "gte" ? "≥" : c == "lt" ? "<" : c == "lte" ? "≤" : c;
    }
    const std::string lhs =
        left + " " + _measureText(branch.get("lhs-fn"), branch.get("lhs-window-days")) + " " + op +
        " ";
    if (branch.get("rhs-fixed-value?").isTrue()) {
        std::string unit;
        // The unit belongs to the left measure, since the fixed number is compared with that
        // measure's value. A function without an entry or a suffix leaves the number bare.
        if (const Value fn = branch.get("lhs-fn"); !fn.isNull())
            if (const FuncEntry* entry = funcEntry(json::textOf(fn)); entry && entry->suffix)
                unit = *entry->suffix;
        return lhs + textOr(branch, "rhs-val", "…") + unit;
    }
    const std::string right = branch.contains("rhs-val") && !branch.get("rhs-val").isNull()
                                  ? text::upperAscii(json::textOf(branch, "rhs-val"))
                                  : std::string("…");
    return lhs + right + " " + _measureText(branch.get("rhs-fn"), branch.get("rhs-window-days"));
}

std::vector<Object> objectChildren(const Object& node) {
    std::vector<Object> out;
    const Value list = node.get("children");
    if (!list.isArray()) return out;
    for (const Value& child : list.asArray())
        if (child.isObject()) out.push_back(child.asObject());
    return out;
}

// The order of the tests does not matter, as each matches a different step. Counts and weights
// cover only children that are objects, so a malformed entry is not counted.
BlockLook _blockLook(const Object& node, const TickerColour& colourOf) {
    const std::string step = json::textOf(node, "step");
    const std::vector<Object> kids = objectChildren(node);
    const std::size_t n = kids.size();
    if (step == "asset") return assetLook(node, colourOf);
    if (step == "wt-cash-equal")
        return lookOf(theme::weightBlock, "=", "Weight equally",
                counted(n, "block", "blocks"));
    if (step == "wt-cash-specified") {
        std::string subtitle;
        // Weights of 60 and 40 give "60% / 40%". Each child adds at least its percent sign, so an
        // empty subtitle here means the first child and needs no separator.
        for (const Object& child : kids)
            subtitle += (subtitle.empty() ? "" : " / ") + weightText(child);
        return lookOf(theme::weightBlock, "%", "Weight specified",
                n == 0 ? std::string("No blocks yet") : subtitle);
    }
    if (step == "wt-inverse-vol")
        return lookOf(theme::weightBlock, "σ", "Inverse volatility",
                "Calmer blocks get more · " + textOr(node, "window-days", "?") + " days");
    if (step == "group") {
        // Trimmed first, so a name of nothing but spaces also falls back to "Group".
        const std::string name(text::trim(textOr(node, "name", "")));
        return lookOf(theme::groupBlock, "[ ]", name.empty() ? "Group" : name,
                counted(n, "block", "blocks"));
    }
    if (step == "filter")
        return lookOf(theme::filterBlock, "↕", filterTitle(node),
                "of " + counted(n, "asset", "assets"));
    // The title shows the first branch only. The check for no children must come before front(),
    // which is undefined on an empty vector.
    if (step == "if")
        return lookOf(theme::conditionBlock, "if",
                n == 0 ? std::string("If/Else") : "If " + describeCondition(kids.front()),
                "Tap to edit the condition");
    // A step not handled above shows its own text as title. A single "if-child" branch lands here
    // too, so callers wanting its sentence use describeCondition.
    return lookOf(theme::otherBlock, "?", json::textOf(node, "step"), "");
}

} // namespace kestrow
