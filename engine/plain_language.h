#pragma once

// A strategy tree read as one English sentence whose value pieces can be edited in place.

#include "json.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kestrow {

// What a piece of the sentence shows and so how typing into it is read.
enum class PartKind {
    text,    // fixed wording
    tickers, // the tickers of a set of asset children
    ticker,  // one ticker value
    number,  // a whole number: days, a count to hold, or a weight
    value,   // a threshold
};

// One piece of a sentence. It holds its node by identity, so an edit through it changes the
// described tree itself.
class Part {
public:
    explicit Part(std::string text, PartKind kind = PartKind::text,
                  std::optional<json::Object> node = std::nullopt,
                  std::optional<std::string> key = std::nullopt,
                  std::optional<std::string> label = std::nullopt);

    const std::string& text() const { return text_; }
    PartKind kind() const { return kind_; }
    // Absent for text parts.
    const std::optional<json::Object>& node() const { return node_; }
    // The node key the part edits; absent for text and tickers parts.
    const std::optional<std::string>& key() const { return key_; }
    // The editor field's label; absent for text parts.
    const std::optional<std::string>& label() const { return label_; }

    // The text of a text part; any other part in square brackets.
    std::string toString() const;

private:
    std::string text_;
    PartKind kind_;
    std::optional<json::Object> node_;
    std::optional<std::string> key_;
    std::optional<std::string> label_;
};

// The sentence for the tree; the tree is not changed and the parts refer to its nodes.
std::vector<Part> describeStrategy(const json::Object& tree);

// The sentence as one text, value pieces in square brackets.
std::string describeStrategyText(const json::Object& tree);

// Writes the typed text into the part's node. Returns nullopt when written, otherwise the message
// for the user, and then nothing has changed. `known` holds the upper-case tickers of the ticker
// directory. A changed asset ticker loses its "name", and new assets have none: the caller names
// them from the directory.
std::optional<std::string> applyEdit(const Part& part, std::string_view typed,
                                     const std::unordered_set<std::string>& known);

} // namespace kestrow
