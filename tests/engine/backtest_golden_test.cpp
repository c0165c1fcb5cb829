// Whole back-test results, compared byte for byte with golden files: a few built-in samples on
// the real bars and large synthetic trees (ties in filters, cash running short, missing bars),
// in both trade modes, with and without slippage. Any change to the engine's arithmetic, its
// order of operations or its errors shows up here.
//
// A golden file holds the result one day per line, so that a change reads as a diff of days:
// its first line is the result's compact JSON with every daily list replaced by "@<n>", the
// second names the columns, and each further line holds one day's entry of every column. The
// compact text rebuilt from the file must equal the run's byte for byte.
//
// KESTROW_WRITE_GOLDEN=1 writes the files instead of comparing; do that only for a change of
// results that is meant.

#include "backtest.h"
#include "numbers.h"
#include "strategy_tree.h"
#include "shared_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace kestrow;
using json::Object;

namespace {

namespace fs = std::filesystem;

// Both folders lie in the source tree, so a run that writes golden files changes the checked-in
// copies and not something in the build folder.
const fs::path kGoldenFolder = fs::path(KESTROW_SOURCE_DIR) / "tests/fixtures/backtest/golden";
const fs::path kSamples = fs::path(KESTROW_SOURCE_DIR) / "resources/strat_files";

// Binary, because the golden comparison is by bytes. A file that cannot be opened reads as empty,
// so callers that care must check that it exists first.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// date,open,high,low,close,volume, oldest first.
std::vector<Bar> barsFromCsv(const fs::path& file) {
    // A missing file gives an empty list of bars and no error, and the caller still sets the
    // symbol with it.
    std::ifstream in(file);
    std::vector<Bar> bars;
    std::string line;
    // Drops the header row.
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');)
            cells.push_back(cell);
        // Only date, open and close are kept. The checked access makes a row with too few cells
        // throw instead of reading past the end.
        bars.push_back({cells.at(0), numbers::parseDouble(cells.at(1)),
                        numbers::parseDouble(cells.at(4))});
    }
    return bars;
}

BarsBySymbol realBars(const std::vector<std::string>& symbols) {
    BarsBySymbol out;
    for (const std::string& symbol : symbols)
        out.set(symbol, barsFromCsv(kestrow::testing::sharedPricesDir() / (symbol + ".csv")));
    return out;
}

// A sample as the studio opens it: a copy without its pass-through blocks.
Object sampleTree(const std::string& file) {
    // Removing the pass-through blocks edits the nodes in place, even though the variable is
    // const: the const guards the handle and not the tree behind it.
    const Object tree = json::parse(readFile(kSamples / file)).asObject();
    const Object copy = json::deep_copy(tree).asObject();
    removePassThroughs(copy);
    return copy;
}

// ---- synthetic market ----

std::vector<std::string> weekdays(std::size_t count) {
    using namespace std::chrono;
    std::vector<std::string> out;
    // Starts on a Monday. The loop ends on the number of dates collected, so weekends move the day
    // on without counting, and holidays are not left out. The 420 dates used below are 84 full
    // weeks, from 2016-01-04 to 2017-08-11.
    for (sys_days day = sys_days{2016y / January / 4}; out.size() < count; day += days{1}) {
        const weekday w{day};
        if (w == Saturday || w == Sunday) continue;
        const year_month_day ymd{day};
        char text[16];
        // Padded with zeros, so that comparing the texts gives the order of the dates.
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        out.emplace_back(text);
    }
    return out;
}

// Adds half a cent and cuts off the rest: 20.126 becomes 2013.1, then 2013, then 20.13. The cast
// cuts towards zero, so this rounds to the nearest cent only for values that are not negative, as
// prices here are.
double cents(double x) {
    return static_cast<double>(static_cast<long long>(x * 100.0 + 0.5)) / 100.0;
}

