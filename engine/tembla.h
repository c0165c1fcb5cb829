#pragma once

// Tembla, the strategy language the AI assistant writes and reads.

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrow::tembla {

// The nine indicator calls and the engine function key each stands for, in table order.
const std::vector<std::pair<std::string, std::string>>& indicatorTable();

// Engine function key to call name (the indicator table read backwards); empty when unknown.
std::string _temblaNameFor(std::string_view engineKey);

// The engine function keys of the indicator table.
const std::set<std::string>& supportedFns();

} // namespace kestrow::tembla
