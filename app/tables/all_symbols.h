#pragma once

// The ticker directory: the built-in, read-only table from ticker text to display name that
// decides which tickers the system knows. A ticker is known exactly when its upper-case form is
// a key; callers upper-case (and, where they say so, trim) typed text before they ask, since
// every operation here matches texts exactly and case-sensitively.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestrow {

struct SymbolEntry {
    std::string ticker;
    std::string name;
};

class SymbolDirectory {
public:
    // Rows from texts that alternate ticker and name, ticker first. A repeated ticker keeps the
    // place of its first row and takes the name of its last; a lone ticker at the very end has
    // no name and is left out. Nothing is trimmed, case-folded or checked.
    explicit SymbolDirectory(const std::vector<std::string>& texts);

    bool containsKey(std::string_view ticker) const;
    // The display name, unchanged; nothing when the text is not a key.
    std::optional<std::string_view> nameFor(std::string_view ticker) const;
    // A fresh set of every key, for the checks that take the known tickers as a set.
    std::unordered_set<std::string> keySet() const;
    // Every row in table order; callers may stop the walk wherever they like.
    const std::vector<SymbolEntry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };

    std::vector<SymbolEntry> entries_;
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> index_;
};

// The directory built from the rows compiled into the application, made at the first call and
// shared, unchanged, for the rest of the process.
const SymbolDirectory& All_symbols();

} // namespace kestrow
