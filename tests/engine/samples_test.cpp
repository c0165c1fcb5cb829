// The built-in sample strategies and the resource files shipped beside them.

#include "ai_strategy.h"
#include "json.h"
#include "numbers.h"
#include "text.h"
#include "strategy_tree.h"
#include "tembla.h"
#include "shared_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace kestrow {
namespace {

namespace fs = std::filesystem;

// The root comes from a macro fixed at compile time, so neither arguments nor environment
// variables can point these tests at another resources folder.
const fs::path kResources = fs::path(KESTROW_SOURCE_DIR) / "resources";

// Binary mode keeps line endings exactly as stored, which the byte-for-byte comparison with the
// encoder depends on. A file that cannot be opened gives an empty string rather than an error, so
// the failure shows up later, in whatever uses the text.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> sampleFileNames() {
    std::vector<std::string> names;
    const fs::path dir = kResources / "strat_files";
    if (fs::is_directory(dir))
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order. Sorting keeps each file at the same index from
    // run to run, and that index becomes part of the test name.
    std::sort(names.begin(), names.end());
    return names;
}

// The tickers with real bars in the shared price folder; empty when the folder is absent.
std::set<std::string> tickersWithBars() {
    std::set<std::string> tickers;
    const fs::path dir = kestrow::testing::sharedDataDir() / "prices";
    if (!fs::is_directory(dir)) return tickers;
    // The stem becomes the ticker, so "SPY.csv" yields "SPY". The extension match is case
    // sensitive: a ".CSV" file is passed over.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".csv") tickers.insert(entry.path().stem().string());
    return tickers;
}

Object loadSample(const std::string& fileName) {
    return json::parse(readFile(kResources / "strat_files" / fileName)).asObject();
}

// Returns the keys in the object's own iteration order, without sorting, because the shape test
// compares order as well as presence.
std::vector<std::string> keysOf(const Object& node) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : node)
        keys.push_back(key);
    return keys;
}

using Keys = std::vector<std::string>;

// The key order the studio's creators write for each kind of block, so a sample looks exactly
// like a strategy built by hand in the studio.
const Keys& expectedKeys(const Object& node) {
    // The lists are static because the function returns references to them; they are built once
    // and stay valid after the call.
    static const Keys root = {
        "id", "step", "name", "description", "rebalance", "rebalance-corridor-width", "children"};
    static const Keys asset = {"step", "ticker", "name"};
    static const Keys group = {"step", "name", "children"};
    static const Keys weighting = {"step", "children"};
    static const Keys inverseVol = {"step", "window-days", "children"};
    // A fixed comparison has no "rhs-fn" or "rhs-window-days". It also places "lhs-window-days"
    // after "lhs-fn", while the versus form below places it before, so the two lists cannot be
    // merged.
    static const Keys fixedThen = {
        "step",    "is-else-condition?", "rhs-fixed-value?", "lhs-fn",  "lhs-window-days",
        "lhs-val", "comparator",         "rhs-val",          "children"};
    static const Keys versusThen = {
        "step",       "is-else-condition?", "lhs-window-days", "lhs-fn", "lhs-val",
        "comparator", "rhs-fixed-value?",   "rhs-window-days", "rhs-fn", "rhs-val",
        "children"};
    static const Keys elseBranch = {"step", "is-else-condition?", "children"};
    static const Keys filter = {"step",     "select?",    "select-fn",           "select-n",
                                "sort-by?", "sort-by-fn", "sort-by-window-days", "children"};
    // An empty list marks a step with no known shape. No real shape is empty, so the caller can
    // test for this before comparing.
    static const Keys unknown = {};
    const std::string step = json::textOf(node, "step");
    if (step == "root") return root;
    if (step == "asset") return asset;
    if (step == "group") return group;
    if (step == "wt-cash-equal" || step == "wt-cash-specified" || step == "if") return weighting;
    if (step == "wt-inverse-vol") return inverseVol;
    if (step == "filter") return filter;
    if (step == "if-child") {
        // The else flag is tested first because an else branch carries no comparison keys. After
        // that, any "rhs-fixed-value?" other than true selects the versus shape.
        if (node.get("is-else-condition?").isTrue()) return elseBranch;
        return node.get("rhs-fixed-value?").isTrue() ? fixedThen : versusThen;
    }
    return unknown;
}

