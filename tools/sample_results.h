#pragma once

// Back-tests of the built-in samples on real bars, shared by the tool that writes the built-in
// rows of the cached sample results and by the test that checks them.
//
// Every run uses the run settings' defaults: initial cash 10000, trades at the close, one basis
// point of slippage, over the sample range below. Bars come only from cache files: the service
// address points at a closed local port, so a missing file fails the run instead of fetching.

#include "json.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow::samples {

inline constexpr std::string_view kFrom = "2015-01-02";
inline constexpr std::string_view kTo = "2025-06-27";
// A cached curve: the first day, the last day and this many less two days evenly spaced between.
inline constexpr std::size_t kCurvePoints = 250;

// Writes, for every "<SYMBOL>.csv" of `priceFolder` (columns date,open,high,low,close,volume,
// oldest first), the bar cache file of the sample range into `cacheFolder`, in the service's
// bar shape. Returns the symbols written. A malformed row is a FormatError naming file and line.
std::vector<std::string> seedBarCache(const std::filesystem::path& priceFolder,
                                      const std::filesystem::path& cacheFolder);

// The back-test of one sample tree on the cache files of `cacheFolder`: the whole result map.
// The tree is copied and its pass-through blocks removed first, as opening a sample does.
json::Object backtestSample(const json::Object& tree, const std::filesystem::path& cacheFolder);

// The cached row of one run: "strat_file", the six statistics of its "other_data" and a curve
// of kCurvePoints values of its daily total value (whole cents), first and last day included.
// A run with fewer days than that, or whose statistics are not all reals, is a StateError.
json::Object sampleRow(std::string_view fileName, const json::Object& result);

// The one built-in row that is not computed: a strategy that never traded.
json::Object untradedRow();

// The sample files in category order.
std::vector<std::string> sampleFilesInOrder();

} // namespace kestrow::samples
