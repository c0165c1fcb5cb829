/*
 * Checks the reader, which turns Tembla text into a tree of JSON blocks, and the printer, which
 * turns such a tree back into text. Reader tests pass text to convertToJson and compare the
 * encoded tree, a field picked out of it, or the message of the failure. Printer tests parse a
 * JSON tree, pass it to convertToTembla and compare the text exactly. Some tests chain the two to
 * show what survives a round trip and what does not. The helpers in the unnamed namespace wrap a
 * value in just enough Tembla to read it, and the tests change no shared state, so their order
 * does not matter.
 */
#include "tembla.h"

#include "indicators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

using namespace kestrow;
using namespace kestrow::tembla;

namespace {

// Reads the bytes unchanged, since binary mode does no newline translation. A file that cannot be
// opened gives an empty string.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(KESTROW_SOURCE_DIR) + "/tests/fixtures/tembla/" + name,
                     std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Encoding the tree makes key order and the kind of each value part of the comparison: "20" as
// text and 20 as a number give different strings.
std::string read(const std::string& text) {
    return json::encode(convertToJson(text));
}

// The message of the FormatError the text fails with.
std::string formatErrorOf(const std::string& text) {
    // Only FormatError is caught. Another exception type leaves the helper and fails the calling
    // test, so a row also pins the kind of failure and not just its wording.
    try {
        convertToJson(text);
    } catch (const FormatError& e) {
        return e.message();
    }
    // Text that reads without complaint comes back as an ordinary string, so the row fails as a
    // plain mismatch that shows what happened.
    return "(read without a format error)";
}

// Weight() returns the asset block itself with a "weight" object added, and the number sits under
// "num" in that object.
std::string weightNum(const std::string& number) {
    const json::Object asset = convertToJson("Weight(" + number + ", Asset(\"A\"))");
    return json::textOf(asset.get("weight").asObject(), "num");
}

// The first child of an If block is the branch that carries the condition; the second is the ELSE
// branch. A right side that is not a function call ends up in "rhs-val" of the first one.
std::string fixedRightValue(const std::string& number) {
    const json::Object ifBlock =
        convertToJson("If(CurrentPrice('SPY', 1), gt, " + number + ", [], [])");
    return json::textOf(ifBlock.get("children").asArray()[0].asObject(), "rhs-val");
}

// What Asset("A") reads as. The call carries a ticker but no name, so the reader fills in a fixed
// one.
const std::string kAsset = R"({"step":"asset","ticker":"A","name":"dunno"})";

} // namespace