// A walk in whole cents from plain arithmetic on the generator's raw output, so the prices do
// not depend on the standard library's distributions. `keep` says which days have a bar.
std::vector<Bar> walkBars(const std::vector<std::string>& days, std::uint64_t seed, double start,
                          const std::function<bool(std::size_t)>& keep = {}) {
    // The C++ standard fixes the output of this generator for a given seed, so each platform gets
    // the same bars.
    std::mt19937_64 random(seed);
    // Takes the top 53 bits, as many as a double holds exactly, and scales them to a value from 0
    // up to but not including 1.
    const auto uniform = [&] { return static_cast<double>(random() >> 11) * 0x1p-53; };
    std::vector<Bar> bars;
    double close = start;
    for (std::size_t d = 0; d < days.size(); ++d) {
        // The open lies within half a percent of the previous close. Each draw has a statement of
        // its own, so the order of the draws is fixed.
        const double open = cents(close * (1.0 + (uniform() - 0.5) * 0.01));
        // The close moves between -2.45 % and +2.55 % from the open. Subtracting 0.49 and not 0.5
        // gives a mean drift of about 0.05 % a day.
        close = cents(open * (1.0 + (uniform() - 0.49) * 0.05));
        // A floor, because a price that reached zero would stay there: each new price is a
        // multiple of the last.
        if (close < 1.0) close = 1.0;
        // Tested after both draws, so a day without a bar still uses up its two numbers and the
        // prices after a gap are the same as without it. An empty function keeps all days.
        if (!keep || keep(d)) bars.push_back({days[d], open, close});
    }
    return bars;
}

// Built once and shared, so the bars and the start and end dates of the synthetic cases come from
// the same list.
const std::vector<std::string>& syntheticDays() {
    static const std::vector<std::string> days = weekdays(420);
    return days;
}

std::string ticker(int i) {
    char text[8];
    std::snprintf(text, sizeof text, "T%02d", i);
    return text;
}

// T00..T35 and SPY. T05 and T06 repeat T04's bars exactly, so every indicator ties between
// them; T10 misses every seventh day, T11 starts 30 days late, T12 has a 25-day hole; BIG
// trades near 4,000, so cash runs short around it.
BarsBySymbol syntheticBars() {
    const std::vector<std::string>& days = syntheticDays();
    BarsBySymbol out;
    for (int i = 0; i < 36; ++i) {
        // With seed 4, T05 and T06 get T04's generator seed, 1004, and also its start price, 20 +
        // 7 × 4 = 48. Both must agree for the bars to be identical.
        const int seed = (i == 5 || i == 6) ? 4 : i;
        std::function<bool(std::size_t)> keep;
        // Counts positions in the list of weekdays, not calendar days: the gaps fall on positions
        // 3, 10, 17 and so on.
        if (i == 10) keep = [](std::size_t d) { return d % 7 != 3; };
        if (i == 11) keep = [](std::size_t d) { return d >= 30; };
        if (i == 12) keep = [](std::size_t d) { return d < 200 || d >= 225; };
        // Start prices run from 20 to 90 and repeat after eleven tickers; T00 and T11 both start
        // at 20 but walk differently, as their seeds differ.
        out.set(ticker(i), walkBars(days, 1000 + static_cast<std::uint64_t>(seed),
                                    20.0 + 7.0 * (seed % 11), keep));
    }
    // At 4,000 a share, the 10,000 that each run starts with pays for two at most.
    out.set("BIG", walkBars(days, 77, 4000.0));
    out.set("SPY", walkBars(days, 1, 200.0));
    return out;
}

// The helpers from here on paste JSON together as text and escape nothing, so their arguments must
// not contain quotes or backslashes.
std::string asset(const std::string& t) {
    return R"({"step":"asset","ticker":")" + t + R"("})";
}

// The upper end is left out: assets(3, 8) gives T03 to T07. An empty range gives an empty string,
// which still makes a valid list of children.
std::string assets(int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i)
        out += (out.empty() ? "" : ",") + asset(ticker(i));
    return out;
}

