#pragma once

// The studio's edits of the live tree, each one undo step through Undo: adding a block from a
// template or the block clipboard, deleting, cutting, clearing children, changing an asset's
// ticker, wrapping blocks under a new weighting block, sentence part edits and tidying up.
// Every step keeps the node objects it found, so earlier steps on the stack still point into
// the tree after it is undone.

#include "json.h"
#include "plain_language.h"
#include "tree_edits.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrow {

// An asset named from the ticker directory; "name" is null for a ticker it lacks.
json::Object assetBlock(const std::string& ticker);

// The studio's own hidden wrappers (pass-throughs not made by wrapping, while "Show all blocks"
// is off) in the place of tree_edits.h's predicate.
std::pair<json::Object, json::Object> _slotOf(const json::Object& tree, json::Object node,
                                              json::Object parent);
// The block the studio shows in the node's place.
json::Object _shownBlock(const json::Object& node);

// Appends the node to the parent's children as one undo step and tells the tree's listeners.
void addChild(const json::Object& parent, const json::Object& node);
// One addChild per block on the clipboard, each a fresh copy; the number of blocks added.
int pasteInto(const json::Object& parent);
// Removes the node's slot (the whole If for a branch) as one undo step; when announced, the
// persistent "Block deleted" message with its "Undo".
void deleteNode(const json::Object& node, const json::Object& parent, bool announce = true);
// Empties the node's children as one undo step.
void clearChildren(const json::Object& node);
// Sets an asset's ticker and its name from the directory as one undo step.
void changeTicker(const json::Object& asset, const std::string& ticker);

// The blocks of a wrap: W takes the place of the first chosen block. `kind` is the step of W.
// Leads on to the node editor or to the "Add a block" message.
void _wrap(const json::Object& parent, const std::vector<json::Object>& chosen,
           const std::string& kind);

// Writes the typed text into the part's node as one undo step; the message of applyEdit when
// nothing was written.
std::optional<std::string> _editPart(const Part& part, std::string_view typed);

// Removes every pass-through block not made by wrapping, as one undo step, and says how many.
void tidyStrategy();

// Persistent messages whose action belongs to the step just recorded; each goes away once the
// history moves on, so that its action never reaches another step.
void showUndoMessage(const QString& text);
void showStepMessage(const QString& text, const QString& actionLabel, std::function<void()> action);

} // namespace kestrow
