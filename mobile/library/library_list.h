#pragma once

// What the Library page lists: the user's own strategies, or, while searching, every strategy
// whose name and description hold each word of the query or whose tickers begin with it.

#include "json.h"

#include <QString>

#include <vector>

namespace kestrow {

struct LibraryEntry {
    QString path;
    json::Object tree;
    bool own = false;
};

// A query of blanks only is no search.
bool isSearching(const QString& query);
// Every word of the query is in the name or the description, or begins one of the tickers.
bool _matches(const json::Object& tree, const QString& query);
// The registry's strategies to list, in display order: while searching own ones first, then
// by name.
std::vector<LibraryEntry> libraryEntries(const json::Object& registry, const QString& query);
int ownCount(const json::Object& registry);
// The line above the list.
QString librarySummary(const QString& query, int results, int own);

} // namespace kestrow
