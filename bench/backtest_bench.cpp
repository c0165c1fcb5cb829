// Back-test runs from bars in memory: preparation (series, timeline, start day), the day loop,
// and the whole run up to the result map, each timed on its own on one thread.

#include "backtest.h"
#include "synthetic.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace kestrow;

namespace {

struct Case {
    json::Object tree;
    BarsBySymbol bars;
    std::string from, to;
    std::size_t symbols = 0;
    std::size_t days = 0;
};

Case makeCase(std::size_t symbolCount, std::size_t days, bool trendSwitch) {
    const std::vector<std::string> symbols = bench::tickers(symbolCount);
    std::vector<std::string> all = symbols;
    all.emplace_back("SPY");
    const std::vector<std::string> dates = bench::weekdays(days);
    return {trendSwitch ? bench::trendSwitchTree(symbols) : bench::filterAndInverseVolTree(symbols),
            bench::randomWalks(all, dates),
            dates.front(),
            dates.back(),
            all.size(),
            days};
}

// 10 assets, 5 years: the filter / inverse-volatility tree in same-close mode.
const Case& peerCase() {
    static const Case c = makeCase(10, 5 * 252, false);
    return c;
}

// 10 years for 10, 100 and 500 symbols: the If on SPY against its 200-day average.
const Case& scalingCase(std::size_t symbols) {
    static std::map<std::size_t, Case> cases;
    auto it = cases.find(symbols);
    if (it == cases.end()) it = cases.emplace(symbols, makeCase(symbols, 10 * 252, true)).first;
    return it->second;
}

void label(benchmark::State& state, const Case& c) {
    state.counters["symbols"] = static_cast<double>(c.symbols);
    state.counters["days"] = static_cast<double>(c.days);
}

void prepare(benchmark::State& state, const Case& c) {
    for (auto _ : state) {
        BacktestRun run(c.tree, c.bars, c.from, c.to, true, 10000, 0);
        benchmark::DoNotOptimize(run.startDay());
    }
    label(state, c);
}

void dayLoop(benchmark::State& state, const Case& c) {
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<BacktestRun>(c.tree, c.bars, c.from, c.to, true, 10000, 0);
        state.ResumeTiming();
        run->simulate();
        benchmark::DoNotOptimize(run->cash());
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
    label(state, c);
}

void wholeRun(benchmark::State& state, const Case& c) {
    for (auto _ : state) {
        json::Object result = runBacktest(c.tree, c.bars, c.from, c.to, true, 10000, 0);
        benchmark::DoNotOptimize(result.size());
    }
    label(state, c);
}

void BM_Peer10x5y_Prepare(benchmark::State& s) {
    prepare(s, peerCase());
}
void BM_Peer10x5y_DayLoop(benchmark::State& s) {
    dayLoop(s, peerCase());
}
void BM_Peer10x5y_WholeRun(benchmark::State& s) {
    wholeRun(s, peerCase());
}
void BM_Trend10y_Prepare(benchmark::State& s) {
    prepare(s, scalingCase(s.range(0)));
}
void BM_Trend10y_DayLoop(benchmark::State& s) {
    dayLoop(s, scalingCase(s.range(0)));
}
void BM_Trend10y_WholeRun(benchmark::State& s) {
    wholeRun(s, scalingCase(s.range(0)));
}

} // namespace

BENCHMARK(BM_Peer10x5y_Prepare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer10x5y_DayLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer10x5y_WholeRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trend10y_Prepare)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trend10y_DayLoop)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trend10y_WholeRun)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
