// The ticker search runs on the screen's thread at every key press: one query over the whole
// directory. The slowest queries are those that match little, so the walk never stops early.

#include "editors/ticker_search.h"

#include <benchmark/benchmark.h>

namespace {

void BM_TickerMatches(benchmark::State& state, const char* query) {
    const kestrow::SymbolDirectory& directory = kestrow::All_symbols();
    for (auto _ : state) benchmark::DoNotOptimize(kestrow::tickerMatches(query, directory));
}

BENCHMARK_CAPTURE(BM_TickerMatches, no_match_whole_walk, "zzzzqq")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TickerMatches, name_word, "apple")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TickerMatches, one_letter_early_stop, "a")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
