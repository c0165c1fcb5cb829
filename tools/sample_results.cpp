/*
 * Turns daily price CSVs into bar cache files, runs sample strategies on those bars and reduces
 * each result to a compact row. Seeding comes before any back-test that relies on it, and both
 * build on the same kFrom and kTo, since the range is part of the cache path. A result then passes
 * to sampleRow, which checks the statistics and thins the daily curve. The untraded row has the
 * same outer shape but is filled with constants. Failures surface as exceptions, so a caller gets
 * a complete row or none.
 */
#include "sample_results.h"

#include "backtest.h"
#include "market_data.h"
#include "numbers.h"
#include "tables/sample_categories.h"
#include "strategy_tree.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kestrow::samples {

namespace fs = std::filesystem;
using json::Array;
using json::Object;
using json::Value;

namespace {

// Nothing listens here: a run that lacks a cache file fails at once instead of going online.
constexpr const char* kNoService = "http://127.0.0.1:9";

// Empty cells between commas are kept, but getline yields nothing after a final comma, so a row
// whose volume is blank gives five cells and fails the count in barsFromCsv.
std::vector<std::string> splitCsvLine(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ','))
        cells.push_back(cell);
    return cells;
}

// Expects the six cells whose count barsFromCsv has already checked; a cell that fails to parse is
// reported there with its file and line.
Object barFromCsv(const std::vector<std::string>& cells) {
    Object bar;
    // The service stamps daily bars at midnight New York time; only the day is ever read.
    bar.set("t", cells[0] + "T05:00:00Z");
    bar.set("o", numbers::parseDouble(cells[1]));
    bar.set("h", numbers::parseDouble(cells[2]));
    bar.set("l", numbers::parseDouble(cells[3]));
    bar.set("c", numbers::parseDouble(cells[4]));
    bar.set("v", numbers::parseInt(cells[5]));
    return bar;
}

Array barsFromCsv(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw Error("cannot read " + file.string());
    Array bars;
    std::string line;
    std::getline(in, line); // header
    for (int lineNo = 2; std::getline(in, line); ++lineNo) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::vector<std::string> cells = splitCsvLine(line);
        const std::string where = file.filename().string() + " line " + std::to_string(lineNo);
        if (cells.size() != 6 || cells[0].size() != 10)
            throw FormatError("malformed bar row in " + where, line);
        // Year-first dates of equal width sort as text in calendar order, so plain comparison
        // works: "2014-12-31" is skipped and both end dates are kept. Rows outside the range are
        // dropped before their numbers are parsed.
        const std::string_view day = cells[0];
        if (day < kFrom || day > kTo) continue;
        try {
            bars.push_back(barFromCsv(cells));
        } catch (const FormatError& e) {
            throw FormatError(e.message() + " in " + where, e.source());
        }
    }
    return bars;
}

} // namespace

std::vector<std::string> seedBarCache(const fs::path& priceFolder, const fs::path& cacheFolder) {
    fs::create_directories(cacheFolder);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(priceFolder))
        if (entry.is_regular_file() && entry.path().extension() == ".csv")
            files.push_back(entry.path());
    // Directory iteration has no defined order; sorting makes the returned symbols the same on
    // each run.
    std::sort(files.begin(), files.end());

    std::vector<std::string> symbols;
    for (const fs::path& file : files) {
        const std::string symbol = file.stem().string();
        const std::string path =
            cachePath(symbol, std::string(kFrom), std::string(kTo), cacheFolder);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << json::encode(barsFromCsv(file));
        // Closing flushes the buffer, so the test below also catches a write that fails only at
        // the end, such as on a full disk.
        out.close();
        if (!out) throw Error("cannot write " + path);
        symbols.push_back(symbol);
    }
    return symbols;
}