TEST(TemblaReader, EveryCallGivesItsBlockWithKeysInOrder) {
    // Rows cover defaults as well as plain mapping: Strategy([]) gains an id, a name and rebalance
    // settings that its text never mentions. Windows of conditions and of WeightInverseVolatility
    // are stored as text, so 20 and 20.0 stay distinct, while Select and SortBy keep real numbers.
    // In the row with None and window_days=5, the positional None counts as given: the keyword
    // does not replace it, and no "window-days" key is written.
    const struct {
        const char* text;
        std::string json;
    } cases[] = {
        {"Strategy([])",
         R"({"id":"mFye1tuBkZZt3sf9T3br","step":"root","name":"name","description":"",)"
         R"("rebalance":"none","rebalance-corridor-width":0.1,"children":[]})"},
        {"Asset('A')", kAsset},
        {R"(Group("Tech", [Asset("A")]))",
         R"({"step":"group","name":"Tech","children":[)" + kAsset + "]}"},
        {R"(WeightEqual([Asset("A")]))", R"({"step":"wt-cash-equal","children":[)" + kAsset + "]}"},
        {R"(WeightSpecified([Weight(60, Asset("A")), Weight(40.0, Asset("B"))]))",
         R"({"step":"wt-cash-specified","children":[)"
         R"({"step":"asset","ticker":"A","name":"dunno","weight":{"num":"60","den":100}},)"
         R"({"step":"asset","ticker":"B","name":"dunno","weight":{"num":"40.0","den":100}}]})"},
        {"WeightSpecified([])", R"({"step":"wt-cash-specified","children":[]})"},
        // One weighted child: the child itself, no weighting block.
        {R"(WeightSpecified([Weight(100, Asset("A"))]))",
         R"({"step":"asset","ticker":"A","name":"dunno","weight":{"num":"100","den":100}})"},
        {R"(WeightInverseVolatility([Asset("A")], 20))",
         R"({"step":"wt-inverse-vol","children":[)" + kAsset + R"(],"window-days":"20"})"},
        {R"(WeightInverseVolatility([Asset("A")], window_days=20.0))",
         R"({"step":"wt-inverse-vol","children":[)" + kAsset + R"(],"window-days":"20.0"})"},
        {R"(WeightInverseVolatility([Asset("A")], window_days = 20))",
         R"({"step":"wt-inverse-vol","children":[)" + kAsset + R"(],"window-days":"20"})"},
        {R"(WeightInverseVolatility([Asset("A")]))",
         R"({"step":"wt-inverse-vol","children":[)" + kAsset + "]}"},
        {R"(WeightInverseVolatility([Asset("A")], None, window_days=5))",
         R"({"step":"wt-inverse-vol","children":[)" + kAsset + "]}"},
        // "return" as the direction is replaced; count and window stay as written.
        {R"(Select("return", 2, SortBy("cumulative-return", 60, [Asset("A")])))",
         R"({"select?":true,"children":[)" + kAsset +
             R"(],"select-fn":"cumulative-return","select-n":2,"sort-by-fn":"cumulative-return",)"
             R"("sort-by-window-days":60,"id":"61361024-5ebc-4443-aa64-c76a20156533",)"
             R"("sort-by?":true,"step":"filter"})"},
        {R"(If(CurrentPrice("SPY", 1), "gt", MovingAverage("QQQ", 200), [Asset("A")], Else([])))",
         R"({"step":"if","children":[{"children":[)" + kAsset +
             R"(],"editing":true,"is-else-condition?":false,"lhs-fn":"current-price",)"
             R"("lhs-window-days":"1","lhs-val":"SPY","comparator":"gt","step":"if-child",)"
             R"("suppress-incomplete-warnings?":true,"rhs-fixed-value?":false,)"
             R"("rhs-fn":"moving-average-price","rhs-window-days":"200","rhs-val":"QQQ"},)"
             R"({"step":"if-child","is-else-condition?":true,"children":[]}]})"},
        // A plain ELSE list, a bare comparator, a fixed right value and a real left window.
        {R"(If(Volatility("SPY", 20.0), lte, 0.5, [], [Asset("A")]))",
         R"({"step":"if","children":[{"children":[],"editing":true,"is-else-condition?":false,)"
         R"("lhs-fn":"standard-deviation-price","lhs-window-days":"20.0","lhs-val":"SPY",)"
         R"("comparator":"lte","step":"if-child","suppress-incomplete-warnings?":true,)"
         R"("rhs-fixed-value?":true,"rhs-val":"0.5"},{"step":"if-child","is-else-condition?":true,)"
         R"("children":[)" +
             kAsset + "]}]}"},
    };
    // The rows share one assertion, so the text is added to the failure to tell which row broke.
    for (const auto& c : cases)
        EXPECT_EQ(read(c.text), c.json) << c.text;
}

