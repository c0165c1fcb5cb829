// Whole back-test results, compared byte for byte with golden files: a few built-in samples on
// the real bars and large synthetic trees (ties in filters, cash running short, missing bars),
// in both trade modes, with and without slippage. Any change to the engine's arithmetic, its
// order of operations or its errors shows up here.
//
// KESTROW_WRITE_GOLDEN=1 writes the files instead of comparing; do that only for a change of
// results that is meant.

#include "backtest.h"
#include "numbers.h"
#include "strategy_tree.h"
#include "shared_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace kestrow;
using json::Object;

namespace {

namespace fs = std::filesystem;

const fs::path kGoldenFolder = fs::path(KESTROW_SOURCE_DIR) / "tests/fixtures/backtest/golden";
const fs::path kSamples = fs::path(KESTROW_SOURCE_DIR) / "resources/strat_files";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// date,open,high,low,close,volume, oldest first.
std::vector<Bar> barsFromCsv(const fs::path& file) {
    std::ifstream in(file);
    std::vector<Bar> bars;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');)
            cells.push_back(cell);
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
    const Object tree = json::parse(readFile(kSamples / file)).asObject();
    const Object copy = json::deep_copy(tree).asObject();
    removePassThroughs(copy);
    return copy;
}

// ---- synthetic market ----

std::vector<std::string> weekdays(std::size_t count) {
    using namespace std::chrono;
    std::vector<std::string> out;
    for (sys_days day = sys_days{2016y / January / 4}; out.size() < count; day += days{1}) {
        const weekday w{day};
        if (w == Saturday || w == Sunday) continue;
        const year_month_day ymd{day};
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        out.emplace_back(text);
    }
    return out;
}

double cents(double x) {
    return static_cast<double>(static_cast<long long>(x * 100.0 + 0.5)) / 100.0;
}

// A walk in whole cents from plain arithmetic on the generator's raw output, so the prices do
// not depend on the standard library's distributions. `keep` says which days have a bar.
std::vector<Bar> walkBars(const std::vector<std::string>& days, std::uint64_t seed, double start,
                          const std::function<bool(std::size_t)>& keep = {}) {
    std::mt19937_64 random(seed);
    const auto uniform = [&] { return static_cast<double>(random() >> 11) * 0x1p-53; };
    std::vector<Bar> bars;
    double close = start;
    for (std::size_t d = 0; d < days.size(); ++d) {
        const double open = cents(close * (1.0 + (uniform() - 0.5) * 0.01));
        close = cents(open * (1.0 + (uniform() - 0.49) * 0.05));
        if (close < 1.0) close = 1.0;
        if (!keep || keep(d)) bars.push_back({days[d], open, close});
    }
    return bars;
}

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
        const int seed = (i == 5 || i == 6) ? 4 : i;
        std::function<bool(std::size_t)> keep;
        if (i == 10) keep = [](std::size_t d) { return d % 7 != 3; };
        if (i == 11) keep = [](std::size_t d) { return d >= 30; };
        if (i == 12) keep = [](std::size_t d) { return d < 200 || d >= 225; };
        out.set(ticker(i), walkBars(days, 1000 + static_cast<std::uint64_t>(seed),
                                    20.0 + 7.0 * (seed % 11), keep));
    }
    out.set("BIG", walkBars(days, 77, 4000.0));
    out.set("SPY", walkBars(days, 1, 200.0));
    return out;
}

std::string asset(const std::string& t) {
    return R"({"step":"asset","ticker":")" + t + R"("})";
}

std::string assets(int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i)
        out += (out.empty() ? "" : ",") + asset(ticker(i));
    return out;
}

std::string filter(const std::string& fn, const std::string& window, const std::string& select,
                   const std::string& n, const std::string& kids) {
    return R"({"step":"filter","select?":true,"select-fn":")" + select + R"(","select-n":")" + n +
           R"(","sort-by?":true,"sort-by-fn":")" + fn + R"(","sort-by-window-days":")" + window +
           R"(","children":[)" + kids + "]}";
}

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