// Window and count are written as JSON strings, not as numbers, hence the text parameters.
std::string filter(const std::string& fn, const std::string& window, const std::string& select,
                   const std::string& n, const std::string& kids) {
    return R"({"step":"filter","select?":true,"select-fn":")" + select + R"(","select-n":")" + n +
           R"(","sort-by?":true,"sort-by-fn":")" + fn + R"(","sort-by-window-days":")" + window +
           R"(","children":[)" + kids + "]}";
}

// Both sides use the same indicator and window; only the tickers differ. Without showAnalysis the
// key is left out, not written as false.
std::string condition(const std::string& lhs, const std::string& fn, const std::string& window,
                      const std::string& comparator, const std::string& rhs,
                      const std::string& kids, bool showAnalysis) {
    return R"({"step":"if-child","is-else-condition?":false,"rhs-fixed-value?":false,)"
           R"("lhs-fn":")" +
           fn + R"(","lhs-val":")" + lhs + R"(","lhs-window-days":")" + window +
           R"(","comparator":")" + comparator + R"(","rhs-fn":")" + fn + R"(","rhs-val":")" +
           rhs + R"(","rhs-window-days":")" + window + R"(",)" +
           (showAnalysis ? R"("show-analysis":true,)" : "") + R"("children":[)" + kids + "]}";
}

// The right side is a number written as text, so there is no indicator, ticker or window for it.
std::string fixedCondition(const std::string& lhs, const std::string& fn,
                           const std::string& window, const std::string& comparator,
                           const std::string& value, const std::string& kids) {
    return R"({"step":"if-child","is-else-condition?":false,"rhs-fixed-value?":true,)"
           R"("lhs-fn":")" +
           fn + R"(","lhs-val":")" + lhs + R"(","lhs-window-days":")" + window +
           R"(","comparator":")" + comparator + R"(","rhs-val":")" + value +
           R"(","show-analysis":true,"children":[)" + kids + "]}";
}

// The first argument must be a complete if-child, as the two condition helpers return. The second
// is just the content of the ELSE branch, whose if-child is added here, so another ifElse can go
// there to form a chain.
std::string ifElse(const std::string& then, const std::string& otherwise) {
    return R"({"step":"if","children":[)" + then +
           R"(,{"step":"if-child","is-else-condition?":true,"children":[)" + otherwise + "]}]}";
}

std::string root(const std::string& kids) {
    return R"({"step":"root","name":"golden","children":[)" + kids + "]}";
}

// A filter over 36 children (tied copies among them), a bottom pick among exact ties and an
// inverse-volatility block over the symbols with missing bars.
Object tiesTree() {
    // The bottom filter picks two of T03 to T07, where T04, T05 and T06 always have the same
    // price, so the cut can fall inside the tie and the golden file then pins which copies are
    // taken. T10 to T13 are the three tickers with gaps and one without.
    return json::parse(
               root(filter("cumulative-return", "10", "top", "5", assets(0, 36)) + "," +
                    filter("current-price", "0", "bottom", "2", assets(3, 8)) + "," +
                    R"({"step":"wt-inverse-vol","window-days":"15","children":[)" +
                    assets(10, 14) + "]}"))
        .asObject();
}

