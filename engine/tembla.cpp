#include "tembla.h"

#include <map>

namespace kestrow::tembla {

const std::vector<std::pair<std::string, std::string>>& indicatorTable() {
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"CumulativeReturn", "cumulative-return"},
        {"MaxDrawdown", "max-drawdown"},
        {"MovingAverage", "moving-average-price"},
        {"ExponentialMovingAveragePrice", "exponential-moving-average-price"},
        {"CurrentPrice", "current-price"},
        {"Volatility", "standard-deviation-price"},
        {"StandardDeviationReturn", "standard-deviation-return"},
        {"MovingAverageReturn", "moving-average-return"},
        {"RelativeStrength", "relative-strength-index"},
    };
    return table;
}

std::string _temblaNameFor(std::string_view engineKey) {
    static const std::map<std::string, std::string, std::less<>> names = [] {
        std::map<std::string, std::string, std::less<>> m;
        for (const auto& [call, key] : indicatorTable()) m.emplace(key, call);
        return m;
    }();
    const auto it = names.find(engineKey);
    return it == names.end() ? std::string() : it->second;
}

const std::set<std::string>& supportedFns() {
    static const std::set<std::string> keys = [] {
        std::set<std::string> s;
        for (const auto& entry : indicatorTable()) s.insert(entry.second);
        return s;
    }();
    return keys;
}

} // namespace kestrow::tembla