// Each call the assistant is told about must reach the engine routine its description names
// ("Volatility: standard deviation of the price"): a call read as the wrong key still back-tests,
// on the wrong figure. The closes tell every routine apart; the figures are worked out by hand
// from the descriptions, over a window of 3 on the last day.
TEST(Tembla, IndicatorCallsAndTheirEngineKeys) {
    // Over a window of 3 the price figures use 120, 90 and 99, whose mean is 103. The figures
    // built on daily moves need the close before the window as well, which is why there are four
    // closes: the moves are +20, -30 and +9.
    const std::vector<double> closes{100, 120, 90, 99};
    const double r1 = 0.2, r2 = -0.25, r3 = 0.1; // the daily returns
    // Works out to 0.05 / 3, about 0.0167.
    const double meanReturn = (r1 + r2 + r3) / 3;
    // The drawdown is 30 / 120 = 0.25, from the peak of 120 down to 90. The exponential average is
    // 103.33 * 0.5 + 49.5, about 101.17. Both deviations divide by 3, not by 2: for prices the
    // distances from 103 are 17, 13 and 4, giving the root of 474 / 3 = 158, about 12.57. The
    // strength index comes to about 49.15.
    const struct {
        const char* call;
        double lastDay;
    } calls[] = {
        {"CumulativeReturn", 99.0 / 100 - 1},
        {"MaxDrawdown", (120.0 - 90) / 120},
        {"MovingAverage", (120.0 + 90 + 99) / 3},
        // Seeded with the mean of the first three closes, then k = 2 / (3 + 1).
        {"ExponentialMovingAveragePrice", (100.0 + 120 + 90) / 3 * 0.5 + 99 * 0.5},
        {"CurrentPrice", 99},
        {"Volatility", std::sqrt((17.0 * 17 + 13 * 13 + 4 * 4) / 3)},
        {"StandardDeviationReturn",
         std::sqrt((std::pow(r1 - meanReturn, 2) + std::pow(r2 - meanReturn, 2) +
                    std::pow(r3 - meanReturn, 2)) /
                   3)},
        {"MovingAverageReturn", meanReturn},
        // Gains 20 + 9 and losses 30 over three days.
        {"RelativeStrength", 100 - 100 / (1 + (29.0 / 3) / (30.0 / 3))},
    };
    // Gathers the distinct keys. Two calls read as the same key would leave the set smaller than
    // the table, which the size check after the loop catches.
    std::set<std::string> keys;
    for (const auto& [call, lastDay] : calls) {
        // The same function stands on both sides of the comparison, so one reading checks the left
        // and the right mapping. The right one gets None as its window, which must become empty
        // text and not "null".
        const json::Object then =
            convertToJson(std::string("If(") + call + "('SPY', 3), gt, " + call +
                          "('QQQ', None), [], [])")
                .get("children")
                .asArray()[0]
                .asObject();
        const std::string key = then.get("lhs-fn").asString();
        keys.insert(key);
        EXPECT_EQ(then.get("rhs-fn"), json::Value(key)) << call;
        EXPECT_EQ(then.get("rhs-window-days"), json::Value("")) << call;
        // The key just read is what selects the routine, so a wrong mapping shows up as a wrong
        // figure. The window goes in as text, the form the tree stores it in, and the last element
        // of the series belongs to the last close.
        const std::vector<double> series = computeIndicator(normalizeFnName(key), "3", closes);
        // A small tolerance is needed because the routine may add and divide in another order than
        // the hand-written expression, which changes the last bits of a double.
        EXPECT_NEAR(series.back(), lastDay, 1e-12) << call << " read as " << key;
        // The printer names the call from the key.
        EXPECT_EQ(_temblaNameFor(key), call);
        // Checks just the condition, up to its line break; the branches after it are compared in
        // full by the printer tests. Quotes come out double and the space after the comma is gone,
        // whatever the input used.
        EXPECT_TRUE(convertToTembla(convertToJson(std::string("If(") + call + "('SPY', 3), gt, 1, [], [])"))
                        .starts_with(std::string("If(") + call + "(\"SPY\",3),gt,1,\n"))
            << call;
    }
    // Together these three checks tie the calls above to the indicator table: as many distinct
    // keys as calls, as many table entries as calls, and supportedFns() equal to the keys found.
    // An indicator added to the table therefore needs a row here too.
    EXPECT_EQ(keys.size(), std::size(calls));
    EXPECT_EQ(indicatorTable().size(), std::size(calls));
    EXPECT_EQ(supportedFns(), keys);
    // A name outside the table gives empty text and no error.
    EXPECT_EQ(_temblaNameFor("RSI"), "");
}