// Specified weights that ask for 155 % of the portfolio, BIG among them, under conditions on
// every indicator of the library.
Object shortageTree() {
    // The weights are 70 for BIG, 60 for the group of T20 to T23 and 25 for T01.
    const std::string weighted =
        R"({"step":"wt-cash-specified","children":[)"
        R"({"step":"asset","ticker":"BIG","weight":{"num":"70","den":100}},)"
        R"({"step":"group","name":"g","weight":{"num":"60","den":100},"children":[)" +
        assets(20, 24) + R"(]},{"step":"asset","ticker":"T01","weight":{"num":"25","den":100}}]})";
    // The overweight block is reached only when both outer tests on T02 hold. Every other block
    // hangs off an ELSE further down, so a day takes one path through the nest and the long run is
    // what visits several of them.
    const std::string inner =
        ifElse(condition("T02", "relative-strength-index", "14", "gt", "T03",
                         ifElse(fixedCondition("T02", "max-drawdown", "20", "lt", "8", weighted),
                                R"({"step":"wt-cash-equal","children":[)" + assets(24, 28) +
                                    "]}"),
                         true),
               ifElse(condition("T04", "exponential-moving-average-price", "12", "gte", "T07",
                                filter("standard-deviation-return", "20", "bottom", "3",
                                       assets(28, 36)),
                                false),
                      ifElse(fixedCondition("SPY", "moving-average-return", "5", "gt", "0.1",
                                            asset("T12")),
                             ifElse(condition("T08", "standard-deviation-price", "10", "lt",
                                              "T09", asset("T10"), true),
                                    filter("moving-average-price", "30", "top", "2",
                                           assets(14, 20))))));
    // SPY stands beside the conditions, outside every branch.
    return json::parse(root(inner + "," + asset("SPY"))).asObject();
}

// Fails on the first day that the ELSE branch is taken.
Object laterFailureTree() {
    // On days when the five-day return of SPY is above -2 the THEN branch is taken and the unknown
    // step is not reached.
    return json::parse(root(ifElse(fixedCondition("SPY", "cumulative-return", "5", "gt", "-2",
                                                  asset("T00")),
                                   R"({"step":"mystery","children":[]})")))
        .asObject();
}

// The name is also the test's name and the golden file's name, so it must be unique and use only
// letters, digits and underscores, as GoogleTest requires. The tree is a function so that samples
// are read when a test runs and not when the cases are listed.
struct Case {
    std::string name;
    std::function<Object()> tree;
    bool realBars;
    std::string from, to;
    bool atClose;
    double slippageBps;
};

// What the test records: the result, or the failure's kind and message.
struct Outcome {
    std::optional<Object> result;
    std::string failure;
};

// With `buffers`, the run works in memory that earlier runs used.
Outcome outcome(const Case& c, BacktestBuffers* buffers = nullptr) {
    const Object tree = c.tree();
    std::vector<std::string> symbols = strategySymbols(tree);
    const BarsBySymbol bars = c.realBars ? realBars(symbols) : syntheticBars();
    const auto failed = [](const std::string& kind, const std::string& message) {
        return Outcome{std::nullopt, kind + ": " + message};
    };
    try {
        if (buffers)
            return {runBacktest(tree, bars, c.from, c.to, c.atClose, 10000, c.slippageBps,
                                *buffers),
                    {}};
        return {runBacktest(tree, bars, c.from, c.to, c.atClose, 10000, c.slippageBps), {}};
    } catch (const BacktestException& e) {
        return failed("BacktestException", e.message());
    } catch (const FormatError& e) {
        return failed("FormatError", e.message());
    } catch (const TypeError& e) {
        return failed("TypeError", e.message());
    } catch (const StateError& e) {
        return failed("StateError", e.message());
    } catch (const ArgumentError& e) {
        return failed("ArgumentError", e.message());
    } catch (const UnsupportedError& e) {
        return failed("UnsupportedError", e.message());
    } catch (const std::exception& e) {
        return failed("std::exception", e.what());
    }
}

// ---- the golden form: one day per line ----

struct Column {
    std::string path;
    json::Array entries;
};

// The skeleton of `value` into `out`: its compact JSON, with each list of `days` plain entries
// replaced by "@<n>" for column n. A list equal to an earlier column refers to that column.
void skeleton(const json::Value& value, const std::string& path, std::size_t days,
              std::vector<Column>& columns, std::string& out) {
    if (value.isObject()) {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.asObject()) {
            if (!first) out += ',';
            first = false;
            out += json::encode(json::Value(key)) + ':';
            skeleton(item, path.empty() ? key : path + "/" + key, days, columns, out);
        }
        out += '}';
        return;
    }
    if (value.isArray() && value.asArray().size() == days &&
        std::none_of(value.asArray().begin(), value.asArray().end(), [](const json::Value& v) {
            return v.isArray() || v.isObject();
        })) {
        const json::Array list = value.asArray();
        auto same = std::find_if(columns.begin(), columns.end(), [&](const Column& c) {
            return c.entries.items() == list.items();
        });
        if (same == columns.end()) same = columns.insert(columns.end(), Column{path, list});
        out += '@' + std::to_string(same - columns.begin());
        return;
    }
    out += json::encode(value);
}

