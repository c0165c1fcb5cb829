// Reading Tembla texts from the assistant, whose replies are outside input: a call with n
// distinct keyword arguments (100,000 of them make an 889 KB text), which must read in time
// linear in n.

#include "tembla.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace kestrow;

namespace {

std::string manyKeywords(std::size_t n) {
    std::string text = "Strategy([Group('g', [Asset('SPY')]";
    for (std::size_t i = 0; i < n; ++i)
        text += ", keyword" + std::to_string(i) + "=1";
    return text + ")])";
}

void BM_TemblaManyKeywords(benchmark::State& state) {
    const std::string text = manyKeywords(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tembla::convertToJson(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_TemblaManyKeywords)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK_MAIN();
