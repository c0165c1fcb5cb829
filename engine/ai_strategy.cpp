/*
 * Judges a strategy tree without running it and turns each obstacle into a clause of text. The
 * check flattens the tree once, then tests tickers, the presence of an asset, symbol collection,
 * function names and fixed weight sums in that order, collecting problems instead of stopping at
 * the first. Its helpers only read the nodes, and a last pass removes repeated clauses while
 * keeping their order. The reader for result values stands apart and shares no state with the
 * check.
 */
#include "ai_strategy.h"

#include "numbers.h"
#include "strategy_tree.h"
#include "tembla.h"
#include "text.h"

#include <algorithm>
#include <cmath>

namespace kestrow {

// ---- problem check ----

namespace {

// Keeps the order of first appearance, which a hash set would lose, at the price of a linear
// search per insertion.
void addOnce(std::vector<std::string>& list, std::string text) {
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(std::move(text));
}

bool isStep(const Object& node, std::string_view step) {
    const Value* s = node.find("step");
    return s && s->isString() && s->asString() == step;
}

// Tickers as the nodes spell them, so "spy" and "SPY" are reported apart.
std::vector<std::string> unknownTickers(const std::vector<Object>& nodes,
                                        const std::unordered_set<std::string>& known) {
    std::vector<std::string> unknown;
    auto check = [&](const std::string& ticker) {
        if (!known.contains(text::upperAscii(ticker))) addOnce(unknown, ticker);
    };
    // Asset tickers are gathered before condition operands, so unknown assets lead the message.
    for (const Object& n : nodes)
        if (isStep(n, "asset")) check(json::textOf(n, "ticker"));
    for (const Object& n : nodes) {
        if (const Value* lhs = n.find("lhs-val"); lhs && !lhs->isNull()) check(json::textOf(*lhs));
        // A fixed right side is compared as a number, so rhs-val must not be looked up as a
        // ticker.
        if (n.get("rhs-fixed-value?").isTrue()) continue;
        if (const Value* rhs = n.find("rhs-val"); rhs && !rhs->isNull()) check(json::textOf(*rhs));
    }
    return unknown;
}

// A weight's "num" that is missing or not a plain finite number counts 0; a "NaN" text would
// otherwise make the sum NaN, which no tolerance test catches.
double weightOf(const Object& child) {
    const Value weight = child.get("weight");
    if (!weight.isObject()) return 0;
    const Value* num = weight.asObject().find("num");
    if (!num) return 0;
    return numbers::tryParsePlainDouble(json::textOf(*num)).value_or(0);
}

} // namespace

std::vector<std::string> problemsWith(const Object& tree,
                                      const std::unordered_set<std::string>& known) {
    const std::vector<Object> nodes = iterNodes(tree);
    std::vector<std::string> problems;

    if (const auto unknown = unknownTickers(nodes, known); !unknown.empty())
        problems.push_back("these tickers are not in the app's ticker list, so use other tickers "
                           "instead: " +
                           text::joined(unknown, ", "));

    if (std::none_of(nodes.begin(), nodes.end(),
                     [](const Object& n) { return isStep(n, "asset"); }))
        problems.push_back("it holds no assets");

    try {
        // Called only for its ArgumentError; the symbols are discarded. strategySymbols turns the
        // same error into a failed run.
        findSymbols(tree);
    } catch (const ArgumentError& e) {
        problems.push_back(e.message());
    }

    const auto& supported = tembla::supportedFns();
    for (const Object& n : nodes) {
        const bool fixedRhs = n.get("rhs-fixed-value?").isTrue();
        for (const char* key : {"lhs-fn", "rhs-fn", "sort-by-fn"}) {
            const Value* fn = n.find(key);
            if (!fn || fn->isNull()) continue;
            // A function left beside a fixed right side does not count against the strategy.
            if (fixedRhs && std::string_view(key) == "rhs-fn") continue;
            const std::string name = json::textOf(*fn);
            if (!supported.contains(name))
                problems.push_back("it uses " + name + ", which the engine cannot compute");
        }
        if (isStep(n, "wt-cash-specified")) {
            double sum = 0;
            for (const Object& child : children(n))
                sum += weightOf(child);
            // Half a point of tolerance admits rounded shares: three weights of 33.3 add up to
            // 99.9 and pass, while three of 33 give 99 and are reported.
            if (std::abs(sum - 100.0) > 0.5)
                problems.push_back("the fixed weights add up to " +
                                   numbers::toStringAsFixed(sum, 1) + "%, not 100%");
        }
    }

    // Two blocks using the same unsupported function produce the same clause, so repeats are
    // dropped here.
    std::vector<std::string> distinct;
    for (auto& p : problems)
        addOnce(distinct, std::move(p));
    return distinct;
}

// ---- result values ----

double ensureDouble(const Value& value) {
    if (value.isString()) return numbers::parseDouble(value.asString());
    if (value.isNumber()) return value.asDouble();
    return 0;
}

} // namespace kestrow
