#pragma once

// Tembla, the strategy language the AI assistant writes and reads.
//
// A text is read by a hand-written recursive-descent reader over a fixed table of calls; each call
// is turned into its block as soon as its ")" is read. Nothing in a text is ever executed.

#include "json.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrow::tembla {

// The nine indicator calls and the engine function key each stands for, in table order.
const std::vector<std::pair<std::string, std::string>>& indicatorTable();

// Engine function key to call name (the indicator table read backwards); empty when unknown.
std::string _temblaNameFor(std::string_view engineKey);

// The engine function keys of the indicator table.
const std::set<std::string>& supportedFns();

// Lists and calls nested deeper than this are refused, so that no text can exhaust the stack.
inline constexpr int kMaxNesting = 256;

// Reads one Tembla value, which must be a block (normally `Strategy([...])`), into a new strategy
// tree that shares nothing with any other.
//
// Every fault of the text is a FormatError whose message is meant to be shown to the assistant
// unchanged:
//   - reading faults: "Tembla line N: " followed by "unexpected end of text",
//     "unexpected \"c\"", "unknown name X", "bad number", "unterminated string",
//     "expected \"]\"", "expected \")\"" or "nesting deeper than 256 levels";
//   - call faults, without the line prefix: "Asset() is missing an argument",
//     "Group() expects a list", "If() needs a function on the left",
//     "unknown Tembla function X", "CurrentPrice() can only be compared inside If()";
//   - "Tembla must start with Strategy([...])" when the value is not a block;
//   - the number reader's "Invalid radix-10 number" for a whole number beyond 64 bits, and the
//     JSON reader's error for a "[..." parameter of an unlisted function that is not JSON.
// Two misuses of positional arguments are not format errors: a second argument of Weight() that
// is not a block (TypeError) and a third argument of Select() that is not a list (TypeError) or
// has fewer than four items (std::out_of_range).
json::Object convertToJson(std::string_view text);

// Prints a strategy tree as Tembla: no spaces, and a newline only after the condition, the THEN
// list and the closing brackets of each If.
//
// A node whose "step" has no Tembla form fails with the FormatError
// "cannot convert step X to Tembla". A malformed node fails with TypeError (a child of specified
// weights without a "weight" object, a list entry that is not a node) or std::out_of_range (an
// "if" with fewer than two branches); the window of a function outside the indicator table must
// be JSON (else the JSON reader's FormatError). A failure returns no text at all.
std::string convertToTembla(const json::Object& tree);

} // namespace kestrow::tembla
