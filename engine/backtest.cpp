#include "backtest.h"

#include "numbers.h"
#include "strategy_tree.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>

namespace kestrow {

using json::Array;
using json::Object;
using json::Value;

namespace {

// A share count from a double; a value that is not finite or does not fit 64 bits cannot be
// traded and ends the run instead of becoming an arbitrary number.
std::int64_t wholeShares(double x, const std::string& symbol) {
    const double t = std::trunc(x);
    if (!std::isfinite(t) || t < -9223372036854775808.0 || t >= 9223372036854775808.0)
        throw StateError("cannot trade " + symbol + ": the order size " + json::formatDouble(x) +
                         " is not a whole number of shares");
    return static_cast<std::int64_t>(t);
}

// The maximum of two doubles that is NaN when either is.
double maxOrNaN(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
    return a > b ? a : b;
}

// Descending in the total order of doubles, where every NaN counts as the largest value and
// -0.0 sits below 0.0.
bool rankedAbove(double a, double b) {
    if (std::isnan(a)) return !std::isnan(b);
    if (std::isnan(b)) return false;
    if (a != b) return a > b;
    return !std::signbit(a) && std::signbit(b);
}

// Results leave the worker as JSON, which has no NaN or infinity.
Value numberOrNull(double x) {
    return std::isfinite(x) ? Value(x) : Value(nullptr);
}

Array numberList(const std::vector<double>& values) {
    Array out;
    out.items().reserve(values.size());
    for (double v : values)
        out.push_back(v);
    return out;
}

std::string_view yearOf(const std::string& date) {
    return std::string_view(date).substr(0, std::min<std::size_t>(4, date.size()));
}

void refuseInitialCash(double cash) {
    if (!(std::isfinite(cash) && cash > 0)) throw BacktestException(kInitialCashMessage);
}

// A specified weight in percent; NaN and infinity are no share of a portfolio.
double shareOf(const std::string& num) {
    const std::optional<double> share = numbers::tryParseDouble(num);
    if (!share || !std::isfinite(*share)) throw FormatError("Invalid double", num);
    return *share;
}

void refuseSlippage(double bps) {
    if (!(bps >= 0 && bps < 10000)) throw BacktestException(kSlippageMessage);
}

} // namespace

// ---- statistics ----

double _round2(double x) {
    return std::round(x * 100.0) / 100.0;
}

std::optional<double> _sharpe(const std::vector<std::string>& dates,
                              const std::vector<double>& values, double initial) {
    double prev = initial;
    std::vector<double> yearly;
    const std::size_t m = values.size();
    for (std::size_t i = 0; i < m; ++i) {
        const bool endsYear = i + 1 == m || yearOf(dates[i + 1]) != yearOf(dates[i]);
        if (!endsYear) continue;
        yearly.push_back(values[i] / prev - 1.0 - 0.01);
        prev = values[i];
    }
    double sum = 0.0;
    for (double x : yearly)
        sum += x;
    const double count = static_cast<double>(yearly.size());
    const double mean = sum / count;
    double squares = 0.0;
    for (double x : yearly)
        squares += (x - mean) * (x - mean);
    const double deviation = std::sqrt(squares / count);
    if (std::isnan(deviation) || deviation < 1e-12) return std::nullopt;
    return mean / deviation;
}

double _maxDrawdownPercent(const std::vector<double>& values, double initial) {
    double peak = initial;
    double worst = 0.0;
    for (double v : values) {
        peak = maxOrNaN(peak, v);
        worst = maxOrNaN(worst, (peak - v) / peak * 100.0);
    }
    return worst;
}

// ---- the request ----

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

json::Object runBacktest(const Object& tree, const BarsBySymbol& bars, const std::string& from,
                         const std::string& to, bool atClose, double initialCash,
                         double slippageBps) {
    BacktestRun run(tree, bars, from, to, atClose, initialCash, slippageBps);
    run.simulate();
    return run.result();
}

// ---- the run's node cache ----

// What the walk needs of one block, worked out at the first visit that needs it. The tree does
// not change during a run, so each piece is read once instead of every day; each is read at the
// same point of the walk as it would be afresh, so a faulty block fails on the same day and with
// the same error.
struct BacktestRun::Node {
    enum class Rule { Root, Even, Specified, InverseVol, If, Filter, Asset, Unknown };

