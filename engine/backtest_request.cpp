#include "backtest.h"

#include "numbers.h"
#include "strategy_tree.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>

namespace kestrow {

using json::Object;
using json::Value;

void refuseInitialCash(double cash) {
    if (!(std::isfinite(cash) && cash > 0)) throw BacktestException(kInitialCashMessage);
}

void refuseSlippage(double bps) {
    if (!(bps >= 0 && bps < 10000)) throw BacktestException(kSlippageMessage);
}

namespace {

// A day of the calendar written as YYYY-MM-DD.
bool isCalendarDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    const auto number = [&](std::size_t from, std::size_t count) {
        int n = 0;
        for (std::size_t i = from; i < from + count; ++i)
            n = n * 10 + (text[i] - '0');
        return n;
    };
    const std::chrono::year_month_day day{std::chrono::year(number(0, 4)),
                                          std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                          std::chrono::day(static_cast<unsigned>(number(8, 2)))};
    return day.ok();
}

void refuseDateForm(std::string_view which, const std::string& date) {
    if (!isCalendarDate(date))
        throw BacktestException("the " + std::string(which) + " date " + date +
                                " is not a date of the form YYYY-MM-DD");
}

} // namespace

std::vector<std::string> strategySymbols(const Object& tree) {
    std::vector<std::string> symbols;
    try {
        symbols = findSymbols(tree);
    } catch (const ArgumentError& e) {
        throw BacktestException(e.message());
    }
    if (std::find(symbols.begin(), symbols.end(), "SPY") == symbols.end())
        symbols.emplace_back("SPY");
    return symbols;
}

json::Object handleBacktestRequest(const Value& request, const MarketDataOptions& options,
                                   BacktestBuffers* buffers) {
    if (!request.isObject()) throw TypeError("a backtest request must be a map");
    const Object req = request.asObject();
    const Value paramsValue = req.get("params");
    if (!paramsValue.isObject()) throw TypeError("the backtest request's \"params\" is not a map");
    const Value treeValue = req.get("data");
    if (!treeValue.isObject()) throw TypeError("the backtest request's \"data\" is not a map");
    const Object params = paramsValue.asObject();
    const Object tree = treeValue.asObject();

    const auto textOr = [&](std::string_view key, const char* fallback) {
        const Value* v = params.find(key);
        return v ? json::textOf(*v) : std::string(fallback);
    };
    const std::string from = json::textOf(params, "from");
    const std::string to = json::textOf(params, "to");
    const std::vector<std::string> symbols = strategySymbols(tree);
    const std::string keyId = textOr("apikey", "");
    const std::string secret = textOr("apisecret", "");

    // A cash of 0 or less would make every statistic divide by it; refuse it before any
    // download. Text that is no number at all is reported after loading, like the other inputs.
    const std::string cashText = textOr("initial_cash", "10000");
    if (const auto cash = numbers::tryParseDouble(cashText)) refuseInitialCash(*cash);
    // Text that is no number (NaN included) means no slippage; a number outside the range, an
    // infinite one included, would make fill prices negative or absurd: refused before any
    // download.
    double slippageBps = numbers::tryParseDouble(textOr("slippage_bps", "0")).value_or(0.0);
    if (std::isnan(slippageBps)) slippageBps = 0.0;
    refuseSlippage(slippageBps);
    // Texts of another form would be compared as texts, and cached under their own names.
    refuseDateForm("start", from);
    refuseDateForm("end", to);
    // An empty range would be fetched and cached for nothing before failing for lack of history.
    if (from > to)
        throw BacktestException("the start date " + from + " is after the end date " + to);

    const BarsBySymbol bars = loadBars(symbols, from, to, keyId, secret, options);

    const double initialCash = numbers::parseDouble(cashText);
    const Value* tradeAt = params.find("trade_at");
    const bool atClose = tradeAt && tradeAt->isString() && tradeAt->asString() == "close";
    if (buffers) return runBacktest(tree, bars, from, to, atClose, initialCash, slippageBps, *buffers);
    return runBacktest(tree, bars, from, to, atClose, initialCash, slippageBps);
}

} // namespace kestrow
