// The built-in samples end to end: every sample back-tested by the engine on the real bars,
// through a pre-seeded bar cache, gives exactly the figures of its built-in cached row.

#include "ai_strategy.h"
#include "tables/all_symbols.h"
#include "json.h"
#include "tables/output.h"
#include "tables/sample_categories.h"
#include "sample_results.h"
#include "strategy_tree.h"
#include "shared_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include <unistd.h>

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using json::Array;
using json::Object;
using json::Value;

// The sample files are read from the source tree, so the tests see the files as they stand there.
const fs::path kSamples = fs::path(KESTROW_SOURCE_DIR) / "resources" / "strat_files";

Object loadSample(const std::string& file) {
    std::ifstream in(kSamples / file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return json::parse(text.str()).asObject();
}

TEST(BuiltInSamples, EveryCategoryFileIsASampleAndEverySampleHasACategory) {
    std::set<std::string> onDisk;
    // Takes in whatever the folder holds, so a stray file of another kind also makes the
    // comparison fail.
    for (const auto& entry : fs::directory_iterator(kSamples))
        onDisk.insert(entry.path().filename().string());
    const std::vector<std::string> listed = samples::sampleFilesInOrder();
    // Compared as sets, which checks both directions at once; the order is the concern of the row
    // test further down.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), onDisk);
}

// The studio runs a strategy only when it has no problem against the ticker directory.
TEST(BuiltInSamples, HaveNoProblemAgainstTheTickerDirectory) {
    const std::unordered_set<std::string> known = All_symbols().keySet();
    // Compared with an empty list, not just tested for emptiness, so a failure prints the problems
    // themselves.
    for (const std::string& file : samples::sampleFilesInOrder())
        EXPECT_EQ(problemsWith(loadSample(file), known), std::vector<std::string>{}) << file;
}

TEST(BuiltInSamples, AssetsCarryTheirDirectoryNames) {
    for (const std::string& file : samples::sampleFilesInOrder()) {
        for (const Object& node : iterNodes(loadSample(file))) {
            if (json::textOf(node, "step") != "asset") continue;
            const std::string ticker = json::textOf(node, "ticker");
            const std::optional<std::string_view> name = All_symbols().nameFor(ticker);
            // Must stop the test here, since the next line dereferences the name.
            ASSERT_TRUE(name) << ticker << " in " << file;
            EXPECT_EQ(json::textOf(node, "name"), *name) << file;
        }
    }
}

TEST(BuiltInSampleRows, StandInCategoryOrderFollowedByTheUntradedRow) {
    std::vector<std::string> keys;
    for (const auto& [key, row] : miniChart().rows())
        keys.push_back(key);
    std::vector<std::string> expected = samples::sampleFilesInOrder();
    expected.push_back("My Awesome Strat.json");
    // The vectors are compared in order, so a row that moved fails just as a missing one does.
    EXPECT_EQ(keys, expected);
}

// One shared bar cache for every run, made from the price files once.
class SampleRun : public ::testing::TestWithParam<std::string> {
protected:
    // Runs once before the first sample. Without the price folder it leaves both paths empty,
    // which SetUp takes as the sign to skip.
    static void SetUpTestSuite() {
        if (!fs::is_directory(kestrow::testing::sharedPricesDir())) return;
        // The process id keeps test processes that run side by side out of each other's cache.
        scratch_ = fs::temp_directory_path() /
                   ("kestrow-sample-results-test-" + std::to_string(::getpid()));
        cache_ = scratch_ / "alpaca_data";
        samples::seedBarCache(kestrow::testing::sharedPricesDir(), cache_);
    }
    static void TearDownTestSuite() {
        // The path is empty when the set-up returned early, and then there is nothing to remove.
        if (!scratch_.empty()) fs::remove_all(scratch_);
    }
    void SetUp() override {
        if (cache_.empty()) GTEST_SKIP() << "no price folder at " << kestrow::testing::sharedPricesDir();
    }

    // Static, because gtest makes a new fixture object for each sample while the cache has to
    // outlast them.
    static inline fs::path scratch_;
    static inline fs::path cache_;
};

TEST_P(SampleRun, GivesTheFiguresOfItsBuiltInRow) {
    const std::string file = GetParam();
    // The lookup takes the name with its folder, whereas rows() lists bare file names.
    const std::optional<MiniChartEntry> entry = miniChart().lookup("strat_files/" + file);
    ASSERT_TRUE(entry) << "no built-in row for " << file;

    const Object result = samples::backtestSample(loadSample(file), cache_);
    const Object stats = result.get("other_data").asObject();
    // Goes through the figures of the row, so extra figures in the run's result do not matter.
    for (const auto& [key, value] : entry->otherData)
        EXPECT_EQ(stats.get(key), value) << key;
    // Guards the loop above, which would pass on a row that had lost some of its figures.
    EXPECT_EQ(entry->otherData.size(), 6u);

    // The cached curve is the run's own daily total value, thinned: it starts on the first day,
    // ends on the last and picks days in order in between.
    const Array days = result.get("stack_plot_data").asObject().get("total_value").asArray();
    const Array& curve = entry->totalValuePlot;
    // The length is checked before the curve is indexed by its size below.
    ASSERT_EQ(curve.size(), samples::kCurvePoints);
    ASSERT_FALSE(days.empty());
    EXPECT_EQ(curve.at(0), days.at(0));
    EXPECT_EQ(curve.at(curve.size() - 1), days.at(days.size() - 1));
    // Walks both lists forward together. For days 10, 11, 12 and curve 10, 12, the first value
    // matches day 0, then day 1 is passed over and day 2 matches; the curve 12, 10 would run out
    // of days.
    std::size_t day = 0;
    for (const Value& value : curve) {
        while (day < days.size() && days.at(day) != value)
            ++day;
        ASSERT_LT(day, days.size())
            << "curve value " << json::encode(value) << " is not a later day of the run";
        // Steps past the matched day, so two equal curve values need two days.
        ++day;
    }
}

// gtest takes only letters, digits and underscores in these names. Two files such as a-b.json and
// a_b.json would both become a_b_json, so the index is added to keep them apart.
std::string testNameOf(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (const char c : info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(EverySample, SampleRun, ::testing::ValuesIn(samples::sampleFilesInOrder()),
                         testNameOf);

} // namespace
} // namespace kestrow
