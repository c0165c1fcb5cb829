/*
 * Reads a strategy's cached result and its tickers into plain values that cards, tiles and sort
 * orders can use. A path leads to a chart entry, and the entry to figures and a list of numbers;
 * the ticker functions need just the tree. Values that cannot be read as numbers become 0 instead
 * of stopping the card.
 */
#include "strategy_figures.h"

#include "ai_strategy.h"
#include "strategy_tree.h"
#include "text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace kestrow {

namespace {

// from_chars takes neither leading spaces nor a plus sign, so both are skipped first: " +12.5"
// gives 12.5. Text after the number is ignored, and text that does not parse or is out of range
// gives 0.
double numberOf(const json::Value& value) {
    if (value.isNumber()) return value.asDouble();
    if (!value.isString()) return 0;
    const std::string& text = value.asString();
    double parsed = 0;
    const auto* first = text.data();
    const auto* last = text.data() + text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(*first))) ++first;
    if (first < last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, parsed);
    return error == std::errc() ? parsed : 0;
}

} // namespace

std::optional<MiniChartEntry> miniChartFor(std::string_view path) {
    return miniChart().lookup(path);
}

std::vector<double> chartValues(const json::Array& plot) {
    std::vector<double> values;
    values.reserve(plot.size());
    for (const json::Value& item : plot) values.push_back(numberOf(item));
    return values;
}

std::optional<CachedStats> statsOf(const MiniChartEntry& entry) {
    CachedStats stats;
    stats.annualReturn = ensureDouble(entry.otherData.get("annualizedreturn"));
    stats.sharpe = ensureDouble(entry.otherData.get("sharpe"));
    // Both must be 0: a return of 0 with a Sharpe ratio of 0.4 still counts as a result.
    if (stats.annualReturn == 0 && stats.sharpe == 0) return std::nullopt;
    // Entries of -18.2 and 18.2 both end as 18.2, which callers rely on when they add their own
    // minus or negate it for sorting.
    stats.drawdown = std::fabs(ensureDouble(entry.otherData.get("drawdown")));
    stats.values = chartValues(entry.totalValuePlot);
    return stats;
}

std::optional<CachedStats> _cachedStats(std::string_view path) {
    const std::optional<MiniChartEntry> entry = miniChartFor(path);
    if (!entry) return std::nullopt;
    return statsOf(*entry);
}

std::vector<std::string> strategyTickers(const json::Object& tree) {
    std::vector<std::string> tickers;
    for (const json::Object& node : tree_nodes(tree)) {
        if (textOf(node, "step") != "asset") continue;
        const json::Value* ticker = node.find("ticker");
        if (!ticker || ticker->isNull()) continue;
        // Upper-cased before the search, so "spy" and "SPY" count as one; the linear search keeps
        // the order of first appearance.
        std::string symbol = text::upperAscii(json::textOf(*ticker));
        if (std::find(tickers.begin(), tickers.end(), symbol) == tickers.end())
            tickers.push_back(std::move(symbol));
    }
    return tickers;
}

std::string tickerSummary(const json::Object& tree) {
    const std::vector<std::string> tickers = strategyTickers(tree);
    std::string summary;
    const std::size_t shown = std::min<std::size_t>(tickers.size(), 4);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) summary += ", ";
        summary += tickers[i];
    }
    // Six tickers A to F give "A, B, C, D +2"; exactly four get no suffix.
    if (tickers.size() > 4) summary += " +" + std::to_string(tickers.size() - 4);
    return summary;
}

} // namespace kestrow
