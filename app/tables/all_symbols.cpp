/*
 * Turns a flat list of alternating tickers and names into rows, with a hash index from ticker to
 * row position. The document's shape is checked before the rows are built, and lookups go through
 * the index.
 */
#include "tables/all_symbols.h"

#include "tables/embedded_resources.h"
#include "errors.h"
#include "json.h"

namespace kestrow {

namespace {

// The compiled-in document is a JSON array of texts, ticker and name alternating.
std::vector<std::string> directoryTexts(std::string_view document) {
    const json::Value parsed = json::parse(document);
    if (!parsed.isArray()) throw FormatError("The ticker directory is not a list of texts");
    std::vector<std::string> texts;
    texts.reserve(parsed.asArray().size());
    for (const json::Value& item : parsed.asArray()) {
        if (!item.isString())
            throw FormatError("The ticker directory is not a list of texts", json::textOf(item));
        texts.push_back(item.asString());
    }
    return texts;
}

} // namespace

SymbolDirectory::SymbolDirectory(const std::vector<std::string>& texts) {
    entries_.reserve(texts.size() / 2);
    index_.reserve(texts.size() / 2);
    // i points at the name, so a ticker without one ends the loop: A, Alpha, B gives one row.
    for (std::size_t i = 1; i < texts.size(); i += 2) {
        const std::string& ticker = texts[i - 1];
        // The index stores the position the row is about to take, so the size must be read before
        // the push. A second A finds 0 and renames row 0.
        const auto [found, inserted] = index_.try_emplace(ticker, entries_.size());
        if (inserted)
            entries_.push_back({ticker, texts[i]});
        else
            entries_[found->second].name = texts[i];
    }
}

bool SymbolDirectory::containsKey(std::string_view ticker) const {
    return index_.find(ticker) != index_.end();
}

std::optional<std::string_view> SymbolDirectory::nameFor(std::string_view ticker) const {
    const auto found = index_.find(ticker);
    if (found == index_.end()) return std::nullopt;
    // The view points into entries_ and lives no longer than the directory.
    return entries_[found->second].name;
}

std::unordered_set<std::string> SymbolDirectory::keySet() const {
    std::unordered_set<std::string> keys;
    keys.reserve(entries_.size());
    for (const SymbolEntry& entry : entries_)
        keys.insert(entry.ticker);
    return keys;
}

const SymbolDirectory& All_symbols() {
    static const SymbolDirectory directory(directoryTexts(embedded::allSymbolsDocument()));
    return directory;
}

} // namespace kestrow