TEST(TemblaReader, NumberTexts) {
    // Numbers are stored in a normalised spelling, not copied from the source: a leading plus and
    // leading zeros go, ".5" gains its zero, and a real keeps a fraction, so "1e3" becomes
    // "1000.0" while "5" stays "5". Tuples read as lists, and quotes vanish even inside a list.
    const std::pair<const char*, const char*> cases[] = {
        {"5", "5"},
        {"5.0", "5.0"},
        {"0.5", "0.5"},
        {"-5", "-5"},
        {"+5", "5"},
        {".5", "0.5"},
        {"5.", "5.0"},
        {"1e3", "1000.0"},
        {"2.25", "2.25"},
        {"-0.0", "-0.0"},
        {"1E-7", "1e-7"},
        {"007", "7"},
        {"[1, 2.0]", "[1, 2.0]"},
        {"(1,2)", "[1, 2]"},
        {"['a', \"b\"]", "[a, b]"},
        {"'20'", "20"},
        {"True", "true"},
        {"None", "null"},
    };
    for (const auto& [number, text] : cases) {
        // Weights and fixed right-hand values must spell a number the same way, although they are
        // stored in different blocks.
        EXPECT_EQ(weightNum(number), text) << number;
        EXPECT_EQ(fixedRightValue(number), text) << number;
    }
}

TEST(TemblaReader, UnlistedFunctionsKeepTheirParameterList) {
    // For a function outside the table, whatever follows the ticker is gathered into one list, so
    // a single 14 becomes "[14]". An argument that is already a list is not wrapped again, and a
    // string is parsed as a JSON list. Listed functions keep a bare window such as "1" instead.
    const std::pair<const char*, const char*> cases[] = {
        {"RSI('SPY', 14)", "[14]"},
        {"RSI('SPY', 14, 2.5)", "[14, 2.5]"},
        {"RSI('SPY', [14])", "[14]"},
        {"RSI('SPY', '[14, 3]')", "[14, 3]"},
    };
    for (const auto& [call, window] : cases) {
        const json::Object then = convertToJson(std::string("If(") + call + ", gt, 30, [], [])")
                                      .get("children")
                                      .asArray()[0]
                                      .asObject();
        // With no key to translate to, the function name itself is stored.
        EXPECT_EQ(json::textOf(then, "lhs-fn"), "RSI") << call;
        EXPECT_EQ(json::textOf(then, "lhs-val"), "SPY") << call;
        EXPECT_EQ(json::textOf(then, "lhs-window-days"), window) << call;
    }
}

