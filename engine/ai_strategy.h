#pragma once

// What the AI assistant and the screens need to judge a strategy: the problem check and the
// number reader for result values.

#include "json.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace kestrow {

// ---- problem check ----

// Why the tree cannot be back-tested, as lower-case clauses without a final full stop, each once,
// in the order found; empty when it can. `known` holds the upper-case tickers of the ticker
// directory. The tree is not changed.
std::vector<std::string> problemsWith(const json::Object& tree,
                                      const std::unordered_set<std::string>& known);

// ---- result values ----

// A number as a real: a text is parsed (FormatError "Invalid double" when it is not a number),
// an integer widened, a real returned as is; any other value, null included, gives 0.
double ensureDouble(const json::Value& value);

} // namespace kestrow
