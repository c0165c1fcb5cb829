// The Library's search rule, its order and the line above the list.

#include "library/library_list.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

// Builds a root block with one asset child per ticker. A null name or description leaves that key
// out altogether, so a case can tell a missing text from one that merely does not match.
json::Object strategy(const char* name, const char* description, std::vector<const char*> tickers) {
    json::Object tree;
    tree.set("step", "root");
    if (name) tree.set("name", name);
    if (description) tree.set("description", description);
    json::Array children;
    for (const char* ticker : tickers) {
        json::Object asset;
        asset.set("step", "asset");
        asset.set("ticker", ticker);
        children.push_back(asset);
    }
    tree.set("children", children);
    return tree;
}

TEST(LibrarySearch, EveryWordInTheTextOrBeginningATicker) {
    const json::Object trend = strategy("Trend Momentum", "Holds SPY above its average", {"SPY", "TQQQ"});
    const json::Object plain = strategy(nullptr, nullptr, {"GLD"});
    struct Case {
        const char* query;
        const json::Object* tree;
        bool matches;
    };
    // The words of a query are tested one by one and may match in different places: "tq" fits only
    // the start of TQQQ, while "momentum gold" fails because one matching word is not enough. A
    // query of spaces alone has no words to fail, so it matches even a strategy without texts.
    const Case cases[] = {
        {"", &trend, true},
        {"   ", &plain, true},
        {"spy momentum", &trend, true},
        {"tq", &trend, true},
        {"qqq", &trend, false},      // inside a ticker, not at its start, nor in the text
        {"MOMENTUM", &trend, true},  // letter case does not matter
        {"momentum gold", &trend, false},
        {"  average \t trend ", &trend, true},
        {"gl", &plain, true},        // no name or description: tickers only
        {"null", &plain, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_matches(*c.tree, QString::fromUtf8(c.query)), c.matches) << c.query;
}

TEST(LibraryList, OwnByNameOrEverythingWithOwnFirstWhenSearching) {
    // The folder is spelled in two letter cases and b_sample is added before a_sample, so neither
    // an exact prefix test nor the order of adding would give the lists expected below.
    json::Object registry;
    registry.set("strat_files/b_sample.json", strategy("beta spy", nullptr, {"SPY"}));
    registry.set("my_strat_files/z.json", strategy("Zulu", nullptr, {"SPY"}));
    registry.set("strat_files/a_sample.json", strategy("Alpha", nullptr, {"SPY"}));
    registry.set("MY_STRAT_FILES/a.json", strategy("alpha mine", nullptr, {"QQQ"}));
    registry.set("my_strat_files/broken.json", json::Value("not a tree"));

    const auto paths = [&](const char* query) {
        std::vector<std::string> listed;
        for (const LibraryEntry& entry : libraryEntries(registry, QString::fromUtf8(query)))
            listed.push_back(entry.path.toStdString());
        return listed;
    };
    using V = std::vector<std::string>;
    // By byte value "Zulu" comes before "alpha mine", so a case-sensitive comparison of names
    // would fail here.
    EXPECT_EQ(paths(""), (V{"MY_STRAT_FILES/a.json", "my_strat_files/z.json"}));
    EXPECT_EQ(paths(" "), paths(""));
    EXPECT_EQ(paths("spy"), (V{"my_strat_files/z.json", "strat_files/a_sample.json",
                               "strat_files/b_sample.json"}));
    EXPECT_EQ(paths("alpha"), (V{"MY_STRAT_FILES/a.json", "strat_files/a_sample.json"}));
    // The count includes broken.json, which holds a string instead of a tree and is in none of the
    // lists above.
    EXPECT_EQ(ownCount(registry), 3);
}

TEST(LibraryList, SummaryLine) {
    struct Case {
        const char* query;
        int results;
        int own;
        const char* line;
    };
    // When searching, the line counts the results and not the own strategies: 4 results with 2 own
    // read as 4. Spaces around the query are cut before it is quoted.
    const Case cases[] = {
        {"", 0, 0, "Strategies you save show up here."},
        {"", 1, 1, "1 strategy"},
        {"", 3, 3, "3 strategies"},
        {" spy ", 1, 0, "1 strategy in My strategies and Samples"},
        {"spy", 4, 2, "4 strategies in My strategies and Samples"},
        {"  no such  ", 0, 5, "No strategies match \u201Cno such\u201D"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(librarySummary(QString::fromUtf8(c.query), c.results, c.own).toStdString(), c.line)
            << c.query;
}

} // namespace
} // namespace kestrow
