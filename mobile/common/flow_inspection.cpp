/*
 * Rebuilds the text key of a branch's condition from its fields, then reads that key's daily
 * series at one day. The key has to match the stored one character for character, so a change in
 * how any part is written makes the lookup find nothing.
 */
#include "flow_inspection.h"

#include "indicators.h"
#include "text.h"

#include <algorithm>

namespace kestrow {
namespace {

// A missing or null window is written as "0", so the key has a window part in either case.
std::string windowText(const json::Object& node, std::string_view key) {
    const json::Value window = node.get(key);
    return window.isNull() ? std::string("0") : json::textOf(window);
}

} // namespace

std::optional<std::string> conditionLookupKey(const json::Value& branch) {
    if (!branch.isObject()) return std::nullopt;
    const json::Object node = branch.asObject();
    const std::string ticker = text::upperAscii(json::textOf(node, "lhs-val"));
    const std::string lhsFn = json::textOf(node, "lhs-fn");
    const std::string lhsWindow = windowText(node, "lhs-window-days");
    const std::string comparator = json::textOf(node, "comparator");
    if (node.get("rhs-fixed-value?").isTrue())
        return ticker + fixedComparisonKey(lhsFn, lhsWindow, comparator, node.get("rhs-val"));
    return ticker + indicatorKey(lhsFn, lhsWindow) + "_" + comparator + "_" +
           indicatorKey(json::textOf(node, "rhs-fn"), windowText(node, "rhs-window-days"));
}

std::optional<bool> conditionTrueOn(const json::Object& showAnalysis, const json::Object& branch,
                                    int day) {
    const std::optional<std::string> key = conditionLookupKey(branch);
    if (!key) return std::nullopt;
    const json::Value series = showAnalysis.get(*key);
    if (!series.isArray() || series.asArray().empty()) return std::nullopt;
    const json::Array values = series.asArray();
    const int last = static_cast<int>(values.size()) - 1;
    // With five values, day 9 reads index 4 and day -1 reads index 0. The empty series was turned
    // away above; it would give clamp an upper bound of -1, below its lower one.
    const json::Value& held = values.at(static_cast<std::size_t>(std::clamp(day, 0, last)));
    // Only the number 1 counts as held; any other entry gives false, not none.
    return held.isNumber() && held.asDouble() == 1.0;
}

} // namespace kestrow
