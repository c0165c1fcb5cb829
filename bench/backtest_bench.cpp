// Back-test runs from bars in memory: preparation (series, timeline, start day), the day loop,
// and the whole run up to the result map, each timed on its own on one thread; then the whole
// run over a grid of symbol counts and years, with the growth exponents fitted at the end.

#include "backtest.h"
#include "synthetic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <cmath>
#include <malloc.h>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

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
// Each cell starts from a fresh heap: the previous case is freed and the freed memory handed back
// to the system before the next is made, so a cell's time does not depend on the one before it.
const RunCase& gridCase(std::size_t symbols, std::size_t years) {
    static std::unique_ptr<RunCase> current;
    static std::pair<std::size_t, std::size_t> key;
    if (!current || key != std::pair(symbols, years)) {
        current.reset();
        malloc_trim(0);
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

// The runs of one benchmark share their working memory, as a worker that makes one run after
// another would keep it; each benchmark (each growth cell) starts with none.
void wholeRun(benchmark::State& state, const RunCase& c) {
    BacktestBuffers buffers;
    for (auto _ : state) {
        json::Object result = runBacktest(c.tree, c.bars, c.from, c.to, true, 10000, 0, buffers);
        benchmark::DoNotOptimize(result.size());
    }
    label(state, c);
}

// The same with fresh working memory for every run.
void wholeRunFresh(benchmark::State& state, const RunCase& c) {
    for (auto _ : state) {
        json::Object result = runBacktest(c.tree, c.bars, c.from, c.to, true, 10000, 0);
        benchmark::DoNotOptimize(result.size());
    }
    label(state, c);
}

// ---- the floor ----

// The BM_Trend10y strategy written out by hand as one loop over day-major arrays (closes and
// indicator values by day, then symbol): the engine's symbol order and indicator values, the
// same arithmetic in the same order, and no tree, no maps and no result lists. The arrays and
// the indicators are made before the clock starts, so the time is that of the days alone: the
// least a run of this strategy can take, which the engine's whole run is measured against.
struct Floor {
    std::size_t symbols = 0, days = 0, start = 0;
    std::vector<double> closes;              // [day * symbols + symbol]
    std::vector<double> returns;             // the filter children's 20-day returns, [day * n + i]
    std::vector<double> price, average;      // SPY's close and its 200-day average, by day
    std::vector<double> inverseVol;          // [day * 5 + i]
    std::vector<std::uint32_t> filterKids;   // run symbol of each filter child
    std::vector<std::uint32_t> volKids;      // of each inverse-volatility child
};

Floor makeFloor(const RunCase& c) {
    Floor f;
    const std::vector<std::string> symbols = strategySymbols(c.tree);
    f.symbols = symbols.size();
    f.days = c.days;
    const auto index = [&](const std::string& symbol) {
        return static_cast<std::uint32_t>(std::find(symbols.begin(), symbols.end(), symbol) -
                                          symbols.begin());
    };
    std::vector<Series> closes(f.symbols);
    f.closes.resize(f.days * f.symbols);
    for (std::size_t s = 0; s < f.symbols; ++s) {
        for (const Bar& bar : *c.bars.find(symbols[s]))
            closes[s].push_back(bar.close);
        for (std::size_t d = 0; d < f.days; ++d)
            f.closes[d * f.symbols + s] = closes[s][d];
    }
    const std::vector<std::string> kids = bench::tickers(c.symbols - 1);
    for (const std::string& kid : kids)
        f.filterKids.push_back(index(kid));
    for (std::size_t i = 0; i < 5 && i < kids.size(); ++i)
        f.volKids.push_back(index(kids[i]));
    const std::uint32_t spy = index("SPY");
    f.price = computeIndicator("current_price", "0", closes[spy]);
    f.average = computeIndicator("moving_average_price", "200", closes[spy]);
    // Every series decides the start day, as in the engine.
    std::vector<bool> defined(f.days, true);
    const auto mark = [&](const Series& series) {
        for (std::size_t d = 0; d < f.days; ++d)
            defined[d] = defined[d] && !std::isnan(series[d]);
    };
    mark(f.price);
    mark(f.average);
    // One indicator of each of `kids`, by day and then child.
    const auto dayMajor = [&](const char* fn, const std::vector<std::uint32_t>& kids,
                              std::vector<double>& out) {
        out.resize(f.days * kids.size());
        for (std::size_t i = 0; i < kids.size(); ++i) {
            const Series values = computeIndicator(fn, "20", closes[kids[i]]);
            mark(values);
            for (std::size_t d = 0; d < f.days; ++d)
                out[d * kids.size() + i] = values[d];
        }
    };
    dayMajor("cumulative_return", f.filterKids, f.returns);
    dayMajor("wt_inverse_vol", f.volKids, f.inverseVol);
    f.start = static_cast<std::size_t>(std::find(defined.begin(), defined.end(), true) -
                                       defined.begin());
    return f;
}

// The same order as the engine's filter: highest first, NaN above every number, ties in tree
// order.
std::uint64_t floorRank(double v) {
    if (std::isnan(v)) return 0;
    const auto bits = std::bit_cast<std::uint64_t>(v);
    return ~((bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63));
}

// Same-close mode, 10000 of cash, no slippage; gives the final portfolio value.
double runFloor(const Floor& f) {
    const std::size_t n = f.symbols;
    const std::size_t kids = f.filterKids.size();
    const std::size_t keep = std::min<std::size_t>(10, kids);
    double cash = 10000.0;
    std::vector<std::int64_t> holdings(n, 0);
    std::vector<std::uint32_t> held, targeted, candidates;
    std::vector<double> target(n, 0.0);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> ranked(kids);
    struct Order {
        std::uint32_t symbol;
        std::int64_t shares;
    };
    std::vector<Order> orders;
    const auto valueOn = [&](const double* close) {
        double sum = 0.0;
        for (const std::uint32_t s : held)
            sum += static_cast<double>(holdings[s]) * close[s];
        return cash + sum;
    };
    double value = cash;
    for (std::size_t d = f.start; d < f.days; ++d) {
        const double* close = &f.closes[d * n];
        value = valueOn(close);
        for (const std::uint32_t s : targeted)
            target[s] = 0.0;
        targeted.clear();
        const double left = f.price[d], right = f.average[d];
        if (!std::isnan(left) && !std::isnan(right) && left > right) {
            const double* r = &f.returns[d * kids];
            for (std::uint32_t i = 0; i < kids; ++i)
                ranked[i] = {floorRank(r[i]), i};
            std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(keep),
                              ranked.end());
            const double each = 1.0 / static_cast<double>(keep);
            for (std::size_t i = 0; i < keep; ++i) {
                const std::uint32_t s = f.filterKids[ranked[i].second];
                target[s] = 0.0 + each;
                targeted.push_back(s);
            }
        } else {
            const double* v = &f.inverseVol[d * f.volKids.size()];
            double total = 0.0;
            for (std::size_t i = 0; i < f.volKids.size(); ++i)
                total += v[i];
            for (std::size_t i = 0; i < f.volKids.size(); ++i) {
                target[f.volKids[i]] = 0.0 + v[i] / total * 1.0;
                targeted.push_back(f.volKids[i]);
            }
        }
        std::sort(targeted.begin(), targeted.end());
        candidates.clear();
        std::set_union(targeted.begin(), targeted.end(), held.begin(), held.end(),
                       std::back_inserter(candidates));
        orders.clear();
        for (const std::uint32_t s : candidates) {
            const double w = target[s];
            const std::int64_t change =
                w == 0.0 ? -holdings[s]
                         : static_cast<std::int64_t>(std::trunc(
                               (w * value - static_cast<double>(holdings[s]) * close[s]) /
                               close[s]));
            if (change != 0) orders.push_back({s, change});
        }
        for (const bool buying : {false, true}) {
            for (const Order& o : orders) {
                if ((o.shares > 0) != buying) continue;
                const double p = (buying ? 1.0 + 0.0 : 1.0 - 0.0) * close[o.symbol];
                std::int64_t q = o.shares;
                if (buying) {
                    const double affordable = std::floor(cash / p);
                    if (affordable < static_cast<double>(q)) q = static_cast<std::int64_t>(affordable);
                    if (q == 0) continue;
                }
                const std::int64_t before = holdings[o.symbol];
                holdings[o.symbol] = before + q;
                const auto at = std::lower_bound(held.begin(), held.end(), o.symbol);
                if (before == 0 && holdings[o.symbol] != 0) held.insert(at, o.symbol);
                if (before != 0 && holdings[o.symbol] == 0) held.erase(at);
                cash -= static_cast<double>(q) * p;
            }
        }
        value = valueOn(close);
    }
    return value;
}

// The floor, checked to reach the engine's final value on the same case.
void BM_Trend10y_Floor(benchmark::State& state) {
    const RunCase& c = scalingCase(static_cast<std::size_t>(state.range(0)));
    const Floor f = makeFloor(c);
    const double engine = runBacktest(c.tree, c.bars, c.from, c.to, true, 10000, 0)
                              .get("other_data")
                              .asObject()
                              .get("final_value")
                              .asDouble();
    double reached = 0.0;
    for (auto _ : state) {
        reached = runFloor(f);
        benchmark::DoNotOptimize(reached);
    }
    if (reached != engine)
        state.SkipWithError(("the floor ends at " + json::formatDouble(reached) +
                             ", the engine at " + json::formatDouble(engine))
                                .c_str());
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
void BM_Peer10x5y_WholeRunFresh(benchmark::State& s) {
    wholeRunFresh(s, peerCase());
}
void BM_Trend10y_WholeRunFresh(benchmark::State& s) {
    wholeRunFresh(s, scalingCase(s.range(0)));
}
void BM_Growth_WholeRun(benchmark::State& s) {
    wholeRun(s, gridCase(s.range(0), s.range(1)));
}

// The display the flags ask for (--benchmark_format), then log(time) = a + b·log(symbols) +
// c·log(days) fitted by least squares over the growth grid: b and c are the growth exponents.
// Each cell's time is its median: the reported median when repetitions are aggregated, else the
// median of its runs, so the line also comes with --benchmark_report_aggregates_only=true. It
// goes to standard output under the console table and to standard error under any other format,
// which stays machine-readable.
class GrowthReporter : public benchmark::BenchmarkReporter {
public:
    GrowthReporter() : display_(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override {
        return display_->ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        display_->ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.benchmark_name().rfind("BM_Growth", 0) != 0 || run.error_occurred) continue;
            const bool median =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const auto key = std::pair(run.counters.at("symbols").value,
                                       run.counters.at("days").value);
            (median ? medians_ : times_)[key].push_back(run.GetAdjustedRealTime());
        }
    }

    void Finalize() override {
        display_->Finalize();
        for (auto& [key, list] : times_) {
            if (medians_.contains(key)) continue;
            std::sort(list.begin(), list.end());
            medians_[key] = {list[list.size() / 2]};
        }
        if (medians_.size() < 3) return;
        // Normal equations of the three-parameter fit.
        double m[3][4] = {};
        for (const auto& [key, list] : medians_) {
            const double row[3] = {1.0, std::log(key.first), std::log(key.second)};
            const double y = std::log(list.front());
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
        const bool console = dynamic_cast<benchmark::ConsoleReporter*>(display_) != nullptr;
        (console ? display_->GetOutputStream() : display_->GetErrorStream())
            << "Growth of the whole run over " << medians_.size() << " cases: time ~ symbols^"
            << m[1][3] / m[1][1] << " x days^" << m[2][3] / m[2][2] << "\n";
    }

private:
    // Owned by the benchmark library.
    benchmark::BenchmarkReporter* display_;
    std::map<std::pair<double, double>, std::vector<double>> times_;
    std::map<std::pair<double, double>, std::vector<double>> medians_;
};

} // namespace

BENCHMARK(BM_Peer10x5y_Prepare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer10x5y_DayLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer10x5y_WholeRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trend10y_Prepare)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trend10y_DayLoop)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trend10y_WholeRun)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer10x5y_WholeRunFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trend10y_WholeRunFresh)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trend10y_Floor)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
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
