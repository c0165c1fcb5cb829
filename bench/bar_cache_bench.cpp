// Reading warm bar cache files, in MB/s: 101 files made at start-up from the real daily bars in
// the shared price data, in the service's bar shape. And, for comparison, the generic JSON
// reader on the texts it mostly sees besides bar files: the sample strategy files and a
// back-test request.

#include "json.h"
#include "market_data.h"
#include "shared_data.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace kestrow;
namespace fs = std::filesystem;

namespace {

constexpr const char* kFrom = "2015-01-02";
constexpr const char* kTo = "2025-06-27";
constexpr std::size_t kFiles = 101;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// date,open,high,low,close,volume → the service's bar objects, with a trade count and a VWAP
// as the service sends them.
json::Array barsFromCsv(const fs::path& file) {
    std::ifstream in(file);
    json::Array bars;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string date, open, high, low, close, volume;
        std::getline(cells, date, ',');
        std::getline(cells, open, ',');
        std::getline(cells, high, ',');
        std::getline(cells, low, ',');
        std::getline(cells, close, ',');
        std::getline(cells, volume, ',');
        if (date < kFrom || date > kTo) continue;
        const double o = std::stod(open), c = std::stod(close);
        json::Object bar;
        bar.set("c", c);
        bar.set("h", std::stod(high));
        bar.set("l", std::stod(low));
        bar.set("n", static_cast<std::int64_t>(std::stoll(volume) / 150 + 1));
        bar.set("o", o);
        bar.set("t", date + "T05:00:00Z");
        bar.set("v", static_cast<std::int64_t>(std::stoll(volume)));
        bar.set("vw", (o + c + std::stod(high)) / 3);
        bars.push_back(bar);
    }
    return bars;
}

// kFiles cache files, the shared tickers over and over under new names, in a folder of their own
// that goes when the program ends.
struct WarmCache {
    fs::path folder;
    std::vector<std::string> symbols;
    std::size_t bytes = 0;
    std::string missing;

    WarmCache() {
        const fs::path prices = kestrow::testing::sharedPricesDir();
        std::vector<fs::path> csvs;
        if (fs::is_directory(prices))
            for (const auto& e : fs::directory_iterator(prices))
                if (e.path().extension() == ".csv") csvs.push_back(e.path());
        std::sort(csvs.begin(), csvs.end());
        if (csvs.empty()) {
            missing = "no price data in " + prices.string();
            return;
        }
        folder = fs::temp_directory_path() /
                 ("kestrow-bench-bar-cache-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        for (std::size_t i = 0; i < kFiles; ++i) {
            const fs::path& csv = csvs[i % csvs.size()];
            const std::string symbol =
                csv.stem().string() + (i < csvs.size() ? "" : std::to_string(i / csvs.size()));
            const std::string text = json::encode(barsFromCsv(csv));
            std::ofstream(cachePath(symbol, kFrom, kTo, folder), std::ios::binary) << text;
            bytes += text.size();
            symbols.push_back(symbol);
        }
    }
    ~WarmCache() {
        if (!folder.empty()) fs::remove_all(folder);
    }

    MarketDataOptions options() const {
        MarketDataOptions o;
        o.baseUrl = "http://127.0.0.1:9"; // never reached: every file is there
        o.cacheFolder = folder;
        return o;
    }
};

const WarmCache& cache() {
    static const WarmCache c;
    return c;
}

// One core: the files one after another in this thread.
void BM_WarmCacheFiles_OneThread(benchmark::State& state) {
    const WarmCache& c = cache();
    if (!c.missing.empty()) {
        state.SkipWithError(c.missing.c_str());
        return;
    }
    const MarketDataOptions options = c.options();
    for (auto _ : state) {
        std::size_t bars = 0;
        for (const std::string& symbol : c.symbols)
            bars += getBars(symbol, kFrom, kTo, "", "", options).size();
        benchmark::DoNotOptimize(bars);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
    state.counters["files"] = static_cast<double>(c.symbols.size());
    state.counters["MB"] = static_cast<double>(c.bytes) / 1e6;
}

// As a run loads them: loadBars over all the symbols at once (wall-clock time).
void BM_WarmCacheFiles_LoadBars(benchmark::State& state) {
    const WarmCache& c = cache();
    if (!c.missing.empty()) {
        state.SkipWithError(c.missing.c_str());
        return;
    }
    const MarketDataOptions options = c.options();
    for (auto _ : state) {
        BarsBySymbol bars = loadBars(c.symbols, kFrom, kTo, "", "", options);
        benchmark::DoNotOptimize(bars.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
}

std::vector<std::string> strategyTexts() {
    std::vector<std::string> texts;
    const fs::path folder = fs::path(KESTROW_SOURCE_DIR) / "resources/strat_files";
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".json") texts.push_back(readText(e.path()));
    return texts;
}

// Every sample strategy file, as the file store reads them at start.
void BM_ParseStrategyFiles(benchmark::State& state) {
    static const std::vector<std::string> texts = strategyTexts();
    if (texts.empty()) {
        state.SkipWithError("no strategy files");
        return;
    }
    std::size_t bytes = 0;
    for (const std::string& t : texts)
        bytes += t.size();
    for (auto _ : state)
        for (const std::string& t : texts)
            benchmark::DoNotOptimize(json::parse(t));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["files"] = static_cast<double>(texts.size());
}

// The largest sample strategy inside a back-test request, as a worker receives it.
void BM_ParseRequest(benchmark::State& state) {
    static const std::string text = [] {
        std::string largest;
        for (std::string& t : strategyTexts())
            if (t.size() > largest.size()) largest = std::move(t);
        if (largest.empty()) return std::string();
        json::Object params = json::parse(R"({"from":"2015-01-02","to":"2025-06-27",)"
                                          R"("initial_cash":"10000","trade_at":"close",)"
                                          R"("slippage_bps":1,"apikey":"","apisecret":""})")
                                  .asObject();
        json::Object request;
        request.set("params", params);
        request.set("data", json::parse(largest));
        return json::encode(request);
    }();
    if (text.empty()) {
        state.SkipWithError("no strategy files");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}

} // namespace

BENCHMARK(BM_WarmCacheFiles_OneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarmCacheFiles_LoadBars)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseStrategyFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseRequest)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
