/*
 * Turns one strategy into the map of role values its QML delegate reads. Each builder starts from
 * a blank map with the full set of roles, then overwrites what the strategy tree and the cached
 * results can supply, so a delegate finds an empty value where there is nothing to show. The three
 * builders differ in how they treat missing names, missing descriptions and entries whose figures
 * are both 0. Nothing is kept between calls: the cached result is looked up again for each card.
 */
#include "strategy_cards.h"

#include "ai_strategy.h"
#include "format/en_us_format.h"
#include "plain_language.h"
#include "strategy_figures.h"

#include <QDateTime>
#include <QFileInfo>
#include <QVariantList>

namespace kestrow {

namespace {

const QString kOpenInStudio = QStringLiteral("Open in Studio");
const QString kMinus = QStringLiteral("\u2212");

// Null is caught before textOf, so a null field reads as an empty string.
QString textField(const json::Object& tree, std::string_view key) {
    const json::Value value = tree.get(key);
    return value.isNull() ? QString() : QString::fromStdString(json::textOf(value));
}

// The path stands in for a null name; a name that is an empty string is kept and gives an empty
// title.
QString titleOf(const QString& path, const json::Object& tree) {
    return tree.get("name").isNull() ? path : textField(tree, "name");
}

QVariantList sparkValues(const std::vector<double>& values) {
    // A line needs two values, so a single one is dropped here, the same limit sparklinePoints
    // has.
    if (values.size() < 2) return {};
    QVariantList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (double value : values) list.append(value);
    return list;
}

QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// The roles every card has, empty.
QVariantMap blank(const QString& path, const json::Object& tree, bool open) {
    // These keys are the names strategyCardRoles lists; a role added in one place has to be added
    // in the other.
    return {{QStringLiteral("path"), path},
            {QStringLiteral("title"), titleOf(path, tree)},
            {QStringLiteral("subtitle"), QString()},
            {QStringLiteral("open"), open},
            {QStringLiteral("description"), QString()},
            {QStringLiteral("hasFigures"), false},
            {QStringLiteral("annual"), QString()},
            {QStringLiteral("gain"), true},
            {QStringLiteral("sharpe"), QString()},
            {QStringLiteral("drawdown"), QString()},
            {QStringLiteral("values"), QVariantList()}};
}

// Drawdown is left out because the sample card alone shows it; a return of exactly 0 counts as a
// gain.
void putFigures(QVariantMap& card, double annual, double sharpe) {
    card[QStringLiteral("hasFigures")] = true;
    card[QStringLiteral("annual")] = QString::fromStdString(format::signedPercent(annual));
    card[QStringLiteral("gain")] = annual >= 0;
    card[QStringLiteral("sharpe")] = fixed(sharpe, 2);
}

// Empty when the path is not a file on disk or its time cannot be read. A file changed on 5 March
// gives "Edited Mar 5"; the pattern has no year.
QString editedLine(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) return {};
    const QDateTime modified = file.lastModified();
    if (!modified.isValid()) return {};
    const QDate day = modified.date();
    return QStringLiteral("Edited ") +
           QString::fromStdString(format::date({day.year(), day.month(), day.day()}, "MMM d"));
}

} // namespace

QList<QByteArray> strategyCardRoles() {
    return {"path", "title", "subtitle", "open", "description", "hasFigures", "annual",
            "gain", "sharpe", "drawdown", "values"};
}

QVariantMap libraryCard(const QString& path, const json::Object& tree, bool open) {
    QVariantMap card = blank(path, tree, open);
    const QString description = textField(tree, "description").trimmed();
    // The first match wins: open, then the description, then the file's date. The disk is asked
    // just when the other two have nothing.
    card[QStringLiteral("subtitle")] =
        open ? kOpenInStudio : !description.isEmpty() ? description : editedLine(path);
    const std::optional<MiniChartEntry> entry = miniChartFor(path.toStdString());
    if (!entry) return card;
    // A row whose two figures are both 0 shows its curve but no figures.
    if (const std::optional<CachedStats> stats = statsOf(*entry))
        putFigures(card, stats->annualReturn, stats->sharpe);
    // Read from the entry and not from the stats, which are absent when both figures are 0.
    card[QStringLiteral("values")] = sparkValues(chartValues(entry->totalValuePlot));
    return card;
}

QVariantMap sampleCard(const QString& path, const json::Object& tree, bool open) {
    QVariantMap card = blank(path, tree, open);
    const QString tickers = QString::fromStdString(tickerSummary(tree));
    card[QStringLiteral("subtitle")] =
        open ? kOpenInStudio : tickers.isEmpty() ? QString() : QStringLiteral("Trades ") + tickers;
    card[QStringLiteral("description")] = textField(tree, "description").trimmed();
    // Here the curve depends on the stats too: an entry whose return and Sharpe ratio are both 0
    // gives neither figures nor curve, unlike in libraryCard.
    if (const std::optional<CachedStats> stats = _cachedStats(path.toStdString())) {
        putFigures(card, stats->annualReturn, stats->sharpe);
        // The stored drawdown has no sign, so the minus is put in front: 12.6 becomes "−13%".
        card[QStringLiteral("drawdown")] = kMinus + fixed(stats->drawdown, 0) + QLatin1Char('%');
        card[QStringLiteral("values")] = sparkValues(stats->values);
    }
    return card;
}

QVariantMap discoverTile(const QString& path, const json::Object& tree) {
    QVariantMap tile = blank(path, tree, false);
    // Replaces the title from blank, so a tile with a null name has an empty title where a card
    // would show the path.
    tile[QStringLiteral("title")] = textField(tree, "name");
    QString description = textField(tree, "description").trimmed();
    // Without a written description, the text is worked out from the tree.
    if (description.isEmpty()) description = QString::fromStdString(describeStrategyText(tree));
    tile[QStringLiteral("description")] = description;
    const std::optional<MiniChartEntry> entry = miniChartFor(path.toStdString());
    if (!entry) return tile;
    // A tile shows its entry's figures as they are, also when both are 0.
    putFigures(tile, ensureDouble(entry->otherData.get("annualizedreturn")),
               ensureDouble(entry->otherData.get("sharpe")));
    tile[QStringLiteral("values")] = sparkValues(chartValues(entry->totalValuePlot));
    return tile;
}

} // namespace kestrow
