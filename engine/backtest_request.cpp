#include "backtest.h"

#include "numbers.h"
#include "strategy_tree.h"

#include <algorithm>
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

json::Object handleBacktestRequest(const Value& request, const MarketDataOptions& options) {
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
    // An empty range would be fetched and cached for nothing before failing for lack of history.
    if (from > to)
        throw BacktestException("the start date " + from + " is after the end date " + to);

    const BarsBySymbol bars = loadBars(symbols, from, to, keyId, secret, options);

    const double initialCash = numbers::parseDouble(cashText);
    const Value* tradeAt = params.find("trade_at");
    const bool atClose = tradeAt && tradeAt->isString() && tradeAt->asString() == "close";
    return runBacktest(tree, bars, from, to, atClose, initialCash, slippageBps);
}

} // namespace kestrow