TEST(TemblaReader, LayoutCommentsTrailingCommasTuplesAndTexts) {
    // The hash inside 'a#b' belongs to the name, while those outside quotes start a comment that
    // runs to the end of the line. Blanks and comments may stand between a name and its
    // parenthesis. A backslash just lets the next character through: \n inside the ticker gives
    // the letter n, not a line break.
    const std::string text = "# a strategy\n"
                             "Group  # the name comes next\n"
                             "  ( 'a#b',\n"
                             "    ( Asset ( \"A\" , ) , Asset('x\\'y\\\"z\\n') , ) ,  # tuple\n"
                             "  )  # done\n";
    // The backslash is dropped and the multi-byte character after it stays whole.
    EXPECT_EQ(read("Asset('\\é€')"), R"({"step":"asset","ticker":"é€","name":"dunno"})");
    EXPECT_EQ(read(text), R"({"step":"group","name":"a#b","children":[)" + kAsset +
                              R"(,{"step":"asset","ticker":"x'y\"zn","name":"dunno"}]})");
}

TEST(TemblaReader, ElseCallAndPlainListAreTheSame) {
    // Uses two assets in the ELSE part, so that losing or reordering one would show.
    const std::string withElse =
        read("If(CurrentPrice('SPY', 1), gt, 1, [Asset('A')], Else([Asset('B'), Asset('C')]))");
    EXPECT_EQ(withElse,
              read("If(CurrentPrice('SPY', 1), gt, 1, [Asset('A')], [Asset('B'), Asset('C')])"));
    // Equality alone would also hold if both forms put the assets in the wrong branch, so this
    // pins B as the first child of the ELSE branch.
    EXPECT_NE(
        withElse.find(R"("is-else-condition?":true,"children":[{"step":"asset","ticker":"B")"),
        std::string::npos);
}

TEST(TemblaReader, KeywordsAreIgnoredButForTheWindow) {
    // Keywords do not take up a position: 'g' is still the first positional argument although
    // colour='red' precedes it, and name='other' does not override it.
    EXPECT_EQ(read("Group(colour='red', 'g', [], name='other')"),
              R"({"step":"group","name":"g","children":[]})");
    // When the keyword is repeated, the last value wins.
    EXPECT_EQ(read("WeightInverseVolatility([], window_days=5, window_days=7)"),
              R"({"step":"wt-inverse-vol","children":[],"window-days":"7"})");
    // A positional window wins over the keyword.
    EXPECT_EQ(read("WeightInverseVolatility([], window_days=5, 9)"),
              R"({"step":"wt-inverse-vol","children":[],"window-days":"9"})");
}

TEST(TemblaReader, ReadingFailuresNameTheLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "Tembla line 1: unexpected end of text"},
        {"Strategy([\n  Asset(\"A\"),\n", "Tembla line 3: unexpected end of text"},
        {"Strategy([Asset(\"A\")", "Tembla line 1: expected \"]\""},
        {"Strategy([Asset(\"A\")\n\n", "Tembla line 3: expected \"]\""},
        {"Strategy([Asset(\"A\"]", "Tembla line 1: expected \")\""},
        {"Group('g', (Asset('A'), Asset('B')])", "Tembla line 1: expected \")\""},
        {"Strategy([\n    Asset(SPY)\n])", "Tembla line 2: unknown name SPY"},
        {"Strategy([Asset(x == 1)])", "Tembla line 1: unknown name x"},
        {"Strategy(\n[Asset(\"SPY)])", "Tembla line 2: unterminated string"},
        {"Asset('SPY\\", "Tembla line 1: unterminated string"},
        {"Asset(-)", "Tembla line 1: bad number"},
        {"Asset(+.e5)", "Tembla line 1: bad number"},
        {"Asset(\n1e999)", "Tembla line 2: bad number"},
        {"Asset(@)", "Tembla line 1: unexpected \"@\""},
        // Control characters never reach a console or a prompt as they are.
        {"Asset(\x01)", "Tembla line 1: unexpected \"\\u0001\""},
        {"Asset('A')\x1b[31m", "Tembla line 1: unexpected \"\\u001B\""},
        {"Asset('A')\x7f", "Tembla line 1: unexpected \"\\u007F\""},
        {"Asset(\"é\") é", "Tembla line 1: unexpected \"é\""},
        {"Asset(\"A\")\n# end\n)", "Tembla line 3: unexpected \")\""},
        {"Strategy @", "Tembla line 1: unknown name Strategy"},
        // Only well-formed UTF-8 can be stored as JSON.
        {"Asset(\n'A\xF0pp')", "Tembla line 2: unexpected \"\xEF\xBF\xBD\""},
        {"Asset('\xED\xA0\x80')", "Tembla line 1: unexpected \"\xEF\xBF\xBD\""},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(formatErrorOf(text), message) << text;
}

