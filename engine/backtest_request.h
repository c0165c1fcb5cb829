#pragma once

// The back-test request: what a caller sends, checked before any bar is loaded, and the symbols
// a run loads.

#include "json.h"
#include "market_data.h"

#include <string>
#include <vector>

namespace kestrow {

struct BacktestBuffers;

inline constexpr const char* kInitialCashMessage = "the initial cash must be a positive amount";
inline constexpr const char* kSlippageMessage =
    "the slippage must be at least 0 and below 10000 basis points";

// The strategy's distinct upper-case tickers in tree order, then "SPY" unless the strategy
// already names it. An empty ticker becomes a BacktestException with findSymbols' message.
std::vector<std::string> strategySymbols(const json::Object& tree);

// Both refused with a BacktestException; the run refuses them again when it is called directly.
// A cash that is not a finite number above 0 (kInitialCashMessage).
void refuseInitialCash(double cash);
// A slippage outside [0, 10000) basis points (kSlippageMessage).
void refuseSlippage(double bps);

// Runs a request {"params": {...}, "data": tree}: collects the symbols, loads their bars
// (cache files or the market-data service, through `options`) and runs the back-test.
// "params" or "data" that is not a map is a TypeError. Refused before any bar is loaded: a
// "from" or "to" that is not a calendar day written YYYY-MM-DD, a "from" after the "to", and an
// initial cash that is a number but not a finite one above 0 (kInitialCashMessage); a cash that
// is no number fails with "Invalid double" after loading. With `buffers`, the run works in their
// memory (see BacktestBuffers).
json::Object handleBacktestRequest(const json::Value& request,
                                   const MarketDataOptions& options = {},
                                   BacktestBuffers* buffers = nullptr);

} // namespace kestrow