bool isWholeNumberText(const Value& v) {
    // The explicit empty check is needed because all_of is true for an empty range. Text "20"
    // passes; the JSON number 20, "", "-5" and "2.5" do not.
    if (!v.isString() || v.asString().empty()) return false;
    return std::all_of(v.asString().begin(), v.asString().end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

class SampleFile : public ::testing::TestWithParam<std::string> {};

TEST_P(SampleFile, IsWrittenAsTheIndentedEncoderWritesIt) {
    const std::string bytes = readFile(kResources / "strat_files" / GetParam());
    const std::string encoded = json::encodeIndented(json::parse(bytes));
    // The four-iterator form stops at the end of the shorter text. If the file has 101 bytes and
    // the encoding matches its first 100, the offset is 100 and the message shows the one extra
    // byte. If the file is the shorter one, the offset equals its size, where substr still works
    // and returns an empty string.
    const auto at = std::mismatch(bytes.begin(), bytes.end(), encoded.begin(), encoded.end());
    const auto offset = static_cast<std::size_t>(at.first - bytes.begin());
    // Both texts are long; name the first difference instead of printing them whole.
    EXPECT_TRUE(encoded == bytes) << "first difference at byte " << offset << ": \""
                                  << bytes.substr(offset, 40) << "\"";
}

TEST_P(SampleFile, HasANamedRootWithOneSentenceOfDescription) {
    const Object root = loadSample(GetParam());
    EXPECT_EQ(json::textOf(root, "step"), "root");
    ASSERT_TRUE(root.get("name").isString());
    EXPECT_FALSE(root.get("name").asString().empty());
    ASSERT_TRUE(root.get("description").isString());
    const std::string description = root.get("description").asString();
    ASSERT_FALSE(description.empty());
    EXPECT_EQ(description.back(), '.');
    // A full stop followed by a space counts as a second sentence, so an abbreviation such as "vs.
    // " inside the description fails too.
    EXPECT_EQ(description.find(". "), std::string::npos) << description;
    EXPECT_EQ(root.get("rebalance-corridor-width"), Value(0.1));
}

TEST_P(SampleFile, BlocksHaveTheStudiosShapes) {
    const Object root = loadSample(GetParam());
    for (const Object& node : iterNodes(root)) {
        const std::string step = json::textOf(node, "step");
        const Keys& expected = expectedKeys(node);
        ASSERT_FALSE(expected.empty()) << "unknown step " << step;
        Keys keys = keysOf(node);
        // A weight depends on the parent, not on the block's own step, so it is left out of the
        // expected lists. It must come last: an asset with step, ticker, name, weight is cut to
        // step, ticker, name and then compared.
        if (node.contains("weight")) {
            EXPECT_EQ(keys.back(), "weight") << step;
            keys.pop_back();
        }
        EXPECT_EQ(keys, expected) << step << " in " << json::encode(node);

        if (step == "if") {
            const ChildrenView branches = children(node);
            // This has to be an ASSERT, since the lines below index both branches. The order is
            // fixed: the conditional branch first, the else branch second.
            ASSERT_EQ(branches.size(), 2u);
            // The type is checked separately because a missing flag would also satisfy the "not
            // true" check on the next line.
            EXPECT_TRUE(branches[0].get("is-else-condition?").isBool());
            EXPECT_FALSE(branches[0].get("is-else-condition?").isTrue());
            EXPECT_TRUE(branches[1].get("is-else-condition?").isTrue());
        }
        // Weighting blocks always hold a real choice: a one-child wrapper would be unwrapped
        // the moment the sample is opened.
        EXPECT_FALSE(isPassThrough(node)) << step;

        for (const Object& child : children(node)) {
            const bool weighted = step == "wt-cash-specified";
            // Checks both directions: children of "wt-cash-specified" must have a weight, and
            // children of any other block must not.
            EXPECT_EQ(child.contains("weight"), weighted) << json::encode(child);
            if (!weighted) continue;
            const Object weight = child.get("weight").asObject();
            // The numerator is text and the denominator is the number 100, so a 60 percent share
            // reads num "60", den 100.
            EXPECT_EQ(keysOf(weight), (Keys{"num", "den"}));
            EXPECT_TRUE(weight.get("num").isString());
            EXPECT_EQ(weight.get("den"), Value(100));
        }
        if (step == "wt-inverse-vol" || step == "filter") {
            for (const Object& child : children(node))
                EXPECT_EQ(json::textOf(child, "step"), "asset");
        }
    }
}

TEST_P(SampleFile, NumbersAreTypedAsTextAndFunctionsAreTheEngines) {
    const Object root = loadSample(GetParam());
    for (const Object& node : iterNodes(root)) {
        for (const char* key : {"lhs-window-days", "rhs-window-days", "window-days",
                                "sort-by-window-days", "select-n"}) {
            // Absent keys are skipped here; which keys a block must have is settled by the shape
            // test.
            if (!node.contains(key)) continue;
            EXPECT_TRUE(isWholeNumberText(node.get(key))) << key;
        }
        if (node.get("rhs-fixed-value?").isTrue()) {
            ASSERT_TRUE(node.get("rhs-val").isString());
            // Fixed values go through the engine's number parser, since the digits-only check
            // would refuse a text such as "0.5".
            EXPECT_TRUE(numbers::tryParsePlainDouble(node.get("rhs-val").asString()))
                << node.get("rhs-val").asString();
        }
        for (const char* key : {"lhs-fn", "rhs-fn", "sort-by-fn"}) {
            if (!node.contains(key)) continue;
            EXPECT_TRUE(tembla::supportedFns().contains(json::textOf(node, key)))
                << json::textOf(node, key);
        }
        if (node.contains("select-fn")) {
            const std::string direction = json::textOf(node, "select-fn");
            EXPECT_TRUE(direction == "top" || direction == "bottom") << direction;
        }
    }
}

TEST_P(SampleFile, NamesOnlyTickersWithRealBars) {
    const std::set<std::string> known = tickersWithBars();
    // GTEST_SKIP leaves the test at once and reports it as skipped, so a machine without price
    // data shows neither a pass nor a failure.
    if (known.empty()) GTEST_SKIP() << "no price folder at " << kestrow::testing::sharedDataDir() / "prices";
    const Object root = loadSample(GetParam());
    for (const Object& node : iterNodes(root)) {
        if (!node.contains("ticker")) continue;
        ASSERT_TRUE(node.get("ticker").isString());
        EXPECT_FALSE(node.get("ticker").asString().starts_with("[")) << "a ticker list";
    }
    const std::vector<std::string> symbols = findSymbols(root);
    // Without this check, a sample with no symbols would pass the loop below without testing
    // anything.
    EXPECT_FALSE(symbols.empty());
    for (const std::string& symbol : symbols)
        EXPECT_TRUE(known.contains(symbol)) << symbol;
}

TEST_P(SampleFile, HasNoProblemOnTheTickersWithBars) {
    const std::set<std::string> withBars = tickersWithBars();
    if (withBars.empty()) GTEST_SKIP() << "no price folder at " << kestrow::testing::sharedDataDir() / "prices";
    const std::unordered_set<std::string> known(withBars.begin(), withBars.end());
    const std::vector<std::string> problems = problemsWith(loadSample(GetParam()), known);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// Flattens the tree into its steps in walk order. Depth is not recorded, so two different nestings
// can give the same list.
std::vector<std::string> stepsOf(const Object& tree) {
    std::vector<std::string> steps;
    for (const Object& node : iterNodes(tree))
        steps.push_back(json::textOf(node, "step"));
    return steps;
}

TEST_P(SampleFile, ReadsBackFromItsOwnTemblaPrint) {
    const Object tree = loadSample(GetParam());
    const std::string text = tembla::convertToTembla(tree);
    const Object back = tembla::convertToJson(text);
    // Compares the second print with the first instead of comparing the trees key by key. A field
    // the print leaves out would go unnoticed here; the steps and symbols are therefore compared
    // separately.
    EXPECT_EQ(tembla::convertToTembla(back), text);
    EXPECT_EQ(stepsOf(back), stepsOf(tree)) << text;
    EXPECT_EQ(findSymbols(back), findSymbols(tree));
}

std::string testNameOf(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (const char c : info.param)
        name += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    // Googletest needs unique names. "a-b.json" and "a b.json" both become "a_b_json", and the
    // index keeps them apart, as in "a_b_json_3".
    return name + "_" + std::to_string(info.index);
}

// The folder is read when the test program runs, so a new sample gets the whole suite without
// being listed here.
INSTANTIATE_TEST_SUITE_P(All, SampleFile, ::testing::ValuesIn(sampleFileNames()), testNameOf);

// Every regular file in the folder counts, whatever its extension, so adding or removing one means
// updating this number.
TEST(SampleFiles, AreAllThere) {
    // A missing resources folder would otherwise leave the suite above silently empty.
    EXPECT_EQ(sampleFileNames().size(), 88u);
}

TEST(LibResources, FunctionListsDescribeExactlyTheEnginesFunctions) {
    const Object catalogue =
        json::parse(readFile(kResources / "lib" / "func_list.json")).asObject();
    std::set<std::string> keys;
    for (const auto& [key, entry] : catalogue) {
        keys.insert(key);
        EXPECT_TRUE(entry.asObject().get("name").isString()) << key;
    }
    // Set equality fails both for a function without an entry and for an entry without a function.
    EXPECT_EQ(keys, tembla::supportedFns());

    std::set<std::string> calls;
    for (const auto& [call, key] : tembla::indicatorTable())
        calls.insert(call);
    const Array generated =
        json::parse(readFile(kResources / "lib" / "generated_func_list.json")).asArray();
    // Calls and keys are gathered separately because several calls may share one key. The sets
    // also absorb repeats, so a duplicated item does not fail the comparison.
    std::set<std::string> generatedCalls, generatedKeys;
    for (const Value& item : generated) {
        generatedCalls.insert(json::textOf(item.asObject(), "call"));
        generatedKeys.insert(json::textOf(item.asObject(), "key"));
    }
    EXPECT_EQ(generatedCalls, calls);
    EXPECT_EQ(generatedKeys, tembla::supportedFns());

    const Object docs =
        json::parse(readFile(kResources / "lib" / "generated_func_list_docs.json")).asObject();
    std::set<std::string> documented;
    for (const auto& [call, doc] : docs) {
        documented.insert(call);
        // Binding the table once ensures that begin and end come from the same container.
        const auto& table = tembla::indicatorTable();
        const auto row = std::find_if(table.begin(), table.end(),
                                      [&](const auto& r) { return r.first == call; });
        // Must stop the test on failure, because the next check dereferences row.
        ASSERT_NE(row, table.end()) << call;
        EXPECT_EQ(json::textOf(doc.asObject(), "key"), row->second) << call;
    }
    // The loop has shown that every documented call is in the table; this adds the reverse, that
    // no call lacks documentation.
    EXPECT_EQ(documented, calls);
}

TEST(LibResources, RandomPromptsOfferUsableSuggestions) {
    std::istringstream lines(readFile(kResources / "lib" / "random_prompts.txt"));
    std::set<std::string> prompts;
    std::string line;
    while (std::getline(lines, line)) {
        const std::string trimmed(text::trim(line));
        // The Create page drops lines of 20 characters or fewer.
        EXPECT_GT(trimmed.size(), 20u) << line;
        // Trimmed text is what gets compared, so lines differing only in surrounding spaces count
        // as repeats.
        EXPECT_TRUE(prompts.insert(trimmed).second) << "repeated: " << line;
    }
    // A missing file reads as empty text and skips the loop entirely; this check turns that into a
    // failure.
    EXPECT_FALSE(prompts.empty());
}

} // namespace
} // namespace kestrow
