/*
 * Builds the benchmarks' inputs without outside data: dates run from a fixed day, prices come from
 * fixed seeds, and strategy trees are written as JSON text and then parsed. makeCase joins the
 * steps: it gives prices to the symbols plus SPY, but hands the tree builders the list without
 * SPY, which the trend switch names itself. Symbols go into the JSON unescaped, so they must hold
 * no quotes or backslashes.
 */
#include "synthetic.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

namespace kestrow::bench {

namespace {

// Joins at most `count` asset nodes with commas and no brackets, so that callers can set them
// inside a children array of their own; no symbols means an empty array.
std::string assets(const std::vector<std::string>& symbols, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count && i < symbols.size(); ++i) {
        if (i) out += ",";
        out += R"({"step":"asset","ticker":")" + symbols[i] + R"("})";
    }
    return out;
}

std::string topByReturn(const std::vector<std::string>& symbols, int keep) {
    return R"({"step":"filter","select?":true,"select-fn":"top","select-n":")" +
           std::to_string(keep) +
           R"(","sort-by?":true,"sort-by-fn":"cumulative-return","sort-by-window-days":"20",)"
           R"("children":[)" +
           assets(symbols, symbols.size()) + "]}";
}

std::string inverseVol(const std::vector<std::string>& symbols) {
    return R"({"step":"wt-inverse-vol","window-days":"20","children":[)" + assets(symbols, 5) +
           "]}";
}

} // namespace

std::vector<std::string> weekdays(std::size_t count) {
    using namespace std::chrono;
    std::vector<std::string> out;
    out.reserve(count);
    // The condition counts the dates collected, not the days passed, so weekends do not use up
    // `count`. 2015-01-02 is a Friday, so a count of 2 gives that day and Monday 2015-01-05.
    // Public holidays stay in.
    for (sys_days day = sys_days{2015y / January / 2}; out.size() < count; day += days{1}) {
        const weekday w{day};
        if (w == Saturday || w == Sunday) continue;
        const year_month_day ymd{day};
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        out.emplace_back(text);
    }
    return out;
}

BarsBySymbol randomWalks(const std::vector<std::string>& symbols,
                         const std::vector<std::string>& dates) {
    BarsBySymbol out;
    for (std::size_t s = 0; s < symbols.size(); ++s) {
        // With a generator per symbol, a walk does not depend on how many symbols follow it:
        // appending SPY leaves the other prices unchanged. The standard fixes this generator's
        // numbers but not the normal distribution's, so prices can differ between standard
        // libraries.
        std::mt19937_64 random(20150102 + s);
        std::normal_distribution<double> step(0.0003, 0.015);
        std::normal_distribution<double> gap(0.0, 0.003);
        // Starting prices run from 50 to 210 in steps of 10, and s = 17 starts at 50 again.
        double close = 50.0 + 10.0 * static_cast<double>(s % 17);
        std::vector<Bar> bars;
        bars.reserve(dates.size());
        for (const std::string& date : dates) {
            // The open comes from the previous close and the close from that open; swapping the
            // two draws would change the whole walk. The exponential keeps prices above zero.
            const double open = close * std::exp(gap(random));
            close = open * std::exp(step(random));
            bars.push_back({date, open, close});
        }
        out.set(symbols[s], std::move(bars));
    }
    return out;
}

std::vector<std::string> tickers(std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "S%03zu", i);
        out.emplace_back(text);
    }
    return out;
}

json::Object filterAndInverseVolTree(const std::vector<std::string>& symbols) {
    return json::parse(R"({"step":"root","name":"bench","children":[)" + topByReturn(symbols, 3) +
                       "," + inverseVol(symbols) + "]}")
        .asObject();
}

json::Object trendSwitchTree(const std::vector<std::string>& symbols) {
    return json::parse(R"({"step":"root","name":"bench","children":[{"step":"if","children":[)"
                       R"({"step":"if-child","is-else-condition?":false,"rhs-fixed-value?":false,)"
                       R"("lhs-fn":"current-price","lhs-val":"SPY","lhs-window-days":"0",)"
                       R"("comparator":"gt","rhs-fn":"moving-average-price","rhs-val":"SPY",)"
                       R"("rhs-window-days":"200","children":[)" +
                       topByReturn(symbols, 10) +
                       R"(]},{"step":"if-child","is-else-condition?":true,"children":[)" +
                       inverseVol(symbols) + "]}]}]}")
        .asObject();
}

json::Array barPage(const std::vector<Bar>& bars) {
    json::Array page;
    for (const Bar& bar : bars) {
        json::Object o;
        o.set("c", bar.close);
        // An open of 100 and a close of 102 give h 103.02, l 99 and vw 101.
        o.set("h", std::max(bar.open, bar.close) * 1.01);
        o.set("l", std::min(bar.open, bar.close) * 0.99);
        o.set("n", 100000);
        o.set("o", bar.open);
        o.set("t", bar.date + "T05:00:00Z");
        o.set("v", 25000000);
        o.set("vw", (bar.open + bar.close) / 2);
        page.push_back(o);
    }
    return page;
}

RunCase makeCase(std::size_t symbolCount, std::size_t days, bool trendSwitch) {
    const std::vector<std::string> symbols = tickers(symbolCount);
    std::vector<std::string> all = symbols;
    all.emplace_back("SPY");
    const std::vector<std::string> dates = weekdays(days);
    // The values follow the order of RunCase's members. dates.front() needs at least one day, and
    // all.size() is symbolCount + 1.
    return {trendSwitch ? trendSwitchTree(symbols) : filterAndInverseVolTree(symbols),
            randomWalks(all, dates),
            dates.front(),
            dates.back(),
            all.size(),
            days};
}

} // namespace kestrow::bench