std::string goldenForm(const Outcome& o) {
    if (!o.result) return o.failure + "\n";
    const Object& result = *o.result;
    const json::Array dates = result.get("date_time_y_axis").asArray();
    // The dates first, so that every day's line starts with its date.
    std::vector<Column> columns = {{"date_time_y_axis", dates}};
    std::string out;
    skeleton(result, "", dates.size(), columns, out);
    out += '\n';
    for (std::size_t c = 0; c < columns.size(); ++c)
        out += (c ? "\t@" : "@") + std::to_string(c) + " " + columns[c].path;
    out += '\n';
    for (std::size_t d = 0; d < dates.size(); ++d) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            out += (c ? "\t" : "") + json::encode(columns[c].entries[d]);
        out += '\n';
    }
    return out;
}

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t to; (to = text.find(at, from)) != std::string::npos; from = to + 1)
        parts.push_back(text.substr(from, to - from));
    parts.push_back(text.substr(from));
    return parts;
}

// The compact text that a golden file stands for: each "@<n>" of the skeleton (outside strings)
// becomes the JSON list of column n's entries.
std::string compactFromGolden(const std::string& golden) {
    std::vector<std::string> lines = split(golden, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.empty() || !lines[0].starts_with("{")) return lines.empty() ? "" : lines[0];
    std::vector<std::vector<std::string>> days;
    for (std::size_t i = 2; i < lines.size(); ++i)
        days.push_back(split(lines[i], '\t'));
    const std::string& shape = lines[0];
    std::string out;
    bool inString = false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char ch = shape[i];
        if (inString) {
            out += ch;
            if (ch == '\\' && i + 1 < shape.size()) out += shape[++i];
            else if (ch == '"') inString = false;
            continue;
        }
        if (ch != '@') {
            inString = ch == '"';
            out += ch;
            continue;
        }
        std::size_t end = i + 1;
        while (end < shape.size() && std::isdigit(static_cast<unsigned char>(shape[end])))
            ++end;
        const std::size_t column = std::stoul(shape.substr(i + 1, end - i - 1));
        out += '[';
        for (std::size_t d = 0; d < days.size(); ++d)
            out += (d ? "," : "") + days[d].at(column);
        out += ']';
        i = end - 1;
    }
    return out;
}

const std::vector<Case>& cases() {
    // The closure keeps only the pointer, which is fine for the string literals passed below but
    // would dangle for a temporary string.
    const auto sample = [](const char* file) { return [file] { return sampleTree(file); }; };
    const std::string a = "2018-06-01", b = "2020-12-31";
    const std::string& first = syntheticDays().front();
    const std::string& last = syntheticDays().back();
    static const std::vector<Case> all = {
        {"tqqq_lsm_mashup_close_1bp", sample("tqqq_lsm_mashup.json"), true, a, b, true, 1},
        {"holy_grail_open", sample("holy_grail.json"), true, a, b, false, 0},
        {"ma200_fund_surfing_close_1bp", sample("ma200_fund_surfing.json"), true, a, b, true, 1},
        {"bond_signal_wam_open_1bp", sample("bond_signal_wam.json"), true, a, b, false, 1},
        {"new_funcs_close", sample("new_funcs.json"), true, a, b, true, 0},
        {"in_the_market_open_5bp", sample("in_the_market.json"), true, a, b, false, 5},
        {"bil_shv_inverse_vol_3",
         [] {
             return json::parse(root(R"({"step":"wt-inverse-vol","window-days":"3","children":[)" +
                                     asset("BIL") + "," + asset("SHV") + "]}"))
                 .asObject();
         },
         true, "2015-01-02", "2015-12-31", true, 1},
        {"synthetic_ties_close_1bp", tiesTree, false, first, last, true, 1},
        {"synthetic_ties_open", tiesTree, false, first, last, false, 0},
        {"synthetic_shortage_close_5bp", shortageTree, false, first, last, true, 5},
        {"synthetic_shortage_open_1bp", shortageTree, false, first, last, false, 1},
        {"synthetic_later_failure", laterFailureTree, false, first, last, true, 0},
    };
    return all;
}

