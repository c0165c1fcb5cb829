/*
 * Looks up indicators in a fixed table and words their names for display. funcEntry walks the
 * table, func_name falls back to the key's own text, and _measureText lower-cases that name and
 * puts the window in front.
 */
#include "tables/func_list.h"

#include "text.h"

namespace kestrow {

const std::vector<FuncEntry>& func_list() {
    static const std::vector<FuncEntry> table = {
        {"max-drawdown", "Max Drawdown", "%"},
        {"cumulative-return", "Cumulative return", "%"},
        {"moving-average-price", "Moving Average Price", std::nullopt},
        {"standard-deviation-price", "standard deviation price", std::nullopt},
        {"relative-strength-index", "relative strength index", std::nullopt},
        {"exponential-moving-average-price", "EMA", std::nullopt},
        {"standard-deviation-return", "standard deviation return", "%"},
        {"moving-average-return", "moving average return", "%"},
        {"current-price", "Current Price", std::nullopt},
    };
    return table;
}

const FuncEntry* funcEntry(std::string_view key) {
    for (const FuncEntry& entry : func_list())
        if (entry.key == key) return &entry;
    return nullptr;
}

std::string func_name(const json::Value& key) {
    const std::string text = json::textOf(key);
    const FuncEntry* entry = key.isNull() ? nullptr : funcEntry(text);
    return entry ? entry->name : text;
}

std::string _measureText(const json::Value& key, const json::Value& days) {
    if (key.isNull() || json::textOf(key).empty()) return "…";
    const std::string name = text::lowerAscii(func_name(key));
    if (json::textOf(key) == "current-price") return name;
    // The key max-drawdown with 20 gives "20-day max drawdown"; with null days it gives "?-day max
    // drawdown".
    return (days.isNull() ? std::string("?") : json::textOf(days)) + "-day " + name;
}

} // namespace kestrow
