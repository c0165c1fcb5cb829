// The 100-symbol, 10-year case read from warm bar cache files: loading the bars alone, and the
// whole request from cache files to the result map. Loading reads the files in one thread per
// symbol, so wall-clock time is what counts.

#include "backtest.h"
#include "synthetic.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

using namespace kestrow;

namespace {

// Cache files in the service's bar shape for every symbol of the case, in a folder of its own
// that goes when the program ends.
struct WarmCache {
    std::filesystem::path folder;
    std::vector<std::string> symbols;
    std::vector<std::string> strategySymbols;
    std::string from, to;
    json::Object tree;

    WarmCache() {
        folder = std::filesystem::temp_directory_path() /
                 ("kestrow-bench-cache-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        strategySymbols = bench::tickers(100);
        symbols = strategySymbols;
        symbols.emplace_back("SPY");
        const std::vector<std::string> dates = bench::weekdays(10 * 252);
        from = dates.front();
        to = dates.back();
        tree = bench::trendSwitchTree(strategySymbols);
        const BarsBySymbol bars = bench::randomWalks(symbols, dates);
        for (const auto& [symbol, list] : bars)
            std::ofstream(cachePath(symbol, from, to, folder)) << json::encode(bench::barPage(list));
    }
    ~WarmCache() { std::filesystem::remove_all(folder); }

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

void BM_Trend100x10y_LoadBarsFromCache(benchmark::State& state) {
    const WarmCache& c = cache();
    for (auto _ : state) {
        BarsBySymbol bars = loadBars(c.symbols, c.from, c.to, "", "", c.options());
        benchmark::DoNotOptimize(bars.size());
    }
    state.counters["symbols"] = static_cast<double>(c.symbols.size());
}

void BM_Trend100x10y_RequestFromCache(benchmark::State& state) {
    const WarmCache& c = cache();
    json::Object params;
    params.set("from", c.from);
    params.set("to", c.to);
    params.set("initial_cash", "10000");
    params.set("trade_at", "close");
    json::Object request;
    request.set("params", params);
    request.set("data", c.tree);
    for (auto _ : state) {
        json::Object result = handleBacktestRequest(request, c.options());
        benchmark::DoNotOptimize(result.size());
    }
    state.counters["symbols"] = static_cast<double>(c.symbols.size());
}

} // namespace

BENCHMARK(BM_Trend100x10y_LoadBarsFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Trend100x10y_RequestFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