    Object block;
    Rule rule = Rule::Unknown;
    std::optional<ChildrenView> kids;
    std::vector<Node*> kidNodes;

    std::optional<std::vector<int>> assetIds;
    std::vector<std::optional<double>> fractions;
    std::vector<const Series*> kidSeries;
    bool sortWindowChecked = false;
    std::optional<std::int64_t> selectN;

    // Per-visit working lists; a block never contains itself, so the walk never reenters them.
    std::vector<double> values;
    std::vector<std::size_t> order;

    const ChildrenView& children() {
        if (!kids) kids.emplace(kestrow::children(block));
        return *kids;
    }
};

BacktestRun::Node& BacktestRun::nodeFor(const Object& block) {
    auto it = nodes_.find(block.identity());
    if (it != nodes_.end()) return *it->second;
    auto node = std::make_unique<Node>();
    node->block = block;
    const std::string step = json::textOf(block, "step");
    using R = Node::Rule;
    if (step == "root")
        node->rule = R::Root;
    else if (step == "group" || step == "wt-cash-equal" || step == "if-child")
        node->rule = R::Even;
    else if (step == "wt-cash-specified")
        node->rule = R::Specified;
    else if (step == "wt-inverse-vol")
        node->rule = R::InverseVol;
    else if (step == "if")
        node->rule = R::If;
    else if (step == "filter")
        node->rule = R::Filter;
    else if (step == "asset")
        node->rule = R::Asset;
    Node& ref = *node;
    nodes_.emplace(block.identity(), std::move(node));
    return ref;
}

BacktestRun::Node& BacktestRun::child(Node& node, std::size_t i) {
    const ChildrenView& kids = node.children();
    if (node.kidNodes.size() < kids.size()) node.kidNodes.resize(kids.size(), nullptr);
    if (!node.kidNodes[i]) node.kidNodes[i] = &nodeFor(kids[i]);
    return *node.kidNodes[i];
}

// ---- the run ----

void BacktestRun::Targets::reset() {
    for (const auto& [id, weight] : order)
        position[static_cast<std::size_t>(id)] = -1;
    order.clear();
}

void BacktestRun::Targets::credit(int id, double weight) {
    const auto slot = static_cast<std::size_t>(id);
    if (slot >= position.size()) position.resize(slot + 1, -1);
    if (position[slot] < 0) {
        position[slot] = static_cast<int>(order.size());
        order.emplace_back(id, 0.0 + weight);
    } else {
        order[static_cast<std::size_t>(position[slot])].second += weight;
    }
}

BacktestRun::BacktestRun(Object tree, const BarsBySymbol& bars, const std::string& from,
                         const std::string& to, bool atClose, double initialCash,
                         double slippageBps)
    : tree_(std::move(tree)), atClose_(atClose), initialCash_(initialCash),
      slippageBps_(slippageBps), cash_(initialCash) {
    refuseInitialCash(initialCash);
    refuseSlippage(slippageBps);
    symbols_ = strategySymbols(tree_);
    FunctionsAndComparisons found = findFunctionsAndComparisons(tree_);
    functions_ = std::move(found.functions);
    comparisons_ = std::move(found.comparisons);
    for (const std::string& symbol : symbols_)
        nameId(symbol);
    const std::size_t symbolCount = symbols_.size();

    kept_.resize(symbolCount);
    for (std::size_t s = 0; s < symbolCount; ++s) {
        const std::vector<Bar>* given = bars.find(symbols_[s]);
        if (!given) continue;
        kept_[s].reserve(given->size());
        for (const Bar& bar : *given)
            if (from <= bar.date && bar.date <= to) kept_[s].push_back(bar);
    }

    // The sorted distinct dates of all symbols. Each symbol's bars normally come oldest first,
    // so merging list by list is linear where one sort of every date would dominate the run.
    std::vector<std::string_view> dates, own, merged;
    for (const auto& list : kept_) {
        own.clear();
        for (const Bar& bar : list)
            own.emplace_back(bar.date);
        if (!std::is_sorted(own.begin(), own.end())) std::sort(own.begin(), own.end());
        own.erase(std::unique(own.begin(), own.end()), own.end());
        merged.clear();
        std::set_union(dates.begin(), dates.end(), own.begin(), own.end(),
                       std::back_inserter(merged));
        dates.swap(merged);
    }
    timeline_.assign(dates.begin(), dates.end());
    const std::size_t days = timeline_.size();

    barIndex_.assign(symbolCount, std::vector<std::int32_t>(days, -1));
    for (std::size_t s = 0; s < symbolCount; ++s) {
        const std::vector<Bar>& list = kept_[s];
        std::int64_t j = -1;
        for (std::size_t d = 0; d < days; ++d) {
            while (j + 1 < static_cast<std::int64_t>(list.size()) &&
                   list[static_cast<std::size_t>(j + 1)].date <= timeline_[d])
                ++j;
            barIndex_[s][d] = static_cast<std::int32_t>(j);
        }
    }

    for (const FnRef& ref : functions_) {
        const auto symbol = nameIds_.find(ref.ticker());
        if (symbol == nameIds_.end() || static_cast<std::size_t>(symbol->second) >= symbolCount)
            continue;
        const auto s = static_cast<std::size_t>(symbol->second);
        Series closes;
        closes.reserve(kept_[s].size());
        for (const Bar& bar : kept_[s])
            closes.push_back(bar.close);
        const Series values = computeIndicator(ref.fn(), ref.window(), closes);
        Series series(days, std::numeric_limits<double>::quiet_NaN());
        for (std::size_t d = 0; d < days; ++d)
            if (barIndex_[s][d] >= 0)
                series[d] = values.at(static_cast<std::size_t>(barIndex_[s][d]));
        if (seriesIndex_.emplace(ref, series_.size()).second) series_.push_back(std::move(series));
    }

    for (const Comparison& comparison : comparisons_) {
        const Condition condition{&comparison, seriesFor(comparison.lhs),
                                  comparison.rhs ? seriesFor(*comparison.rhs) : nullptr};
        conditions_.insert_or_assign(comparison.node.identity(), condition);
    }

    for (const Object& node : iterNodes(tree_)) {
        const Value* step = node.find("step");
        for (const Object& kid : children(node))
            parentStep_.insert_or_assign(kid.identity(),
                                         step ? std::optional<Value>(*step) : std::nullopt);
    }

    bool found_start = false;
    for (std::size_t d = 0; d < days && !found_start; ++d) {
        bool ready = true;
        for (std::size_t s = 0; s < symbolCount && ready; ++s)
            ready = barIndex_[s][d] >= 0;
        for (std::size_t f = 0; f < series_.size() && ready; ++f)
            ready = !std::isnan(series_[f][d]);
        if (ready) {
            start_ = d;
            found_start = true;
        }
    }
    if (!found_start) throw BacktestException(kNotEnoughHistoryMessage);

    holdings_.assign(symbolCount, 0);
    stackSymbols_.resize(symbolCount);
    const std::size_t simulated = days - start_;
    simulatedDays_.reserve(simulated);
    values_.reserve(simulated);
    stackCash_.reserve(simulated);
    stackTotal_.reserve(simulated);
    for (auto& list : stackSymbols_)
        list.reserve(simulated);
}

BacktestRun::~BacktestRun() = default;

int BacktestRun::nameId(const std::string& name) {
    const auto [it, added] = nameIds_.emplace(name, static_cast<int>(names_.size()));
    if (added) names_.push_back(name);
    return it->second;
}

const Series* BacktestRun::seriesFor(const FnRef& ref) const {
    const auto it = seriesIndex_.find(ref);
    return it == seriesIndex_.end() ? nullptr : &series_[it->second];
}

const Series& BacktestRun::requireSeries(const FnRef& ref) const {
    if (const Series* series = seriesFor(ref)) return *series;
    throw StateError("no price series for " + ref.toString() +
                     ": the ticker is not a single symbol of the strategy");
}

double BacktestRun::close(std::size_t symbol, std::size_t day) const {
    return kept_[symbol][static_cast<std::size_t>(barIndex_[symbol][day])].close;
}

double BacktestRun::open(std::size_t symbol, std::size_t day) const {
    return kept_[symbol][static_cast<std::size_t>(barIndex_[symbol][day])].open;
}

bool BacktestRun::hasBarOn(std::size_t symbol, std::size_t day) const {
    const std::int32_t j = barIndex_[symbol][day];
    return j >= 0 && kept_[symbol][static_cast<std::size_t>(j)].date == timeline_[day];
}

double BacktestRun::portfolioValue(std::size_t day) const {
    double held = 0.0;
    for (std::size_t s = 0; s < symbols_.size(); ++s)
        held += static_cast<double>(holdings_[s]) * close(s, day);
    return cash_ + held;
}

// ---- the walk ----

bool BacktestRun::conditionHolds(const Object& block, std::size_t day) const {
    const auto it = conditions_.find(block.identity());
    if (it == conditions_.end()) throw BacktestException(kIncompleteConditionMessage);
    return comparisonValue(it->second, day) == 1.0;
}

double BacktestRun::comparisonValue(const Condition& condition, std::size_t day) const {
    const Comparison& comparison = *condition.comparison;
    if (!condition.lhs) requireSeries(comparison.lhs);
    const double left = (*condition.lhs)[day];
    double right = comparison.rhsValue;
    if (comparison.rhs) {
        if (!condition.rhs) requireSeries(*comparison.rhs);
        right = (*condition.rhs)[day];
    }
    if (std::isnan(left) || std::isnan(right)) return 0.0;
    return compare(comparison.comparator, left, right) ? 1.0 : 0.0;
}

void BacktestRun::unknownStep(const Node& node) const {
    Object shown;
    for (const auto& [key, value] : node.block)
        if (key != "children") shown.set(key, value);
    const Value* kids = node.block.find("children");
    const std::size_t count = kids && kids->isArray() ? kids->asArray().size() : 0;
    std::string parent = "?";
    const auto it = parentStep_.find(node.block.identity());
    if (it != parentStep_.end() && it->second) parent = json::textOf(*it->second);
    throw StateError("unknown node type " + json::textOf(node.block, "step") + " in a block " +
                     json::encode(shown) + " with " + std::to_string(count) +
                     " children, inside a \"" + parent + "\" block");
}

void BacktestRun::walkNode(Node& node, double weight, std::size_t day, Targets& targets) {
    using R = Node::Rule;
    switch (node.rule) {
    case R::Root:
    case R::Even: {
        const std::size_t n = node.children().size();
        // The top block always splits the whole portfolio, whatever it is handed.
        const double each = (node.rule == R::Root ? 1.0 : weight) / static_cast<double>(n);
        for (std::size_t i = 0; i < n; ++i)
            walkNode(child(node, i), each, day, targets);
        return;
    }
    case R::Specified: {
        const std::size_t n = node.children().size();
        if (node.fractions.size() < n) node.fractions.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            Node& kid = child(node, i);
            if (!node.fractions[i]) {
                const Value share = kid.block.get("weight");
                if (!share.isObject())
                    throw TypeError("a block under specified weights has no \"weight\" map");
                node.fractions[i] = shareOf(json::textOf(share.asObject(), "num")) / 100.0;
            }
            walkNode(kid, *node.fractions[i] * weight, day, targets);
        }
        return;
    }
    case R::InverseVol: {
        const std::size_t n = node.children().size();
        if (node.kidSeries.size() < n) node.kidSeries.resize(n, nullptr);
        node.values.resize(n);
        double total = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!node.kidSeries[i]) {
                const Node& kid = child(node, i);
                node.kidSeries[i] =
                    &requireSeries(FnRef(json::textOf(kid.block, "ticker"), "wt_inverse_vol",
                                         node.block.get("window-days")));
            }
            node.values[i] = (*node.kidSeries[i])[day];
            total += node.values[i];
        }
        // A price that did not move over the window has no deviation and an infinite inverse
        // volatility; in the limit those children share the weight and the others get none.
        std::size_t flat = 0;
        for (double v : node.values)
            flat += v == std::numeric_limits<double>::infinity();
        if (flat > 0 && !std::isnan(total)) {
            const double each = weight / static_cast<double>(flat);
            for (std::size_t i = 0; i < n; ++i)
                walkNode(child(node, i), std::isinf(node.values[i]) ? each : 0.0, day, targets);
            return;
        }
        for (std::size_t i = 0; i < n; ++i)
            walkNode(child(node, i), node.values[i] / total * weight, day, targets);
        return;
    }
    case R::If: {
        const std::size_t n = node.children().size();
        if (n == 0) throw StateError("an if block has no THEN branch");
        Node& then = child(node, 0);
        if (conditionHolds(then.block, day)) return walkNode(then, weight, day, targets);
        if (n < 2) throw StateError("an if block has no ELSE branch");
        return walkNode(child(node, 1), weight, day, targets);
    }
    case R::Filter:
        return walkFilter(node, weight, day, targets);
    case R::Asset: {
        if (!node.assetIds) {
            std::vector<int> ids;
            const std::string ticker = json::textOf(node.block, "ticker");
            if (ticker.starts_with("[")) {
                const Value list = json::parse(ticker);
                if (!list.isArray()) throw TypeError("an asset's ticker list is not a JSON list");
                for (const Value& item : list.asArray())
                    ids.push_back(nameId(text::upperAscii(json::textOf(item))));
            } else {
                ids.push_back(nameId(text::upperAscii(ticker)));
            }
            node.assetIds = std::move(ids);
        }
        const double each = weight / static_cast<double>(node.assetIds->size());
        for (int id : *node.assetIds)
            targets.credit(id, each);
        return;
    }
    case R::Unknown:
        unknownStep(node);
    }
}

