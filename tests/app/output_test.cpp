/*
 * Checks the mini chart table from parsing through lookup and adding to export. A small table in
 * the test source supplies rows of awkward shapes for lookup, adding and export, while two tests
 * read the compiled-in documents. That a table did not change is shown by comparing its encoded
 * text from before and after. The export tests write into a folder of their own, made before and
 * removed after each.
 */
#include "tables/output.h"

#include "tables/embedded_resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kestrow;
namespace fs = std::filesystem;

namespace {

// Rows of each shape a lookup must tell apart.
constexpr const char* kSmallTable = R"({
    "the6040.json": {
        "strat_file": "the6040.json",
        "other_data": {"initial_value": 10000.0, "final_value": 25760.561799000003,
                       "sharpe": 0.8091448878325823, "annualizedreturn": 9.051359470067165},
        "total_value_plot": [9999.01, 12000.5, 25760.56]
    },
    "my_strat_files/superbad.json": {
        "strat_file": "my_strat_files/superbad.json", "other_data": {},
        "total_value_plot": [10000.0]
    },
    "superbad.json": null,
    "list_stats.json": {"strat_file": "list_stats.json", "other_data": [],
                        "total_value_plot": []},
    "no_plot.json": {"strat_file": "no_plot.json", "other_data": {}},
    "text_row.json": "not a row",
    "My First Strategy.json": {
        "strat_file": "My First Strategy.json", "other_data": {},
        "total_value_plot": [10000.0, 9966.679999999998, 10791.81]
    }
})";

// Binary mode keeps line ends as stored, which the byte comparisons need. A file that cannot be
// opened reads as empty text.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct LookupCase {
    const char* path;
    const char* found; // key of the row found, nullptr: nothing
    // What contains() says; it can be true with nothing found, when the row has the wrong shape.
    bool present;
};

// Both kinds of slash end a folder, and what follows the last one is the key. So
// my_strat_files/superbad.json looks for superbad.json, whose value is null, and null counts as
// neither found nor present.
TEST(MiniChart, LookupAndPresenceByFileName) {
    const MiniChart table = loadMiniChart(kSmallTable);
    const LookupCase cases[] = {
        {"strat_files/the6040.json", "the6040.json", true},
        {"strat_files\\the6040.json", "the6040.json", true},
        {"the6040.json", "the6040.json", true},
        {"The6040.json", nullptr, false},
        {"my_strat_files/My First Strategy.json", "My First Strategy.json", true},
        // A key with a folder is never produced by reducing a path.
        {"my_strat_files/superbad.json", nullptr, false},
        {"strat_files/", nullptr, false},
        {"", nullptr, false},
        // Rows of another shape are held but not found.
        {"list_stats.json", nullptr, true},
        {"no_plot.json", nullptr, true},
        {"text_row.json", nullptr, true},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<MiniChartEntry> entry = table.lookup(c.path);
        EXPECT_EQ(table.contains(c.path), c.present);
        if (c.found == nullptr) {
            EXPECT_FALSE(entry.has_value());
            continue;
        }
        ASSERT_TRUE(entry.has_value());
        // The entry is the table's own row, not a copy.
        EXPECT_TRUE(entry->row.same(table.rows().get(c.found).asObject()));
        EXPECT_TRUE(entry->otherData.same(entry->row.get("other_data").asObject()));
        EXPECT_TRUE(entry->totalValuePlot.same(entry->row.get("total_value_plot").asArray()));
    }
}

TEST(MiniChart, AddedRowGoesLastOnceAndKeepsItsOwnCopies) {
    MiniChart table = loadMiniChart(kSmallTable);
    const std::size_t builtIn = table.size();

    json::Object stats = json::parse(R"({"initial_value": 10000.0, "sharpe": null,
        "final_holdings": {"symbol": ["SPY"], "quantity": [0]}})")
                             .asObject();
    json::Array curve{10000.0, 10100.25};
    ASSERT_TRUE(table.add("my_strat_files/Fresh Idea.json", stats, curve));
    // Encoded text stays fixed, whereas another handle on the rows could change along with them.
    const std::string asAdded = json::encode(table.rows());

    ASSERT_EQ(table.size(), builtIn + 1);
    const auto& [key, row] = table.rows().entries().back();
    EXPECT_EQ(key, "Fresh Idea.json");
    EXPECT_EQ(json::encode(row), R"({"strat_file":"Fresh Idea.json","other_data":{)"
                                 R"("initial_value":10000.0,"sharpe":null,"final_holdings":{)"
                                 R"("symbol":["SPY"],"quantity":[0]}},)"
                                 R"("total_value_plot":[10000.0,10100.25]})");

    // Later runs and clearing the latest results reach only the caller's objects.
    stats.set("sharpe", 1.5);
    // Reaches two levels into the caller's object; a row that copied only the top level of stats
    // would now show 7.
    stats.get("final_holdings").asObject().get("quantity").asArray()[0] = 7;
    curve.push_back(99.0);
    curve[0] = 1.0;
    EXPECT_EQ(json::encode(table.rows()), asAdded);

    // A second finished run of the same file name, whatever its folder, changes nothing.
    const json::Object otherStats = json::parse(R"({"sharpe": 2.0})").asObject();
    // All three reduce to a file name already in the table, whether added above or loaded with it,
    // so add returns false and the first row stays.
    EXPECT_FALSE(table.add("strat_files\\Fresh Idea.json", otherStats, json::Array{1.0}));
    EXPECT_FALSE(table.add("Fresh Idea.json", otherStats, json::Array{1.0}));
    EXPECT_FALSE(table.add("strat_files/the6040.json", otherStats, json::Array{1.0}));
    EXPECT_EQ(json::encode(table.rows()), asAdded);

    const auto entry = table.lookup("my_strat_files/Fresh Idea.json");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->totalValuePlot.size(), 2u);
}