TEST(TemblaReader, CallFailuresCarryNoLinePrefix) {
    // These failures concern the arguments of a call and not the spelling of the text, so the
    // message names the call, even for the row that starts with two blank lines. The order of
    // checks shows too: RSI('SPY') is reported as an unknown function, whereas CurrentPrice('SPY')
    // is missing an argument. A twenty-digit integer does not fit in 64 bits and fails with its
    // own message.
    const std::pair<const char*, const char*> cases[] = {
        {"Strategy()", "Strategy() is missing an argument"},
        {"\n\nStrategy(5)", "Strategy() expects a list"},
        {"Asset(ticker='SPY')", "Asset() is missing an argument"},
        {"Group('g')", "Group() is missing an argument"},
        {"Group('g', Asset('A'))", "Group() expects a list"},
        {"Else(5)", "Else() expects a list"},
        {"WeightEqual()", "WeightEqual() is missing an argument"},
        {"WeightSpecified(Asset('A'))", "WeightSpecified() expects a list"},
        {"Weight(50)", "Weight() is missing an argument"},
        {"WeightInverseVolatility(window_days=20)",
         "WeightInverseVolatility() is missing an argument"},
        {"SortBy('cumulative-return', 20, Asset('A'))", "SortBy() expects a list"},
        {"Select('top', 1)", "Select() is missing an argument"},
        {"If(CurrentPrice('SPY'), gt, 1, [], [])", "CurrentPrice() is missing an argument"},
        {"If(CurrentPrice('SPY', 1), gt)", "If() is missing an argument"},
        {"If(5, gt, 1, [], [])", "If() needs a function on the left"},
        {"If(CurrentPrice('SPY', 1), gt, 1)", "If() is missing an argument"},
        {"If(CurrentPrice('SPY', 1), gt, 1, Asset('A'))", "If() expects a list"},
        {"If(CurrentPrice('SPY', 1), gt, 1, [Asset('A')])", "If() is missing an argument"},
        {"If(CurrentPrice('SPY', 1), gt, 1, [], Asset('A'))", "If() expects a list"},
        {"If(RSI('SPY'), gt, 1, [], [])", "unknown Tembla function RSI"},
        {"If(RSI(14, 2), gt, 1, [], [])", "unknown Tembla function RSI"},
        {"Strategy([Asset(CurrentPrice('SPY', 1))])",
         "CurrentPrice() can only be compared inside If()"},
        // A name outside the indicator table is taken for a misspelt block.
        {"If(CurrentPrice('SPY', 1), gt, 1, [RSI('SPY', 2)], [])", "unknown Tembla function RSI"},
        {"Strategy([Assets(\"SPY\")])", "unknown Tembla function Assets"},
        {"Strategy([Assets(\"SPY\", 3)])", "unknown Tembla function Assets"},
        {"Strategy([Groups('g', [Asset('A')])])", "unknown Tembla function Groups"},
        {"Asset(99999999999999999999)", "Invalid radix-10 number"},
        {"[Asset('A')]", "Tembla must start with Strategy([...])"},
        {"5", "Tembla must start with Strategy([...])"},
        {"'Strategy([])'", "Tembla must start with Strategy([...])"},
        {"gt", "Tembla must start with Strategy([...])"},
        {"CurrentPrice('SPY', 1)", "Tembla must start with Strategy([...])"},
        {"Else([Asset('A')])", "Tembla must start with Strategy([...])"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(formatErrorOf(text), message) << text;

    // Not valid JSON: the JSON reader's message.
    EXPECT_EQ(formatErrorOf("If(RSI('SPY', '[14'), gt, 1, [], [])"),
              "invalid JSON at line 1, column 4: unexpected end of text");
}

TEST(TemblaReader, PositionalMisusesAreNotFormatErrors) {
    // The 5 stands where a block is expected. Callers that catch FormatError do not get these
    // cases as one, so they need handling of their own.
    EXPECT_THROW(convertToJson("Weight(50, 5)"), TypeError);
    EXPECT_THROW(convertToJson("Select('top', 1, 5)"), TypeError);
    // Three items leave no fourth, the list of children, to fetch.
    EXPECT_THROW(convertToJson("Select('top', 1, ['sort-by', 'f', 1])"), std::out_of_range);
    // Any list of four items serves as the sort specification.
    EXPECT_EQ(json::textOf(convertToJson("Select('top', 1, [0, 'f', 2, []])"), "sort-by-fn"), "f");
}

TEST(TemblaReader, NestingIsCapped) {
    // Each block is two levels, its call and its list: 128 blocks reach the cap exactly.
    auto nested = [](const std::string& innermost) {
        std::string text = "\n";
        for (int i = 0; i < kMaxNesting / 2; ++i)
            text += "WeightEqual([";
        text += innermost;
        for (int i = 0; i < kMaxNesting / 2; ++i)
            text += "])";
        return text;
    };
    // With nothing inside the innermost list the depth is 128 * 2 = 256, which is still accepted.
    const json::Object deep = convertToJson(nested(""));
    // The printer must not add a level of its own, or a tree at the cap could be printed but not
    // read again.
    EXPECT_EQ(json::Value(convertToJson(convertToTembla(deep))), json::Value(deep));
    // The Asset call inside the innermost list would be level 257.
    EXPECT_EQ(formatErrorOf(nested("Asset('A')")), "Tembla line 2: nesting deeper than 256 levels");
    // Input far beyond the cap has to end in the same message, whichever bracket opens the levels.
    EXPECT_EQ(formatErrorOf(std::string(100000, '[')),
              "Tembla line 1: nesting deeper than 256 levels");
    EXPECT_EQ(formatErrorOf(std::string(100000, '(')),
              "Tembla line 1: nesting deeper than 256 levels");
}

TEST(TemblaPrinter, EveryStepPrintsByteForByte) {
    // The fixture is parsed as plain JSON, so the printer is tested here without the reader.
    const json::Object tree = json::parse(fixture("every_step.json")).asObject();
    const std::string printed = convertToTembla(tree);
    // Each If ends with a line break of its own, written before the comma that separates it from
    // its neighbour; that is why ",WeightSpecified" starts a line. The 2 and 60 of Select and
    // SortBy are expected in quotes, while the windows of the conditions are bare.
    EXPECT_EQ(printed, "Strategy([Group(\"Core\",[WeightEqual([Asset(\"SPY\"),Asset(\"QQQ\")]),"
                       "WeightSpecified([Weight(60,Asset(\"TLT\")),"
                       "Weight(40,WeightInverseVolatility([Asset(\"GLD\"),Asset(\"IEF\")],20))])]),"
                       "If(CurrentPrice(\"SPY\",1),gt,MovingAverage(\"SPY\",200),\n"
                       "[Select(\"bottom\",\"2\",SortBy(\"max-drawdown\",\"60\",[Asset(\"XLK\"),"
                       "Asset(\"XLV\")]))],\n"
                       "Else([If(RSI(\"SPY\",14),lte,-2.5,\n"
                       "[WeightInverseVolatility([Asset(\"BIL\")])],\n"
                       "Else([]))\n"
                       "]))\n"
                       ",WeightSpecified([Weight(100,Asset(\"SHY\"))])])");
}

TEST(TemblaPrinter, ReadingPrintedTextBackGivesTheSameBlocks) {
    const json::Object tree = json::parse(fixture("every_step.json")).asObject();
    // The result is not the original tree, so it has its own fixture. For instance, the printed
    // WeightSpecified around the single SHY weight reads back as the asset alone.
    const json::Object back = convertToJson(convertToTembla(tree));
    EXPECT_EQ(json::Value(back), json::parse(fixture("every_step_read_back.json")))
        << json::encode(back);
    // What reading adds or drops happens once: a second pass changes nothing.
    const std::string again = convertToTembla(back);
    EXPECT_EQ(convertToTembla(convertToJson(again)), again);
}

TEST(TemblaPrinter, NewlinesOnlyAroundIf) {
    // Counts line breaks in the printed text; the inputs contain none, so whatever is found was
    // added by the printer.
    const auto newlines = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    // The three stand after the condition, after the THEN list and after the closing parenthesis.
    EXPECT_EQ(newlines(convertToTembla(convertToJson(
                  "Strategy([If(CurrentPrice('SPY', 1), gt, 1, [Asset('A')], [Asset('B')])])"))),
              3);
    EXPECT_EQ(newlines(convertToTembla(convertToJson(
                  "Strategy([Group('g', [WeightEqual([Asset('A'), Asset('B')])])])"))),
              0);
}

TEST(TemblaPrinter, ValuesArePrintedAsTheirPlainText) {
    // A missing "children" prints as an empty list, and a missing ticker or weight number prints
    // as null. Cutting goes towards zero, so 9.7 gives 9, -2.5 gives -2 and -0.5 gives 0.
    const struct {
        const char* tree;
        const char* text;
    } cases[] = {
        // A quote in a name is not escaped, so the text does not read back.
        {R"({"step":"group","name":"Say \"hi\"","children":[]})", R"(Group("Say "hi"",[]))"},
        {R"({"step":"asset"})", R"(Asset("null"))"},
        {R"({"step":"wt-inverse-vol","window-days":null})", "WeightInverseVolatility([],null)"},
        {R"({"step":"wt-cash-specified","children":[{"step":"asset","ticker":"A","weight":{}}]})",
         R"(WeightSpecified([Weight(null,Asset("A"))]))"},
        // Outside the indicator table a single number is a one-item list; reals are cut.
        {R"({"step":"if","children":[{"lhs-fn":"ROC","lhs-val":"SPY","lhs-window-days":"9.7",
            "comparator":"gt","rhs-fn":"ROC","rhs-val":"QQQ","rhs-window-days":"[3,-2.5,-0.5,7]"},{}]})",
         "If(ROC(\"SPY\",9),gt,ROC(\"QQQ\",3,-2,0,7),\n[],\nElse([]))\n"},
        // An empty parameter list still leaves the comma after the ticker.
        {R"({"step":"if","children":[{"lhs-fn":"ROC","lhs-val":"SPY","lhs-window-days":"[]",
            "comparator":"gt","rhs-fixed-value?":true,"rhs-val":"1"},{}]})",
         "If(ROC(\"SPY\",),gt,1,\n[],\nElse([]))\n"},
        // A condition without windows prints null, which does not read back either.
        {R"({"step":"if","children":[{"lhs-fn":"current-price","lhs-val":"SPY","comparator":"gt",
            "rhs-fixed-value?":true},{}]})",
         "If(CurrentPrice(\"SPY\",null),gt,null,\n[],\nElse([]))\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convertToTembla(json::parse(c.tree).asObject()), c.text) << c.tree;

    // The reader's word for no value is None, so the printed null is just an unknown name to it.
    EXPECT_EQ(formatErrorOf("WeightInverseVolatility([],null)"),
              "Tembla line 1: unknown name null");
    // The quote before hi closes the name early, and hi then stands where a comma or a closing
    // parenthesis is due.
    EXPECT_EQ(formatErrorOf(R"(Group("Say "hi"",[]))"), "Tembla line 1: expected \")\"");
}