void BacktestRun::walkFilter(Node& node, double weight, std::size_t day, Targets& targets) {
    const std::size_t n = node.children().size();
    node.order.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        node.order[i] = i;

    if (node.block.get("sort-by?").isTrue()) {
        if (!node.sortWindowChecked) {
            const Value* window = node.block.find("sort-by-window-days");
            if (!window || window->isNull())
                throw TypeError("a filter that sorts has no \"sort-by-window-days\"");
            node.sortWindowChecked = true;
        }
        if (node.kidSeries.size() < n) node.kidSeries.resize(n, nullptr);
        node.values.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (!node.kidSeries[i]) {
                const Node& kid = child(node, i);
                node.kidSeries[i] = &requireSeries(FnRef(json::textOf(kid.block, "ticker"),
                                                         json::textOf(node.block, "sort-by-fn"),
                                                         node.block.get("sort-by-window-days")));
            }
            node.values[i] = (*node.kidSeries[i])[day];
        }
        std::stable_sort(node.order.begin(), node.order.end(), [&](std::size_t a, std::size_t b) {
            return rankedAbove(node.values[a], node.values[b]);
        });
    }

    std::size_t first = 0;
    std::size_t last = n;
    if (node.block.get("select?").isTrue()) {
        if (!node.selectN) {
            const std::int64_t wanted = numbers::parseInt(json::textOf(node.block, "select-n"));
            if (wanted < 0) throw StateError("a filter cannot keep a negative number of blocks");
            node.selectN = wanted;
        }
        const std::size_t kept = std::min(n, static_cast<std::size_t>(*node.selectN));
        if (json::textOf(node.block, "select-fn") == "bottom")
            first = n - kept;
        else
            last = kept;
    }
    const double each = weight / static_cast<double>(last - first);
    for (std::size_t i = first; i < last; ++i)
        walkNode(child(node, node.order[i]), each, day, targets);
}

