/*
 * Ranks directory entries against typed text and turns them into rows for the search page.
 * setQuery runs tickerMatches on each new query and picks the line to show when there are no rows.
 * submit takes a separate route through submittedTicker, an exact lookup that does not depend on
 * the rows listed.
 */
#include "ticker_search.h"

#include "reports/error_boundary.h"
#include "text.h"

#include <algorithm>

namespace kestrow {

std::vector<TickerMatch> tickerMatches(std::string_view query, const SymbolDirectory& directory) {
    // Query, tickers and names are all upper-cased before comparing, so "spy" finds SPY; the
    // results keep the directory's own spelling.
    const std::string q = text::upperAscii(text::trim(query));
    if (q.empty()) return {};
    std::vector<TickerMatch> exact;
    std::vector<TickerMatch> prefix;
    std::vector<TickerMatch> byName;
    for (const SymbolEntry& entry : directory.entries()) {
        const std::string ticker = text::upperAscii(entry.ticker);
        // An entry lands in the first group it fits, so none is listed twice. A ticker that begins
        // with the query is not tested by name.
        if (ticker == q)
            exact.push_back({entry.ticker, entry.name});
        else if (ticker.starts_with(q))
            prefix.push_back({entry.ticker, entry.name});
        else if (text::upperAscii(entry.name).find(q) != std::string::npos)
            byName.push_back({entry.ticker, entry.name});
        // Later entries are never looked at, the exact match among them: a short query stays
        // cheap on every key press.
        if (prefix.size() + byName.size() > kMatchWalkLimit) break;
    }
    // Stable, so tickers of equal length stay in directory order: for "SP", SPY comes before SPXL
    // wherever they stood.
    std::stable_sort(prefix.begin(), prefix.end(), [](const TickerMatch& a, const TickerMatch& b) {
        return a.ticker.size() < b.ticker.size();
    });
    std::vector<TickerMatch> result = std::move(exact);
    result.insert(result.end(), prefix.begin(), prefix.end());
    result.insert(result.end(), byName.begin(), byName.end());
    // Cut only after joining the groups, so name matches are the first to go: 1 exact and 70
    // prefix matches leave the exact one and 59 prefixes.
    if (result.size() > kMatchListLimit) result.resize(kMatchListLimit);
    return result;
}

std::optional<std::string> submittedTicker(std::string_view text, const SymbolDirectory& directory) {
    std::string ticker = text::upperAscii(text::trim(text));
    if (ticker.empty() || !directory.containsKey(ticker)) return std::nullopt;
    return ticker;
}

TickerSearch::TickerSearch(QObject* parent)
    : QObject(parent), matches_({QByteArrayLiteral("ticker"), QByteArrayLiteral("name")}) {
    // Gives a new page its hint. setQuery has no check for an unchanged query, and this call
    // relies on that, as query_ is already empty.
    setQuery({});
}

void TickerSearch::setQuery(const QString& query) {
    guardQmlCall([&] {
        query_ = query;
        const QString trimmed = query.trimmed();
        const std::vector<TickerMatch> found = tickerMatches(query.toStdString(), All_symbols());
        QList<KeyedListModel::Row> rows;
        rows.reserve(static_cast<qsizetype>(found.size()));
        for (const TickerMatch& match : found) {
            const QString ticker = QString::fromStdString(match.ticker);
            rows.append({ticker,
                         {{QStringLiteral("ticker"), ticker},
                          {QStringLiteral("name"), QString::fromStdString(match.name)}}});
        }
        matches_.setRows(rows);
        // Blankness is tested before the result, because a blank query also finds nothing but
        // needs the hint, not the not-known line.
        if (trimmed.isEmpty())
            message_ = QStringLiteral("Type a ticker such as SPY or a name such as Apple");
        else if (found.empty())
            message_ = QStringLiteral("“%1” isn’t a symbol Kestrow knows").arg(trimmed.toUpper());
        else
            message_.clear();
        emit changed();
    });
}

QString TickerSearch::submit(const QString& text) const {
    return guardQmlCall([&] {
        const auto ticker = submittedTicker(text.toStdString(), All_symbols());
        return ticker ? QString::fromStdString(*ticker) : QString();
        },
        QString(), CrashReports::kUncaughtKind);
}

} // namespace kestrow
