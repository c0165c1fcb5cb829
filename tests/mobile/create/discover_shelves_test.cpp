// The Discover shelves over the built-in samples and the cached results, and the shelf sheet's
// orders.

#include "create/discover_shelves.h"
#include "common/strategy_figures.h"
#include "tables/output.h"
#include "tables/sample_categories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace kestrow {
namespace {

// A root with a name and no children, which is all these tests need from a strategy.
json::Object named(const std::string& name) {
    json::Object tree;
    tree.set("step", "root");
    tree.set("name", name);
    return tree;
}

// Every shipped sample under strat_files/, in reverse file-name order, so that no shelf gets its
// order from the registry.
json::Object shippedSamples() {
    std::vector<std::string> names;
    // Only the file names are read, never the contents. Each name also becomes the name of its
    // tree. The directory's own order is unspecified, hence the sort below.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KESTROW_SOURCE_DIR) + "/resources/strat_files"))
        names.push_back(entry.path().filename().string());
    std::sort(names.rbegin(), names.rend());
    json::Object registry;
    for (const std::string& name : names) registry.set("strat_files/" + name, named(name));
    return registry;
}

// The rows go into the cache behind miniChart(), which is not passed to the functions under test.
// Each test therefore uses file names of its own, so that no other test's figures mix with them.
// The value series is the same for every row, since no test here looks at it.
void cache(const std::string& file, double annual, double sharpe, double drawdown) {
    json::Object figures;
    figures.set("annualizedreturn", annual);
    figures.set("sharpe", sharpe);
    figures.set("drawdown", drawdown);
    miniChart().add(file, figures, json::Array{10000.0, 10100.0});
}

TEST(DiscoverShelves, TopPicksAreTheEightBestSharpeRatios) {
    const json::Object registry = shippedSamples();
    // Tied to the number of files in the samples folder, so adding or removing a sample means
    // changing it.
    ASSERT_EQ(registry.size(), 88u);
    const std::vector<_Shelf> shelves = _shelves(registry);
    ASSERT_FALSE(shelves.empty());
    const _Shelf& top = shelves.front();
    EXPECT_EQ(top.title, "Top picks");
    ASSERT_EQ(top.files.size(), 8u);
    // The strict comparison still lets equal ratios stand side by side, because is_sorted fails
    // only when a later ratio is greater than the one before it.
    EXPECT_TRUE(std::is_sorted(top.files.begin(), top.files.end(),
                               [](const auto& a, const auto& b) { return _sharpe(a) > _sharpe(b); }));
    // The weakest ratio on the shelf is the bar for the samples left off it. They may equal it, so
    // a tie for the eighth place can go either way.
    const double eighth = _sharpe(top.files.back());
    for (const auto& [path, tree] : registry) {
        if (std::find(top.files.begin(), top.files.end(), path) == top.files.end()) {
            EXPECT_LE(_sharpe(path), eighth) << path;
        }
    }
}

TEST(DiscoverShelves, CategoryShelvesFollowTheCategoryTableAndItsFileOrder) {
    const json::Object registry = shippedSamples();
    const std::vector<_Shelf> shelves = _shelves(registry);
    const auto& categories = sampleCategories();
    // The extra shelf is "Top picks", which is why category c is found at index c + 1 below. A
    // sample without a category would add an "Other" shelf and break the count.
    ASSERT_EQ(shelves.size(), 1 + categories.size()); // every shipped sample has a category
    for (std::size_t c = 0; c < categories.size(); ++c) {
        const _Shelf& shelf = shelves[c + 1];
        EXPECT_EQ(shelf.title, categories[c].title);
        std::vector<std::string> expected;
        for (std::string_view file : categories[c].files) {
            const std::string path = "strat_files/" + std::string(file);
            // The table may name files that the registry does not hold. They are left out without
            // disturbing the table's order of the others.
            if (registry.contains(path)) expected.push_back(path);
        }
        EXPECT_EQ(shelf.files, expected) << shelf.title;
    }
}

TEST(DiscoverShelves, OwnStrategiesAndNonStrategiesStayOffTheShelves) {
    json::Object registry;
    EXPECT_TRUE(_shelves(registry).empty());
    // The file name matches a sample's, but the folder makes it the user's own. The next entry
    // shows that the folder is recognised whatever its letter case.
    registry.set("my_strat_files/justSPY.json", named("mine"));
    registry.set("My_Strat_Files/Other.json", named("mine too"));
    EXPECT_TRUE(_shelves(registry).empty());

    // The value is a string and not an object, so this path must not turn up on any shelf, not
    // even on "Other".
    registry.set("strat_files/broken.json", json::Value("not a tree"));
    registry.set("strat_files/unclaimed_sample.json", named("unclaimed"));
    registry.set("lib\\justSPY.json", named("a sample under another folder"));
    const std::vector<_Shelf> shelves = _shelves(registry);
    std::vector<std::string> titles;
    for (const _Shelf& shelf : shelves) titles.push_back(shelf.title);
    // justSPY.json is cached and in a category, found by its file name behind a backslash.
    EXPECT_EQ(titles, (std::vector<std::string>{"Top picks", "Dip buying", "Other"}));
    EXPECT_EQ(shelves.back().files, std::vector<std::string>{"strat_files/unclaimed_sample.json"});
}

TEST(DiscoverShelves, ABandShowsTenCachedTilesOfAnyNumber) {
    json::Object registry;
    _Shelf shelf;
    for (int i = 0; i < 13; ++i) {
        const std::string file = "band_sample_" + std::to_string(i) + ".json";
        // Leaves a gap within the first ten files, so that the limit and the cache check can be
        // told apart.
        if (i != 2) cache(file, 1, 1, 1); // the third has no cached row
        registry.set("strat_files/" + file, named(file));
        shelf.files.push_back("strat_files/" + file);
    }
    const std::vector<std::string> tiles = bandTiles(shelf, registry);
    // The limit comes before the cache check: the first ten files are taken and the one without a
    // row is dropped, which leaves nine. The eleventh does not move up to fill the gap. The sheet,
    // by contrast, lists all 13.
    EXPECT_EQ(tiles.size(), 9u);
    EXPECT_EQ(std::count(tiles.begin(), tiles.end(), "strat_files/band_sample_2.json"), 0);
    EXPECT_EQ(sortedShelf(shelf, registry, _SampleSort::suggested).size(), 13u);
}

TEST(ShelfSheet, OrdersWithSamplesWithoutFiguresLast) {
    cache("sort_a.json", 8, 0.5, 30);
    cache("sort_b.json", 12, 0.9, -5);
    cache("sort_c.json", -3, 1.4, 12);
    cache("sort_zero.json", 0, 0, 1); // cached, but no figures
    json::Object registry;
    _Shelf shelf;
    // The shelf's own order differs from each sorted order expected below, so a sort that did
    // nothing would be noticed.
    for (const char* file : {"sort_zero.json", "sort_c.json", "sort_a.json", "sort_none.json", "sort_b.json"}) {
        // The name "Alpha" puts sort_b.json ahead of sort_a.json, which shows that sorting by name
        // uses the tree's name and not the file's.
        registry.set(std::string("strat_files/") + file, named(std::string(file) == "sort_b.json" ? "Alpha" : file));
        shelf.files.push_back(std::string("strat_files/") + file);
    }
    // On the shelf but not in the registry, so it must be missing from the result. The full orders
    // below have five entries, not six.
    shelf.files.push_back("strat_files/not_registered.json");

    const auto order = [&](_SampleSort sort) {
        std::vector<std::string> files;
        for (const std::string& path : sortedShelf(shelf, registry, sort))
            files.push_back(std::string(sampleFileName(path)));
        return files;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(order(_SampleSort::suggested),
              (V{"sort_zero.json", "sort_c.json", "sort_a.json", "sort_none.json", "sort_b.json"}));
    EXPECT_EQ(order(_SampleSort::name),
              (V{"sort_b.json", "sort_a.json", "sort_c.json", "sort_none.json", "sort_zero.json"}));
    const auto numeric = [&](_SampleSort sort) {
        V files = order(sort);
        // Cuts off sort_zero.json and sort_none.json. If either were placed among the samples with
        // figures, one of those would be pushed out and the comparison would fail.
        files.resize(3); // the two without figures share the last places in any order
        return files;
    };
    EXPECT_EQ(numeric(_SampleSort::annual), (V{"sort_b.json", "sort_a.json", "sort_c.json"}));
    EXPECT_EQ(numeric(_SampleSort::sharpe), (V{"sort_c.json", "sort_b.json", "sort_a.json"}));
    // The drawdowns are compared by size without their sign: the -5 counts as 5, giving 5, 12, 30.
    EXPECT_EQ(numeric(_SampleSort::drawdown), (V{"sort_b.json", "sort_c.json", "sort_a.json"}));
    EXPECT_EQ(sortLabel(_SampleSort::drawdown), "Smallest drawdown");
}

} // namespace
} // namespace kestrow
