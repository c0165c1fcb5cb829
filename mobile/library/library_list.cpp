/*
 * Filters and orders the strategy registry for the library page, and words the line above the
 * list. isSearching decides the mode in both libraryEntries and librarySummary, so list and line
 * agree on whether a query counts. Filtering goes through _matches, which splits the query into
 * words and tests them against the text and tickers of one tree.
 */
#include "library_list.h"

#include "store/strategy_files.h"
#include "strategy_tree.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace kestrow {

namespace {

// A null value gives empty text, so it can't be matched or sorted as if it were a name.
QString textField(const json::Object& tree, std::string_view key) {
    const json::Value value = tree.get(key);
    return value.isNull() ? QString() : QString::fromStdString(json::textOf(value));
}

QStringList queryWords(const QString& query) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return query.toLower().split(blanks, Qt::SkipEmptyParts);
}

} // namespace

bool isSearching(const QString& query) {
    return !query.trimmed().isEmpty();
}

bool _matches(const json::Object& tree, const QString& query) {
    const QStringList words = queryWords(query);
    if (words.isEmpty()) return true;
    // The blank between the two fields keeps a word from matching across the end of the name and
    // the start of the description.
    const QString text =
        (textField(tree, "name") + QLatin1Char(' ') + textField(tree, "description")).toLower();
    QStringList tickers;
    for (const json::Object& node : tree_nodes(tree)) {
        if (const json::Value* ticker = node.find("ticker"))
            tickers << QString::fromStdString(json::textOf(*ticker)).toLower();
    }
    // Words may be met in different places: "tech qq" matches a tree named "Tech Momentum" that
    // holds QQQ. Tickers count only from their start, so "qqq" does not find TQQQ by its ticker.
    return std::all_of(words.begin(), words.end(), [&](const QString& word) {
        return text.contains(word) ||
               std::any_of(tickers.begin(), tickers.end(),
                           [&](const QString& ticker) { return ticker.startsWith(word); });
    });
}

std::vector<LibraryEntry> libraryEntries(const json::Object& registry, const QString& query) {
    const bool searching = isSearching(query);
    std::vector<LibraryEntry> entries;
    for (const auto& [key, value] : registry) {
        if (!value.isObject()) continue;
        const QString path = QString::fromStdString(key);
        const bool own = isMyStrategy(path);
        // Skipped before the tree is searched; without a search only own strategies remain, and
        // the blank query lets them all through _matches.
        if (!searching && !own) continue;
        const json::Object tree = value.asObject();
        if (_matches(tree, query)) entries.push_back({path, tree, own});
    }
    std::vector<std::pair<QString, LibraryEntry>> named;
    // The lower-cased name is worked out once per entry, not in each comparison. std::move is only
    // a cast here, so the name is read before the pair takes the entry's contents.
    for (LibraryEntry& entry : entries)
        named.emplace_back(textField(entry.tree, "name").toLower(), std::move(entry));
    // Own entries lead only while searching. Equal names keep the registry's order, since the sort
    // is stable.
    std::stable_sort(named.begin(), named.end(), [searching](const auto& a, const auto& b) {
        if (searching && a.second.own != b.second.own) return a.second.own;
        return a.first < b.first;
    });
    entries.clear();
    for (auto& [name, entry] : named) entries.push_back(std::move(entry));
    return entries;
}

// Counts over the whole registry, whatever the query.
int ownCount(const json::Object& registry) {
    return static_cast<int>(std::count_if(registry.begin(), registry.end(), [](const auto& entry) {
        return isMyStrategy(QString::fromStdString(entry.first));
    }));
}

// results is used only while searching and own only otherwise, so the caller can pass both each
// time.
QString librarySummary(const QString& query, int results, int own) {
    const auto strategies = [](int n) {
        return QString::number(n) + (n == 1 ? QStringLiteral(" strategy") : QStringLiteral(" strategies"));
    };
    if (isSearching(query)) {
        if (results == 0)
            return QStringLiteral("No strategies match \u201C") + query.trimmed() +
                   QStringLiteral("\u201D");
        return strategies(results) + QStringLiteral(" in My strategies and Samples");
    }
    if (own == 0) return QStringLiteral("Strategies you save show up here.");
    return strategies(own);
}

} // namespace kestrow