BacktestRun::Weights BacktestRun::walk(const Object& block, double weight, std::size_t day) {
    Targets targets;
    walkNode(nodeFor(block), weight, day, targets);
    Weights out;
    for (const auto& [id, w] : targets.order)
        out.emplace_back(names_[static_cast<std::size_t>(id)], w);
    return out;
}

BacktestRun::Weights BacktestRun::latestTargets() const {
    Weights out;
    for (const auto& [id, w] : latest_)
        out.emplace_back(names_[static_cast<std::size_t>(id)], w);
    return out;
}

// ---- orders and fills ----

BacktestRun::Orders BacktestRun::decide(std::size_t day, double value) {
    return decideInto(day, value, scratch_);
}

BacktestRun::Orders BacktestRun::decideInto(std::size_t day, double value, Targets& targets) {
    targets.reset();
    walkNode(nodeFor(tree_), 1.0, day, targets);
    latest_ = targets.order;
    Orders orders;
    for (std::size_t s = 0; s < symbols_.size(); ++s) {
        const int at = s < targets.position.size() ? targets.position[s] : -1;
        const double w = at >= 0 ? targets.order[static_cast<std::size_t>(at)].second : 0.0;
        std::int64_t change;
        if (w == 0.0) {
            change = -holdings_[s];
        } else {
            const double c = close(s, day);
            change =
                wholeShares((w * value - static_cast<double>(holdings_[s]) * c) / c, symbols_[s]);
        }
        if (change != 0) orders.push_back({s, change});
    }
    return orders;
}