Object backtestSample(const Object& tree, const fs::path& cacheFolder) {
    // The removal works in place, so it runs on a deep copy and the caller's tree keeps its
    // blocks.
    const Object copy = json::deep_copy(tree).asObject();
    removePassThroughs(copy);

    Object params;
    // These dates must equal the ones seedBarCache put in the cache paths, or the run would look
    // for other files.
    params.set("from", std::string(kFrom));
    params.set("to", std::string(kTo));
    params.set("initial_cash", "10000");
    params.set("trade_at", "close");
    params.set("slippage_bps", 1);
    params.set("apikey", "");
    params.set("apisecret", "");
    Object request;
    request.set("params", params);
    request.set("data", copy);

    MarketDataOptions options;
    options.baseUrl = kNoService;
    options.cacheFolder = cacheFolder;
    return handleBacktestRequest(request, options);
}

Object sampleRow(std::string_view fileName, const Object& result) {
    const Object stats = result.get("other_data").asObject();
    Object otherData;
    for (const char* key :
         {"initial_value", "final_value", "return", "sharpe", "drawdown", "annualizedreturn"}) {
        const Value value = stats.get(key);
        // A null sharpe, as untradedRow carries, is refused here.
        if (!value.isDouble())
            throw StateError(std::string(fileName) + ": \"" + key + "\" is " + json::encode(value) +
                             ", not a real number");
        otherData.set(key, value);
    }

    const Array days = result.get("stack_plot_data").asObject().get("total_value").asArray();
    const std::size_t n = days.size();
    // This also protects the index arithmetic below: n - 1 is unsigned and would wrap for an empty
    // list, and with at least kCurvePoints days no day is picked twice.
    if (n < kCurvePoints)
        throw StateError(std::string(fileName) + ": only " + std::to_string(n) + " simulated days");
    Array curve;
    // Adding half the divisor before the integer division rounds to nearest. With n = 300, k = 3
    // lies at 3.6 and gives (1794 + 249) / 498 = 4, while k = 249 gives 299, the last index.
    for (std::size_t k = 0; k < kCurvePoints; ++k) {
        // Nearest day to the even spacing; ends exactly on the first and the last day.
        const std::size_t day = (2 * k * (n - 1) + (kCurvePoints - 1)) / (2 * (kCurvePoints - 1));
        curve.push_back(days.at(day).asDouble());
    }

    Object row;
    row.set("strat_file", std::string(fileName));
    row.set("other_data", otherData);
    row.set("total_value_plot", curve);
    return row;
}

Object untradedRow() {
    // Holdings are stored as parallel columns, so each field is a one-element array and index 0
    // across them describes the single SPY line.
    const auto list = [](Value v) { return Array{std::move(v)}; };
    Object holdings;
    holdings.set("symbol", list("SPY"));
    holdings.set("current_price", list("$ None"));
    holdings.set("quantity", list(0));
    holdings.set("market_value", list("$0.0"));
    holdings.set("current_allocation", list("0.0%"));

    Object otherData;
    otherData.set("initial_value", 10000);
    otherData.set("final_value", 10000.0);
    otherData.set("return", 0.0);
    // A flat curve has no variation to divide by, so the ratio is null rather than zero.
    otherData.set("sharpe", nullptr);
    otherData.set("drawdown", 0.0);
    otherData.set("annualizedreturn", 0.0);
    otherData.set("final_holdings", holdings);

    Array curve;
    for (std::size_t k = 0; k < kCurvePoints; ++k)
        curve.push_back(10000.0);

    Object row;
    // The tool stores this row under the same name, so the two literals must change together.
    row.set("strat_file", "My Awesome Strat.json");
    row.set("other_data", otherData);
    row.set("total_value_plot", curve);
    return row;
}

// This order is also the order in which the tool runs the samples and adds their rows. A file
// listed in two categories would appear twice.
std::vector<std::string> sampleFilesInOrder() {
    std::vector<std::string> files;
    for (const SampleCategory& category : sampleCategories())
        for (const std::string_view file : category.files)
            files.emplace_back(file);
    return files;
}

} // namespace kestrow::samples
