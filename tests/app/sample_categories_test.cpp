/*
 * Checks the table that sorts the sample strategy files into titled categories, and the lookup
 * from a path to its category. The first test pins each category's texts, icon, file count and end
 * files by position. The second walks the whole table and feeds each file name back through the
 * lookup, so table and lookup have to agree. The third gives the lookup hand-written paths with
 * different folders, separators and spellings, including ones that must find nothing. The tests
 * only read the table and share no state of their own, so their order does not matter.
 */
#include "tables/sample_categories.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace kestrow;

namespace {

// One expected category. Only the number of files and the two end names are pinned, so moving a
// category's first or last file means editing its row here, while the middle of the list is free
// to change order.
struct CategoryRow {
    const char* title;
    const char* description;
    const char* icon;
    IconStyle style;
    std::size_t files;
    const char* firstFile;
    const char* lastFile;
};

TEST(SampleCategories, TheTenCategoriesAsListed) {
    // Matched to the table by index, so the order of these rows is part of what is tested.
    const CategoryRow rows[] = {
        {"Classic portfolios", "Set-and-forget mixes of stocks and bonds, rebalanced now and then.",
         "account_balance", IconStyle::Outlined, 8, "the6040.json", "opus14.json"},
        {"Steady & defensive", "Lower-risk community strategies that try to keep drawdowns small.",
         "savings", IconStyle::Outlined, 12, "qqq_gold_staples.json",
         "nasdaq_stocks_and_bonds.json"},
        {"Hedges & income",
         "Built to hold up when inflation, rates or the market turn against you.", "shield",
         IconStyle::Outlined, 12, "inflationHedge.json", "thrifty.json"},
        {"Momentum & rotation",
         "Hold whatever has been doing best lately, and switch when that changes.", "trending_up",
         IconStyle::Filled, 8, "assetswitchinmg.json", "new_funcs.json"},
        {"Dip buying", "Wait in cash or a safe fund, then buy the bounce after a drop.",
         "south_east", IconStyle::Filled, 8, "rsi_dip_buyer.json",
         "qqq_one_day_mean_reversion.json"},
        {"TQQQ for the long term",
         "Variations on the community's best-known pattern: 3x Nasdaq above the 200-day "
         "average, with exits.",
         "all_inclusive", IconStyle::Filled, 13, "tqqq_for_the_long_term.json", "beast_mode.json"},
        {"Volatility signals",
         "Read the VIX, volatility funds and overbought markets to decide when to hedge.",
         "ssid_chart", IconStyle::Filled, 6, "vol_check.json", "gain_train.json"},
        {"Stock pickers", "Choose individual stocks by strength instead of holding an index fund.",
         "manage_search", IconStyle::Filled, 5, "simple_sort.json", "in_the_market.json"},
        {"Sector & macro", "Decisions driven by rates, the dollar, commodities or a single region.",
         "public", IconStyle::Filled, 4, "rising_rates_vol_switch.json", "canary_leverage.json"},
        {"Leveraged",
         "Community favourites built on 3x funds. Big returns in backtests, and deep drawdowns.",
         "bolt", IconStyle::Outlined, 12, "stonecrest2.json", "tqqq_lsm_mashup.json"},
    };
    const auto& categories = sampleCategories();
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const SampleCategory& category = categories[i];
        const CategoryRow& row = rows[i];
        SCOPED_TRACE(row.title);
        EXPECT_EQ(category.title, row.title);
        EXPECT_EQ(category.description, row.description);
        EXPECT_EQ(category.icon.name, row.icon);
        EXPECT_EQ(category.icon.style, row.style);
        // A wrong count ends the test here, before front() and back(), which must not be called on
        // an empty list.
        ASSERT_EQ(category.files.size(), row.files);
        EXPECT_EQ(category.files.front(), row.firstFile);
        EXPECT_EQ(category.files.back(), row.lastFile);
    }
}

// Every file stands in exactly one category, so each one's lookup finds its own category.
TEST(SampleCategories, EveryFileBelongsToOneCategory) {
    std::set<std::string_view> seen;
    for (const SampleCategory& category : sampleCategories()) {
        EXPECT_NE(category.title, "Other");
        for (const std::string_view file : category.files) {
            // insert() reports false in its second part when the name was already there, so a name
            // listed twice inside one category fails too.
            EXPECT_TRUE(seen.insert(file).second) << "in two categories: " << file;
            EXPECT_TRUE(file.ends_with(".json")) << file;
            // Compares addresses, not contents: the lookup has to return a pointer into the table
            // itself, and a copy with equal fields would fail.
            EXPECT_EQ(sampleCategoryFor("strat_files/" + std::string(file)), &category) << file;
        }
    }
    // The sum of the file counts in the first test: 8+12+12+8+8+13+6+5+4+12 = 88. Adding a sample
    // changes both places.
    EXPECT_EQ(seen.size(), 88u);
}

struct PathCase {
    const char* path;
    const char* title; // nullptr: no category
};

TEST(SampleCategories, CategoryForPath) {
    // Only the text after the last slash or backslash decides, whatever the folder: a mixed path
    // ending in "strat_files/vixn.json" is looked up as "vixn.json". The name must match in full,
    // with its case and extension, so "The6040.json" and "the6040" find nothing. A path ending in
    // a separator has an empty name and finds nothing either, as with "the6040.json/".
    const PathCase cases[] = {
        {"strat_files/the6040.json", "Classic portfolios"},
        {"the6040.json", "Classic portfolios"},
        {"strat_files/tqqq_lsm_mashup.json", "Leveraged"},
        {"/home/me/.local/share/Kestrow/strat_files/vixn.json", "Volatility signals"},
        {"strat_files\\vixn.json", "Volatility signals"},
        {"C:\\Users\\me\\support\\strat_files\\vixn.json", "Volatility signals"},
        {"C:\\Users\\me/support\\strat_files/vixn.json", "Volatility signals"},
        {"support/strat_files\\vixn.json", "Volatility signals"},
        {"my_strat_files/vixn.json", "Volatility signals"},
        {"strat_files/buy the dips SPY & QQQ.json", "Dip buying"},
        {"strat_files/coke vs pepsi.json", "Momentum & rotation"},
        {"The6040.json", nullptr},
        {"the6040", nullptr},
        {"strat_files/", nullptr},
        {"strat_files\\", nullptr},
        {"", nullptr},
        {"strat_files/not_a_sample.json", nullptr},
        {"the6040.json/", nullptr},
    };
    for (const PathCase& c : cases) {
        const SampleCategory* category = sampleCategoryFor(c.path);
        if (c.title == nullptr) {
            EXPECT_EQ(category, nullptr) << '"' << c.path << '"';
        } else {
            // Stops before the null pointer would be read on the next line. The cases after this
            // one are then not run.
            ASSERT_NE(category, nullptr) << '"' << c.path << '"';
            EXPECT_EQ(category->title, c.title) << '"' << c.path << '"';
        }
    }
}

} // namespace
