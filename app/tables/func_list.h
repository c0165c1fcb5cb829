#pragma once

// The indicator catalogue: the nine indicator keys that conditions and filter sorts use, each
// with the name screens show and, for the indicators whose fixed thresholds are percentages,
// the unit "%". Read-only, in catalogue order.

#include "json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

struct FuncEntry {
    std::string key;
    std::string name;
    std::optional<std::string> suffix;
};

const std::vector<FuncEntry>& func_list();
// The entry of a key; none for a key the catalogue lacks.
const FuncEntry* funcEntry(std::string_view key);

// The display name: "null" for a missing key, the key itself when the catalogue lacks it.
std::string func_name(const json::Value& key);

// The indicator over its look-back window, as titles and conditions say it: "20-day cumulative
// return", "current price" (no window), "…" for a missing or empty key, "?" for missing days.
std::string _measureText(const json::Value& key, const json::Value& days);

} // namespace kestrow