// GoogleTest finds this by the type of its argument, so it must stay in the same namespace as
// Case. Otherwise a failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class GoldenResult : public ::testing::TestWithParam<Case> {};

TEST_P(GoldenResult, MatchesItsGoldenFileByteForByte) {
    const Case& c = GetParam();
    if (c.realBars && !fs::is_directory(kestrow::testing::sharedPricesDir()))
        GTEST_SKIP() << "no price folder at " << kestrow::testing::sharedPricesDir();
    const Outcome o = outcome(c);
    const std::string got = goldenForm(o);
    const std::string compact = o.result ? json::encode(*o.result) : o.failure;
    // The golden form must carry the whole result, or comparing it would prove nothing.
    ASSERT_TRUE(compactFromGolden(got) == compact);
    const fs::path file = kGoldenFolder / (c.name + ".txt");
    if (const char* write = std::getenv("KESTROW_WRITE_GOLDEN"); write && *write == '1') {
        fs::create_directories(kGoldenFolder);
        std::ofstream(file, std::ios::binary) << got;
        GTEST_SKIP() << "wrote " << file;
    }
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string want = readFile(file);
    EXPECT_TRUE(compactFromGolden(want) == compact) << "the result differs from " << file;
    if (got == want) return;
    const std::vector<std::string> wantLines = split(want, '\n');
    const std::vector<std::string> gotLines = split(got, '\n');
    std::size_t line = 0;
    while (line < wantLines.size() && line < gotLines.size() && wantLines[line] == gotLines[line])
        ++line;
    const auto at = [&](const std::vector<std::string>& lines) {
        return line < lines.size() ? lines[line].substr(0, 400) : std::string("(no line)");
    };
    // On a day's line, the column where the two first part.
    std::string where;
    if (line >= 2 && line < wantLines.size() && line < gotLines.size()) {
        const std::vector<std::string> a = split(wantLines[line], '\t');
        const std::vector<std::string> b = split(gotLines[line], '\t');
        const std::vector<std::string> names = split(gotLines[1], '\t');
        std::size_t c = 0;
        while (c < a.size() && c < b.size() && a[c] == b[c])
            ++c;
        where = " (" + a.at(0) + ", column " + (c < names.size() ? names[c] : "?") + ")";
    }
    ADD_FAILURE() << "first difference on line " << line + 1 << " of " << file << where
                  << "\n  golden: " << at(wantLines) << "\n  now:    " << at(gotLines);
}

// Runs that share their working memory, one after another in both orders (so that a run follows
// larger and smaller ones, in the other trade mode, with other calendars), give exactly the
// results of fresh runs: nothing of an earlier run shows through.
TEST(GoldenResults, RunsThatShareTheirWorkingMemory) {
    std::vector<Case> order;
    for (const Case& c : cases())
        if (!c.realBars || fs::is_directory(kestrow::testing::sharedPricesDir())) order.push_back(c);
    const std::size_t count = order.size();
    for (std::size_t i = count; i-- > 0;)
        order.push_back(order[i]);
    BacktestBuffers buffers;
    for (const Case& c : order) {
        const Outcome fresh = outcome(c);
        const Outcome shared = outcome(c, &buffers);
        EXPECT_TRUE(goldenForm(shared) == goldenForm(fresh)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, GoldenResult, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