// Two kinds of refusal share one exception: [] and null are valid JSON but no object, and the
// rest, including the trailing comma, do not parse.
TEST(MiniChart, LoaderRefusesDocumentsThatAreNotATable) {
    for (const char* text : {"[]", "null", "{", "", R"({"a": 1,})"}) {
        EXPECT_THROW(loadMiniChart(text), FormatError) << text;
    }
}

TEST(MiniChart, BuiltInRowsAsCompiledIn) {
    MiniChart& table = miniChart();
    const auto entry = table.lookup("my_strat_files/My Awesome Strat.json");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->row.get("strat_file"), json::Value("My Awesome Strat.json"));
    const json::Object& stats = entry->otherData;
    // Integer and floating values stay distinct: this one is stored as 10000, final_value as
    // 10000.0.
    EXPECT_TRUE(stats.get("initial_value").isInt());
    EXPECT_EQ(stats.get("initial_value").asInt(), 10000);
    EXPECT_TRUE(stats.get("sharpe").isNull());
    EXPECT_EQ(stats.get("final_value"), json::Value(10000.0));
    EXPECT_EQ(json::encode(stats.get("final_holdings")),
              R"({"symbol":["SPY"],"current_price":["$ None"],"quantity":[0],)"
              R"("market_value":["$0.0"],"current_allocation":["0.0%"]})");
    // Checked first, since the loop would pass on an empty plot.
    ASSERT_EQ(entry->totalValuePlot.size(), 250u);
    for (const json::Value& value : entry->totalValuePlot)
        EXPECT_EQ(value, json::Value(10000.0));
}

// The compiled-in document is the file byte for byte, and already in export form, so an export
// can replace it as it is.
TEST(MiniChart, CompiledInDocumentsMatchTheirFiles) {
    const fs::path resources = fs::path(KESTROW_SOURCE_DIR) / "resources";
    const std::string miniChartFile = readFile(resources / "mini_chart.json");
    EXPECT_EQ(embedded::miniChartDocument(), miniChartFile);
    // Loading and encoding must return the same bytes, which pins key order, number forms and
    // layout together.
    EXPECT_EQ(encodeMiniChart(loadMiniChart(miniChartFile)), miniChartFile);
    EXPECT_EQ(embedded::allSymbolsDocument(), readFile(resources / "all_symbols.json"));
}

// The folder name carries the random seed and the test name, which keeps the tests of this fixture
// apart.
class MiniChartExport : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() /
            ("kestrow_export_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left; a path that does not exist is no error
        // here.
        fs::remove_all(folder);
        // Only lib is made, so the failing export still finds its own parent folder absent.
        fs::create_directories(folder / "lib");
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(MiniChartExport, ReadsBackAsTheSameTable) {
    MiniChart table = loadMiniChart(kSmallTable);
    // Mixes an integer with a float of equal value, a very small number and a long fraction, the
    // forms that a number writer can lose.
    ASSERT_TRUE(table.add("my_strat_files/Fresh.json",
                          json::parse(R"({"initial_value": 10000, "final_value": 10000.0,
                                          "next_trade": {"targets": {"SPY": 1.0}}})")
                              .asObject(),
                          json::Array{10000.0, 1e-7, 123456789.125}));
    const fs::path file = folder / "lib" / "mini_chart.json";
    // The temporary stream closes at the end of this statement, before the export opens the file.
    // The old text is longer than the new, so a write without truncation would leave a tail of x
    // that fails to load.
    std::ofstream(file) << "an older export that is longer than the new one will be ......"
                        << std::string(100000, 'x');
    writeMiniChartExport(table, file);

    const std::string text = readFile(file);
    // Pins the layout: four spaces for each level of nesting.
    EXPECT_TRUE(text.starts_with("{\n    \"the6040.json\": {\n        \"strat_file\""));
    const MiniChart back = loadMiniChart(text);
    // Deep equality tells 10000 from 10000.0 and follows key order.
    EXPECT_EQ(json::Value(back.rows()), json::Value(table.rows()));
    EXPECT_EQ(json::encode(back.rows()), json::encode(table.rows()));
}

TEST_F(MiniChartExport, FailureNamesTheFileAndLeavesTheTable) {
    MiniChart table = loadMiniChart(kSmallTable);
    const std::string before = json::encode(table.rows());
    const fs::path file = folder / "missing folder" / "mini_chart.json";
    try {
        writeMiniChartExport(table, file);
        // FAIL returns from the test, so the check after the handler runs only when the error
        // came.
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_NE(error.message().find(file.string()), std::string::npos) << error.message();
    }
    EXPECT_EQ(json::encode(table.rows()), before);
}

} // namespace
