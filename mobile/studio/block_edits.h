#pragma once

// The studio's edits of the live tree, each one undo step through Undo: adding a block from a
// template or the block clipboard, deleting, cutting, clearing children, changing an asset's
// ticker, wrapping blocks under a new weighting block, sentence part edits and tidying up.
// Every step keeps the node objects it found, so earlier steps on the stack still point into
// the tree after it is undone.

#include "json.h"
#include "plain_language.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
// An asset named from the ticker directory; "name" is null for a ticker it lacks.
json::Object assetBlock(const std::string& ticker);
// Whether the template's block opens the node editor once added.
bool opensEditor(BlockTemplate kind);

bool acceptsChildren(const json::Object& node);
// The node whose "children" hold that very node, breadth first; none for the root or a node
// outside the tree.
std::optional<json::Object> _parentOf(const json::Object& tree, const json::Object& node);
// The outermost hidden pass-through wrapper around a shown block (or the block itself) and the
// node that holds it.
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
// A block's share under specified weights: its weight's "num" read from its text, else 0.
double shareOf(const json::Object& block);
// Whole percentages for blocks with these shares (total above 0) that add up to exactly 100:
// each share's exact percentage rounded down, the rest given one by one to the largest
// remainders, the earlier block first on a tie.
std::vector<int> wholePercentages(const std::vector<double>& shares);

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