void BacktestRun::fill(const Orders& orders, std::size_t day, Price price) {
    const double rate = slippageBps_ / 10000.0;
    for (const bool buying : {false, true}) {
        for (const Order& order : orders) {
            if ((order.shares > 0) != buying) continue;
            if (!hasBarOn(order.symbol, day)) continue;
            const double p =
                price == Price::Open ? open(order.symbol, day) : close(order.symbol, day);
            const double f = buying ? (1 + rate) * p : (1 - rate) * p;
            std::int64_t q = order.shares;
            if (buying) {
                const double affordable = std::floor(cash_ / f);
                if (std::isnan(affordable) || std::isinf(affordable))
                    throw StateError("cannot buy " + symbols_[order.symbol] + " at a price of " +
                                     json::formatDouble(f));
                if (affordable < static_cast<double>(q))
                    q = wholeShares(affordable, symbols_[order.symbol]);
                if (q == 0) continue;
            }
            holdings_[order.symbol] += q;
            cash_ -= static_cast<double>(q) * f;
            slippagePaid_ += static_cast<double>(q < 0 ? -q : q) * p * slippageBps_ / 10000.0;
        }
    }
}

// ---- the day loop ----

void BacktestRun::record(std::size_t day, double value) {
    simulatedDays_.push_back(day);
    values_.push_back(value);
    for (std::size_t s = 0; s < symbols_.size(); ++s)
        stackSymbols_[s].push_back(_round2(static_cast<double>(holdings_[s]) * close(s, day)));
    stackCash_.push_back(_round2(cash_));
    stackTotal_.push_back(_round2(value));
}

