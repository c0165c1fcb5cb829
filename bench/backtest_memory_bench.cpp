// Peak heap memory of one whole run above its inputs (the bars and the tree, already in memory),
// per symbol-day. This program counts every allocation through its own operator new, so it
// lives apart from the timing benchmarks, whose figures the counting would skew; the count does
// not depend on how the C library returns freed memory to the system.

#include "backtest.h"
#include "synthetic.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>

namespace {

// One thread runs the cases; the counters need no synchronisation.
std::size_t live = 0;
std::size_t peak = 0;

void* counted(void* p) {
    if (!p) throw std::bad_alloc();
    live += malloc_usable_size(p);
    if (live > peak) peak = live;
    return p;
}

void uncounted(void* p) noexcept {
    if (!p) return;
    live -= malloc_usable_size(p);
    std::free(p);
}

} // namespace

void* operator new(std::size_t n) {
    return counted(std::malloc(n ? n : 1));
}
void* operator new[](std::size_t n) {
    return counted(std::malloc(n ? n : 1));
}
void* operator new(std::size_t n, std::align_val_t a) {
    return counted(std::aligned_alloc(static_cast<std::size_t>(a),
                                      (n + static_cast<std::size_t>(a) - 1) &
                                          ~(static_cast<std::size_t>(a) - 1)));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return operator new(n, a);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    uncounted(p);
}

namespace {

using namespace kestrow;

// The result map counts too: it is what the run hands back.
void BM_PeakAboveInputs(benchmark::State& state) {
    const auto c = std::make_unique<bench::RunCase>(
        bench::makeCase(static_cast<std::size_t>(state.range(0)),
                        static_cast<std::size_t>(state.range(1)) * 252, true));
    std::size_t above = 0;
    for (auto _ : state) {
        const std::size_t before = live;
        peak = live;
        json::Object result = runBacktest(c->tree, c->bars, c->from, c->to, true, 10000, 0);
        benchmark::DoNotOptimize(result.size());
        above = peak - before;
    }
    state.counters["symbols"] = static_cast<double>(c->symbols);
    state.counters["days"] = static_cast<double>(c->days);
    state.counters["peak_MB"] = static_cast<double>(above) / 1e6;
    state.counters["bytes_per_symbol_day"] = static_cast<double>(above) / c->symbolDays();
}

} // namespace

BENCHMARK(BM_PeakAboveInputs)
    ->ArgNames({"symbols", "years"})
    ->ArgsProduct({{10, 100, 500, 2000}, {5, 10, 20, 40}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
