/*
 * Sorts the registry's samples into shelves and orders the files within one. _shelves() collects
 * the samples once, then builds the top picks, a shelf per category and a last shelf for samples
 * without a category, leaving out those that would be empty. The shelves hold paths, not trees, so
 * bandTiles() and sortedShelf() take the registry again and check each path against it. Sorting is
 * stable throughout, so equal entries keep the order they came in.
 */
#include "discover_shelves.h"

#include "ai_strategy.h"
#include "tables/sample_categories.h"
#include "common/strategy_figures.h"
#include "theme/theme_tokens.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <utility>

namespace kestrow {

namespace {

bool isSample(std::string_view path) {
    // Compared in lower case and found anywhere in the path, so a user's own strategies are kept
    // out whatever the folder's spelling. The cast to unsigned char matters: tolower() is
    // undefined for negative char values.
    std::string lower(path);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("my_strat_files") == std::string::npos;
}

bool isStrategy(const json::Object& registry, const std::string& path) {
    const json::Value* tree = registry.find(path);
    return tree && tree->isObject();
}

std::string lowerName(const json::Object& registry, const std::string& path) {
    // The lookup is not checked, so the path must have passed isStrategy() first, as sortedShelf()
    // makes sure. A strategy without a name gets an empty key and sorts first.
    const json::Value name = registry.find(path)->asObject().get("name");
    std::string text = name.isNull() ? std::string() : json::textOf(name);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The sheet's numeric orders run from high to low; a sample without figures goes last.
double sortKey(const std::string& path, _SampleSort sort) {
    const std::optional<CachedStats> stats = _cachedStats(path);
    if (!stats) return -std::numeric_limits<double>::infinity();
    switch (sort) {
    case _SampleSort::annual: return stats->annualReturn;
    case _SampleSort::sharpe: return stats->sharpe;
    // Negated so that the common high-to-low sort puts the smallest drawdown first: 10 and 25
    // become -10 and -25, and -10 leads.
    default: return -stats->drawdown;
    }
}

} // namespace

double _sharpe(std::string_view path) {
    const std::optional<MiniChartEntry> entry = miniChartFor(path);
    // Without a cached entry the ratio is 0. _shelves() asks only for paths that have one.
    return entry ? ensureDouble(entry->otherData.get("sharpe")) : 0;
}

std::vector<_Shelf> _shelves(const json::Object& registry) {
    std::vector<std::string> samples;
    for (const auto& [path, tree] : registry) {
        if (tree.isObject() && isSample(path)) samples.push_back(path);
    }

    std::vector<_Shelf> shelves;
    std::vector<std::pair<std::string, double>> picks;
    for (const std::string& path : samples) {
        // Only samples with a cached chart compete. Being picked does not take a sample off its
        // category's shelf, so it can be listed on both.
        if (miniChartFor(path)) picks.emplace_back(path, _sharpe(path));
    }
    std::stable_sort(picks.begin(), picks.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (!picks.empty()) {
        _Shelf top{"Top picks", "The best risk-adjusted samples of all, by Sharpe ratio.",
                   "star_outlined", theme::neutralShelf.background, theme::neutralShelf.foreground, {}};
        for (std::size_t i = 0; i < picks.size() && i < kTopPicks; ++i)
            top.files.push_back(picks[i].first);
        shelves.push_back(std::move(top));
    }

    const auto& categories = sampleCategories();
    // Counted by index because the colours are looked up at the same position: theme::shelfColours
    // needs an entry for each category, in the same order. Skipping an empty category does not
    // shift the colours of the later ones.
    for (std::size_t c = 0; c < categories.size(); ++c) {
        const SampleCategory& category = categories[c];
        std::vector<std::pair<std::size_t, std::string>> listed;
        for (const std::string& path : samples) {
            // The position in the category's own file list is kept as the sort key. Samples met in
            // the registry at positions 2, 0 and 1 come out as 0, 1, 2. Matching is by file name,
            // so the same name in two folders gives two entries.
            const auto found = std::find(category.files.begin(), category.files.end(),
                                         sampleFileName(path));
            if (found != category.files.end())
                listed.emplace_back(static_cast<std::size_t>(found - category.files.begin()), path);
        }
        if (listed.empty()) continue;
        std::stable_sort(listed.begin(), listed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        _Shelf shelf{std::string(category.title), std::string(category.description),
                     std::string(category.icon.name), theme::shelfColours[c].background,
                     theme::shelfColours[c].foreground, {}};
        for (auto& entry : listed) shelf.files.push_back(std::move(entry.second));
        shelves.push_back(std::move(shelf));
    }

    _Shelf other{"Other", "More samples from the community.", "more_horiz",
                 theme::neutralShelf.background, theme::neutralShelf.foreground, {}};
    for (const std::string& path : samples) {
        if (!sampleCategoryFor(path)) other.files.push_back(path);
    }
    if (!other.files.empty()) shelves.push_back(std::move(other));
    return shelves;
}

std::vector<std::string> bandTiles(const _Shelf& shelf, const json::Object& registry) {
    std::vector<std::string> tiles;
    // The limit applies to the files looked at, not to the tiles kept: a file without a chart uses
    // up its place, and the band comes out shorter.
    for (std::size_t i = 0; i < shelf.files.size() && i < kTilesPerBand; ++i) {
        const std::string& path = shelf.files[i];
        if (isStrategy(registry, path) && miniChartFor(path)) tiles.push_back(path);
    }
    return tiles;
}

std::string_view sortLabel(_SampleSort sort) {
    switch (sort) {
    case _SampleSort::suggested: return "Suggested";
    case _SampleSort::name: return "Name";
    case _SampleSort::annual: return "Annual return";
    case _SampleSort::sharpe: return "Sharpe";
    case _SampleSort::drawdown: return "Smallest drawdown";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

std::vector<std::string> sortedShelf(const _Shelf& shelf, const json::Object& registry,
                                     _SampleSort sort) {
    std::vector<std::string> listed;
    for (const std::string& path : shelf.files) {
        // Paths no longer in the registry, or whose entry is not an object, are dropped here,
        // before lowerName() relies on them.
        if (isStrategy(registry, path)) listed.push_back(path);
    }
    if (sort == _SampleSort::suggested) return listed;
    if (sort == _SampleSort::name) {
        std::vector<std::pair<std::string, std::string>> keyed;
        // Keys are computed once per path rather than in each comparison. Moving the path in the
        // same call is fine, since lowerName() has finished reading it before emplace_back()
        // builds the pair.
        for (std::string& path : listed) keyed.emplace_back(lowerName(registry, path), std::move(path));
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        listed.clear();
        for (auto& entry : keyed) listed.push_back(std::move(entry.second));
        return listed;
    }
    std::vector<std::pair<double, std::string>> keyed;
    for (std::string& path : listed) keyed.emplace_back(sortKey(path, sort), std::move(path));
    // Samples without figures have a key of minus infinity and gather at the end, in the shelf's
    // own order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    listed.clear();
    for (auto& entry : keyed) listed.push_back(std::move(entry.second));
    return listed;
}

} // namespace kestrow