void BacktestRun::simulate() {
    // The records would hold two runs' days.
    if (!simulatedDays_.empty()) throw StateError("a back-test run is simulated only once");
    Orders pending;
    for (std::size_t d = start_; d < timeline_.size(); ++d) {
        if (atClose_) {
            fill(decide(d, portfolioValue(d)), d, Price::Close);
        } else {
            fill(pending, d, Price::Open);
            pending.clear();
        }
        const double value = portfolioValue(d);
        record(d, value);
        if (!atClose_) pending = decide(d, value);
    }

    for (const Comparison& comparison : comparisons_) {
        const Condition condition{&comparison, seriesFor(comparison.lhs),
                                  comparison.rhs ? seriesFor(*comparison.rhs) : nullptr};
        std::vector<double> holds;
        holds.reserve(simulatedDays_.size());
        for (std::size_t d : simulatedDays_)
            holds.push_back(comparisonValue(condition, d));
        const std::string key = comparison.key();
        if (comparison.showAnalysis) showAnalysis_.set(key, numberList(holds));
        showAnalysis_.set(comparison.lhs.ticker() + key, numberList(holds));
    }
}

// ---- the result map ----

json::Object BacktestRun::result() const {
    if (simulatedDays_.empty())
        throw StateError("a back-test run has no result before it is simulated");
    const std::size_t days = timeline_.size();
    const std::size_t last = days - 1;
    const double finalValue = values_.back();

    std::vector<std::string> dates;
    dates.reserve(simulatedDays_.size());
    for (std::size_t d : simulatedDays_)
        dates.push_back(timeline_[d]);
    const auto dateList = [&] {
        Array out;
        out.items().reserve(dates.size());
        for (const std::string& date : dates)
            out.push_back(date);
        return out;
    };
    const auto closes = [&](std::size_t s) {
        Array out;
        out.items().reserve(simulatedDays_.size());
        for (std::size_t d : simulatedDays_)
            out.push_back(close(s, d));
        return out;
    };

    Object stack;
    stack.set("cash", numberList(stackCash_));
    stack.set("total_value", numberList(stackTotal_));
    for (std::size_t s = 0; s < symbols_.size(); ++s)
        stack.set(symbols_[s], numberList(stackSymbols_[s]));

    Object targets;
    for (const auto& [id, w] : latest_)
        if (w > 0) targets.set(names_[static_cast<std::size_t>(id)], w);
    Object nextTrade;
    nextTrade.set("decided_on", dates.back());
    nextTrade.set("fills_at", atClose_ ? "close" : "next_open");
    nextTrade.set("targets", targets);

    Array symbol, price, quantity, marketValue, allocation;
    for (std::size_t s = 0; s < symbols_.size(); ++s) {
        const double held = stackSymbols_[s].back();
        symbol.push_back(symbols_[s]);
        price.push_back("$ " + json::formatDouble(close(s, last)));
        quantity.push_back(holdings_[s]);
        marketValue.push_back("$" + json::formatDouble(held));
        allocation.push_back(json::formatDouble(held / finalValue) + "%");
    }
    Object holdings;
    holdings.set("symbol", symbol);
    holdings.set("current_price", price);
    holdings.set("quantity", quantity);
    holdings.set("market_value", marketValue);
    holdings.set("current_allocation", allocation);

    const double growth = finalValue / initialCash_;
    const std::optional<double> sharpe = _sharpe(dates, values_, initialCash_);
    Object stats;
    stats.set("initial_value", numberOrNull(initialCash_));
    stats.set("final_value", numberOrNull(finalValue));
    stats.set("return", numberOrNull(growth - 1.0));
    stats.set("sharpe", sharpe ? numberOrNull(*sharpe) : Value(nullptr));
    stats.set("drawdown", numberOrNull(_maxDrawdownPercent(values_, initialCash_)));
    stats.set("annualizedreturn",
              numberOrNull((std::exp(std::log(growth) / static_cast<double>(days) * 252.0) - 1.0) *
                           100.0));
    stats.set("slippage_paid", numberOrNull(slippagePaid_));
    stats.set("next_trade", nextTrade);
    stats.set("final_holdings", holdings);

    const auto spy = static_cast<std::size_t>(nameIds_.at("SPY"));
    Object feeds;
    feeds.set("benchmarkSPY", closes(spy));
    feeds.set("date_time_y_axis", dateList());
    feeds.set("final_holdings", Object());

    Object benchmarks;
    for (std::size_t s = 0; s < symbols_.size(); ++s)
        benchmarks.set(symbols_[s], closes(s));

    Object result;
    result.set("message", "Backtest finished");
    result.set("stack_plot_data", stack);
    result.set("other_data", stats);
    result.set("other_feeds", feeds);
    result.set("benchmarks", benchmarks);
    result.set("date_time_y_axis", dateList());
    result.set("show_analysis_map", json::deep_copy(showAnalysis_).asObject());
    return result;
}

} // namespace kestrow