std::string fixedCondition(const std::string& lhs, const std::string& fn,
                           const std::string& window, const std::string& comparator,
                           const std::string& value, const std::string& kids) {
    return R"({"step":"if-child","is-else-condition?":false,"rhs-fixed-value?":true,)"
           R"("lhs-fn":")" +
           fn + R"(","lhs-val":")" + lhs + R"(","lhs-window-days":")" + window +
           R"(","comparator":")" + comparator + R"(","rhs-val":")" + value +
           R"(","show-analysis":true,"children":[)" + kids + "]}";
}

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
    const std::string weighted =
        R"({"step":"wt-cash-specified","children":[)"
        R"({"step":"asset","ticker":"BIG","weight":{"num":"70","den":100}},)"
        R"({"step":"group","name":"g","weight":{"num":"60","den":100},"children":[)" +
        assets(20, 24) + R"(]},{"step":"asset","ticker":"T01","weight":{"num":"25","den":100}}]})";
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
    return json::parse(root(inner + "," + asset("SPY"))).asObject();
}

// Fails on the first day that the ELSE branch is taken.
Object laterFailureTree() {
    return json::parse(root(ifElse(fixedCondition("SPY", "cumulative-return", "5", "gt", "-2",
                                                  asset("T00")),
                                   R"({"step":"mystery","children":[]})")))
        .asObject();
}

struct Case {
    std::string name;
    std::function<Object()> tree;
    bool realBars;
    std::string from, to;
    bool atClose;
    double slippageBps;
};

// What the test records: the compact result text, or the failure's kind and message.
std::string outcome(const Case& c) {
    const Object tree = c.tree();
    std::vector<std::string> symbols = strategySymbols(tree);
    const BarsBySymbol bars = c.realBars ? realBars(symbols) : syntheticBars();
    try {
        return json::encode(runBacktest(tree, bars, c.from, c.to, c.atClose, 10000, c.slippageBps));
    } catch (const BacktestException& e) {
        return "BacktestException: " + e.message();
    } catch (const FormatError& e) {
        return "FormatError: " + e.message();
    } catch (const TypeError& e) {
        return "TypeError: " + e.message();
    } catch (const StateError& e) {
        return "StateError: " + e.message();
    } catch (const ArgumentError& e) {
        return "ArgumentError: " + e.message();
    } catch (const UnsupportedError& e) {
        return "UnsupportedError: " + e.message();
    } catch (const std::exception& e) {
        return std::string("std::exception: ") + e.what();
    }
}

const std::vector<Case>& cases() {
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

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class GoldenResult : public ::testing::TestWithParam<Case> {};

TEST_P(GoldenResult, MatchesItsGoldenFileByteForByte) {
    const Case& c = GetParam();
    if (c.realBars && !fs::is_directory(kestrow::testing::sharedPricesDir()))
        GTEST_SKIP() << "no price folder at " << kestrow::testing::sharedPricesDir();
    const std::string got = outcome(c) + "\n";
    const fs::path file = kGoldenFolder / (c.name + ".json");
    if (const char* write = std::getenv("KESTROW_WRITE_GOLDEN"); write && *write == '1') {
        fs::create_directories(kGoldenFolder);
        std::ofstream(file, std::ios::binary) << got;
        GTEST_SKIP() << "wrote " << file;
    }
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string want = readFile(file);
    if (got == want) return;
    const auto at = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
    const auto offset = static_cast<std::size_t>(at.first - want.begin());
    const std::size_t from = offset < 60 ? 0 : offset - 60;
    ADD_FAILURE() << "first difference at byte " << offset << "\n  golden: …"
                  << want.substr(from, 120) << "\n  now:    …" << got.substr(from, 120);
}

INSTANTIATE_TEST_SUITE_P(Runs, GoldenResult, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
