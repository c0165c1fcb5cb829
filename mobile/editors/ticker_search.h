#pragma once

// The ticker search over the ticker directory: what a query lists, what Enter picks, and the
// model the search page shows. The walk follows the directory's own order and stops early, so
// it can run on every key press over the whole directory.

#include "models/keyed_list_model.h"
#include "tables/all_symbols.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

struct TickerMatch {
    std::string ticker;
    std::string name;
};

// The picker page; it answers with the chosen ticker, or nothing when it is left without one.
inline const QString kTickerSearchPage = QStringLiteral("editors/TickerSearchPage.qml");

inline constexpr std::size_t kMatchWalkLimit = 200; // prefix and name matches before the stop
inline constexpr std::size_t kMatchListLimit = 60;

// The exact match, then tickers that begin with the query (shortest first), then entries whose
// name holds it; at most 60. Nothing for a blank query.
std::vector<TickerMatch> tickerMatches(std::string_view query, const SymbolDirectory& directory);

// The ticker Enter picks: the trimmed, upper-cased text when the directory holds it.
std::optional<std::string> submittedTicker(std::string_view text, const SymbolDirectory& directory);

// What the search page shows for its query: the rows, or a line in their place.
class TickerSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // ticker, name
    Q_PROPERTY(KeyedListModel* matches READ matches CONSTANT)
    // The hint for a blank query, the not-known line when nothing matches, else empty.
    Q_PROPERTY(QString message READ message NOTIFY changed)
public:
    explicit TickerSearch(QObject* parent = nullptr);

    QString query() const { return query_; }
    void setQuery(const QString& query);
    KeyedListModel* matches() { return &matches_; }
    QString message() const { return message_; }

    // The ticker to close the page with, or the empty text when Enter picks nothing.
    Q_INVOKABLE QString submit(const QString& text) const;

signals:
    void changed();

private:
    QString query_;
    QString message_;
    KeyedListModel matches_;
};

} // namespace kestrow
