#pragma once

// How every block of a strategy is shown wherever it appears: its card colours, badge glyph,
// title and subtitle, and the one-line sentence of an If branch's condition. Pure functions of
// a node; the only outside reads are the ticker colour (given by the caller) and the ticker
// directory for an asset's display name.

#include "json.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrow {

struct BlockLook {
    std::uint32_t background = 0; // ARGB
    std::uint32_t border = 0;
    std::uint32_t accent = 0;
    std::string glyph;
    std::string title;
    std::string subtitle;
    friend bool operator==(const BlockLook&, const BlockLook&) = default;
};

// ARGB colour of a lower-cased ticker.
using TickerColour = std::function<std::uint32_t(const std::string& lowerTicker)>;

// "SPY 20-day cumulative return > 0%", "SPY 5-day … > QQQ 5-day …", or "Otherwise" for an else
// branch. A branch compares with a fixed value only when "rhs-fixed-value?" is true, as the
// back-test reads it, so the sentence says what is actually tested.
std::string describeCondition(const json::Object& branch);

BlockLook _blockLook(const json::Object& node, const TickerColour& colourOf);

// A node's children that are objects; a missing or malformed list gives none, as shown.
std::vector<json::Object> objectChildren(const json::Object& node);

} // namespace kestrow
