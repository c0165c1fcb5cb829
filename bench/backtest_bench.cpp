// Back-test runs from bars in memory: preparation (series, timeline, start day), the day loop,
// and the whole run up to the result map, each timed on its own on one thread; then the whole
// run over a grid of symbol counts and years, with the growth exponents fitted at the end.

#include "backtest.h"
#include "synthetic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>

using namespace kestrow;
using bench::RunCase;

namespace {

// 10 assets, 5 years: the filter / inverse-volatility tree in same-close mode.
const RunCase& peerCase() {
    static const RunCase c = bench::makeCase(10, 5 * 252, false);
    return c;
}

// 10 years for 10, 100 and 500 symbols: the If on SPY against its 200-day average.
const RunCase& scalingCase(std::size_t symbols) {
    static std::map<std::size_t, RunCase> cases;
    auto it = cases.find(symbols);
    if (it == cases.end()) it = cases.emplace(symbols, bench::makeCase(symbols, 10 * 252, true)).first;
    return it->second;
}

// The growth grid holds one case at a time: 2,000 symbols × 40 years alone are 20 million bars.
const RunCase& gridCase(std::size_t symbols, std::size_t years) {
    static std::unique_ptr<RunCase> current;
    static std::pair<std::size_t, std::size_t> key;
    if (!current || key != std::pair(symbols, years)) {
        current.reset();
        current = std::make_unique<RunCase>(bench::makeCase(symbols, years * 252, true));
        key = {symbols, years};
    }
    return *current;
}

// ns_per_symbol_day: the measured time over every symbol and every timeline day of the case.
void label(benchmark::State& state, const RunCase& c) {
    state.counters["symbols"] = static_cast<double>(c.symbols);
    state.counters["days"] = static_cast<double>(c.days);
    state.counters["ns_per_symbol_day"] =
        benchmark::Counter(c.symbolDays() * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void prepare(benchmark::State& state, const RunCase& c) {
    for (auto _ : state) {
        BacktestRun run(c.tree, c.bars, c.from, c.to, true, 10000, 0);
        benchmark::DoNotOptimize(run.startDay());
    }
    label(state, c);
}

void dayLoop(benchmark::State& state, const RunCase& c) {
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

void wholeRun(benchmark::State& state, const RunCase& c) {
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
void BM_Growth_WholeRun(benchmark::State& s) {
    wholeRun(s, gridCase(s.range(0), s.range(1)));
}

// The console table, then log(time) = a + b·log(symbols) + c·log(days) fitted by least squares
// over the growth grid (medians when repeated): b and c are the growth exponents.
class GrowthReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration ||
                run.benchmark_name().rfind("BM_Growth", 0) != 0)
                continue;
            const double symbols = run.counters.at("symbols");
            const double days = run.counters.at("days");
            times_[{symbols, days}].push_back(run.GetAdjustedRealTime());
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (times_.size() < 3) return;
        // Normal equations of the three-parameter fit.
        double m[3][4] = {};
        for (auto& [key, list] : times_) {
            std::sort(list.begin(), list.end());
            const double row[3] = {1.0, std::log(key.first), std::log(key.second)};
            const double y = std::log(list[list.size() / 2]);
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j)
                    m[i][j] += row[i] * row[j];
                m[i][3] += row[i] * y;
            }
        }
        for (int col = 0; col < 3; ++col)
            for (int r = 0; r < 3; ++r) {
                if (r == col) continue;
                const double f = m[r][col] / m[col][col];
                for (int k = col; k < 4; ++k)
                    m[r][k] -= f * m[col][k];
            }
        GetOutputStream() << "Growth of the whole run over " << times_.size()
                          << " cases: time ~ symbols^" << m[1][3] / m[1][1] << " x days^"
                          << m[2][3] / m[2][2] << "\n";
    }

private:
    std::map<std::pair<double, double>, std::vector<double>> times_;
};

} // namespace

BENCHMARK(BM_Peer10x5y_Prepare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer10x5y_DayLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer10x5y_WholeRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trend10y_Prepare)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trend10y_DayLoop)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trend10y_WholeRun)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Growth_WholeRun)
    ->ArgNames({"symbols", "years"})
    ->ArgsProduct({{10, 100, 500, 2000}, {5, 10, 20, 40}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
