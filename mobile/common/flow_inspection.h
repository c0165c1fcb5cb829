#pragma once

// Which way the strategy went on one day of the latest back-test: the back-test keeps, for each
// condition, its truth per day in the show-analysis map; these find a branch's series there.

#include "json.h"

#include <optional>
#include <string>

namespace kestrow {

// The key under which the back-test stores the branch's series, e.g.
// "SPYcumulative_return_20_gt_0"; none for a value that is not an object.
std::optional<std::string> conditionLookupKey(const json::Value& branch);

// Whether the branch's condition held on the day (clamped to the series); none when the map
// holds no usable series for it.
std::optional<bool> conditionTrueOn(const json::Object& showAnalysis, const json::Object& branch,
                                    int day);

} // namespace kestrow