TEST(TemblaPrinter, Failures) {
    // An if-child is printed as part of its If and has no text of its own. The last row shows that
    // one bad block deep in the tree stops the whole print.
    const std::pair<const char*, const char*> unknownSteps[] = {
        {R"({"step":"if-child"})", "cannot convert step if-child to Tembla"},
        {R"({"name":"no step"})", "cannot convert step null to Tembla"},
        {R"({"step":"root","children":[{"step":"group","children":[{"step":3}]}]})",
         "cannot convert step 3 to Tembla"},
    };
    for (const auto& [tree, message] : unknownSteps) {
        try {
            convertToTembla(json::parse(tree).asObject());
            // Without this line a tree that printed would pass unnoticed, because the comparison
            // sits in the catch block.
            ADD_FAILURE() << tree << " printed";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
    const auto print = [](const char* tree) {
        return convertToTembla(json::parse(tree).asObject());
    };
    // The child has no "weight" at all. That differs from the empty weight object in the table
    // above, which prints null.
    EXPECT_THROW(
        print(R"({"step":"wt-cash-specified","children":[{"step":"asset","ticker":"A"}]})"),
        TypeError);
    // Printing an If needs both branches; with one child there is no second to fetch for the ELSE
    // part.
    EXPECT_THROW(print(R"({"step":"if","children":[{"lhs-fn":"current-price"}]})"),
                 std::out_of_range);
    EXPECT_THROW(print(R"({"step":"root","children":[5]})"), TypeError);
    // ROC is outside the indicator table, so its window text is parsed as a JSON list, and "[x" is
    // not one.
    EXPECT_THROW(
        print(
            R"({"step":"if","children":[{"lhs-fn":"ROC","lhs-window-days":"[x","rhs-fixed-value?":true},{}]})"),
        FormatError);
}
