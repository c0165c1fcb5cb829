/*
 * Checks a backtest engine against small price series and strategy trees whose results were worked
 * out by hand. Helpers at the top paste JSON text together and parse it into a tree, which goes
 * with a set of bars into a BacktestRun or into runBacktest. The first tests call walk, decide and
 * fill directly, by day index and with cash and holdings set by hand; the later ones run the
 * complete day loop and read its JSON result, or call the statistics functions alone. The expected
 * numbers follow from the fixtures to the last digit, so a changed open or close in walkBars or
 * fixtureBars makes the tables built on them wrong.
 */
#include "backtest.h"

#include <gtest/gtest.h>

#include <bit>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace kestrow;
using json::Object;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Object obj(const std::string& text) {
    return json::parse(text).asObject();
}

// Lets a test start the walk at a block below the top root. The node must have a "children" list
// with more than i entries.
Object childAt(const Object& node, std::size_t i) {
    return node.get("children").asArray()[i].asObject();
}

// Ascending and all in one year. The day numbers passed to walk, decide and fill index the run's
// timeline; they match the positions here because the fixtures used with them have a SPY bar on
// each day from kDays[0] on.
const std::vector<std::string> kDays = {"2021-01-04", "2021-01-05", "2021-01-06", "2021-01-07"};

// Bars on the first closes.size() fixture days, opening at their close unless opens are given.
std::vector<Bar> bars(const std::vector<double>& closes, std::vector<double> opens = {}) {
    // When opens are given there must be at least as many as closes, because one index reads both.
    // closes itself may hold no more entries than kDays.
    if (opens.empty()) opens = closes;
    std::vector<Bar> out;
    for (std::size_t i = 0; i < closes.size(); ++i)
        out.push_back({kDays[i], opens[i], closes[i]});
    return out;
}

// The ticker is pasted in unescaped, so a text with quotes of its own, such as a list of tickers,
// has to be written out as a block by the caller.
std::string asset(const std::string& ticker) {
    return R"({"step":"asset","ticker":")" + ticker + R"("})";
}

// child may be several blocks already joined with commas; it is pasted between the brackets as it
// stands.
std::string rootOf(const std::string& child) {
    return R"({"step":"root","children":[)" + child + "]}";
}

// Turns a ticker into the index that setHolding, holding and the orders use. For a symbol the run
// does not know it gives symbols().size(), which is no valid index, so callers must pass a symbol
// from the tree or SPY.
std::size_t indexOf(const BacktestRun& run, const std::string& symbol) {
    const auto& symbols = run.symbols();
    return static_cast<std::size_t>(std::find(symbols.begin(), symbols.end(), symbol) -
                                    symbols.begin());
}

// Order counts as well as value: the lists are compared entry by entry, which is how the sorting
// cases prove their ranking.
void expectWeights(const BacktestRun::Weights& got, const BacktestRun::Weights& want) {
    // A failed ASSERT returns from this helper, so the loop below cannot index past the end of the
    // shorter list; the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first) << "entry " << i;
        // Allows for the last bits of rounding, since a share such as 0.5 × 60 / 100 need not have
        // the same bits as the literal 0.3.
        EXPECT_DOUBLE_EQ(got[i].second, want[i].second) << got[i].first;
    }
}

std::vector<double> doubles(const json::Value& list) {
    std::vector<double> out;
    for (const auto& v : list.asArray())
        out.push_back(v.asDouble());
    return out;
}

// ---- the walk ----

// Twenty tickers T01 to T20 for a long filter.
std::string tieTicker(int i) {
    return (i < 10 ? "T0" : "T") + std::to_string(i);
}

// Three days. On the last one (day 2): one-day cumulative returns A 3, B 9, C NaN (0 / 0),
// D 1, E 9; two-day inverse volatility X 2 (closes 2, 1) and Y 6 (closes 4, 3); closes of
// T01 to T20 tying in threes (2, 1, 0, 2, 1, 0, ...), of NZ -0.0 and of PZ 0.0.
BarsBySymbol walkBars() {
    BarsBySymbol b;
    for (int i = 1; i <= 20; ++i)
        b.set(tieTicker(i), bars({1, 1, static_cast<double>(2 - (i - 1) % 3)}));
    // NZ and PZ differ on day 2 only in the sign of their zero. The two compare equal with <, so a
    // ranking has to look at the sign to tell them apart.
    b.set("NZ", bars({1, 1, -0.0}));
    b.set("PZ", bars({1, 1, 0.0}));
    b.set("A", bars({1, 1, 4}));
    b.set("B", bars({1, 1, 10}));
    b.set("C", bars({1, 0, 0}));
    b.set("D", bars({1, 1, 2}));
    b.set("E", bars({1, 1, 10}));
    // The first close, 9, lies outside the two-day window that ends on day 2. Closes 2 and 1
    // deviate by 0.5 from their mean, and the last close over that is 1 / 0.5 = 2; for Y it is 3 /
    // 0.5 = 6.
    b.set("X", bars({9, 2, 1}));
    b.set("Y", bars({9, 4, 3}));
    // SPY is in the fixture although no block here names it: a run without SPY bars is refused, as
    // RefusedRuns shows.
    b.set("SPY", bars({100, 100, 100}));
    return b;
}

// options is one or more JSON members joined by commas, without a comma at either end. The
// children stay in tree order A to E, against which the sorted cases are read.
std::string filterOf(const std::string& options) {
    return R"({"step":"filter",)" + options + R"(,"children":[)" + asset("A") + "," + asset("B") +
           "," + asset("C") + "," + asset("D") + "," + asset("E") + "]}";
}

// Builds an IF that asks whether the one-day cumulative return of ticker is above 0. extra is
// pasted in after the ELSE child, so it has to begin with a comma when it adds a third child.
std::string ifOn(const std::string& ticker, const std::string& thenChild,
                 const std::string& elseChild, const std::string& extra = "") {
    return R"({"step":"if","children":[{"step":"if-child","is-else-condition?":false,
        "rhs-fixed-value?":true,"lhs-fn":"cumulative-return","lhs-window-days":"1",
        "lhs-val":")" +
           ticker + R"(","comparator":"gt","rhs-val":"0","children":[)" + thenChild + R"(]},
        {"step":"if-child","is-else-condition?":true,"children":[)" +
           elseChild + "]}" + extra + "]}";
}

// One block and the weights expected from it, in the order the walk credits them. Weight left in
// cash has no entry, so the wanted shares may add up to less than 0.5.
struct WalkCase {
    const char* name;
    std::string block; // walked with weight 0.5 on day 2 as the only child of a root
    BacktestRun::Weights want;
};

TEST(BacktestWalk, WeightsOfEachBlockKind) {
    // From the highest down, day 2 ranks C (NaN), B 9, E 9, A 3, D 1. B comes before E because it
    // stands first in the tree. So top 2 is C and B, and bottom 2 is A and D, still listed in
    // ranked order.
    const std::string sort =
        R"("sort-by?":true,"sort-by-fn":"cumulative-return","sort-by-window-days":"1")";
    // Ends in a comma so that a "children" member can be appended directly.
    const std::string byPrice = R"({"step":"filter","sort-by?":true,"sort-by-fn":"current-price",)"
                                R"("sort-by-window-days":"1",)";
    // Beyond sixteen children an unstable sort no longer keeps ties in tree order.
    std::string tied;
    BacktestRun::Weights tiedWant;
    for (int i = 1; i <= 20; ++i)
        tied += (i > 1 ? "," : "") + asset(tieTicker(i));
    // The wanted order is by close, then by position: T01, T04 … T19 close at 2, T02, T05 … T20 at
    // 1, and T03 … T18 at 0. That is 7 + 7 + 6 = 20 entries with an equal share each.
    for (int rank = 0; rank < 3; ++rank)
        for (int i = 1 + rank; i <= 20; i += 3)
            tiedWant.emplace_back(tieTicker(i), 0.5 / 20);
    // Each share starts from the 0.5 given to walk. The group has four children, so each gets
    // 0.125 and the empty one's part is credited to nobody. Specified weights are percentages: 0.5
    // × 60 / 100 = 0.3. Inverse volatilities 2 and 6 give 0.5 × 2 / 8 = 0.125 and 0.5 × 6 / 8 =
    // 0.375. In the ticker list case both branches get 0.25: the list gives a and b 0.125 each,
    // and the other branch adds 0.25 × 0.8 = 0.2 to A, making 0.325 under one upper-case entry.
    const std::vector<WalkCase> cases = {
        {"root below the top ignores its weight",
         rootOf(asset("A") + "," + asset("B")),
         {{"A", 0.5}, {"B", 0.5}}},
        {"group with an empty group keeps a quarter in cash",
         R"({"step":"group","children":[)" + asset("A") + "," + asset("B") + "," + asset("D") +
             R"(,{"step":"group","children":[]}]})",
         {{"A", 0.125}, {"B", 0.125}, {"D", 0.125}}},
        {"specified weights as text, number and padded text",
         R"({"step":"wt-cash-specified","children":[
            {"step":"asset","ticker":"A","weight":{"num":"60","den":100}},
            {"step":"asset","ticker":"B","weight":{"num":50,"den":100}},
            {"step":"asset","ticker":"D","weight":{"num":" 25 ","den":100}}]})",
         {{"A", 0.3}, {"B", 0.25}, {"D", 0.125}}},
        {"inverse volatility",
         R"({"step":"wt-inverse-vol","window-days":"2","children":[)" + asset("X") + "," +
             asset("Y") + "]}",
         {{"X", 0.125}, {"Y", 0.375}}},
        {"if that holds takes THEN", ifOn("A", asset("B"), asset("D")), {{"B", 0.5}}},
        {"if on a NaN value takes ELSE", ifOn("C", asset("B"), asset("D")), {{"D", 0.5}}},
        {"if never visits a third child",
         ifOn("C", asset("B"), asset("D"), R"(,{"step":"bogus"})"),
         {{"D", 0.5}}},
        {"sorted filter keeps NaN first, ties in tree order",
         filterOf(sort + R"(,"select?":true,"select-fn":"top","select-n":"2")"),
         {{"C", 0.25}, {"B", 0.25}}},
        {"sorted filter bottom",
         filterOf(sort + R"(,"select?":true,"select-fn":"bottom","select-n":"2")"),
         {{"A", 0.25}, {"D", 0.25}}},
        {"twenty sorted children keep ties in tree order",
         byPrice + R"("children":[)" + tied + "]}",
         tiedWant},
        {"sorted filter ranks -0.0 below 0.0",
         byPrice + R"("children":[)" + asset("NZ") + "," + asset("PZ") + "]}",
         {{"PZ", 0.25}, {"NZ", 0.25}}},
        {"select-n above the count keeps all",
         R"({"step":"filter","select?":true,"select-fn":"top","select-n":"10","children":[)" +
             asset("A") + "," + asset("B") + "," + asset("D") + "]}",
         {{"A", 0.5 / 3}, {"B", 0.5 / 3}, {"D", 0.5 / 3}}},
        {"select-n 0 keeps none", filterOf(sort + R"(,"select?":true,"select-n":"0")"), {}},
        {"unselected sorted filter keeps all in sorted order",
         filterOf(sort),
         {{"C", 0.1}, {"B", 0.1}, {"E", 0.1}, {"A", 0.1}, {"D", 0.1}}},
        {"unsorted bottom keeps the last in tree order",
         filterOf(R"("select?":true,"select-fn":"bottom","select-n":"2")"),
         {{"D", 0.25}, {"E", 0.25}}},
        {"ticker list in lower case adds to another branch",
         R"({"step":"group","children":[{"step":"asset","ticker":"[\"a\",\"b\"]"},
            {"step":"wt-cash-specified","children":[
                {"step":"asset","ticker":"A","weight":{"num":"80","den":100}}]}]})",
         {{"A", 0.325}, {"B", 0.125}}},
        {"asset without ticker credits NULL", R"({"step":"asset"})", {{"NULL", 0.5}}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The run is built from the complete tree, because its symbols and the history it needs
        // come from there; only the walk starts lower down.
        const Object tree = obj(rootOf(c.block));
        BacktestRun run(tree, walkBars(), kDays[0], kDays[2], true, 10000, 0);
        // Starting below the top root with 0.5 rather than 1 exposes a block kind that passes on
        // fixed shares instead of scaling the weight it was given.
        expectWeights(run.walk(childAt(tree, 0), 0.5, 2), c.want);
    }
}

TEST(BacktestWalk, TopRootSplitsEvenly) {
    const Object tree = obj(rootOf(asset("A") + "," + asset("B") + "," + asset("D")));
    BacktestRun run(tree, walkBars(), kDays[0], kDays[2], true, 10000, 0);
    // The top root divides its weight among its children, thirds here. The same block type further
    // down gives each child 0.5 whatever its own weight, as the first case of the table above
    // shows.
    expectWeights(run.walk(tree, 1.0, 2), {{"A", 1.0 / 3}, {"B", 1.0 / 3}, {"D", 1.0 / 3}});
}

// An exception reduced to comparable text: which class was caught, and its message.
struct Failure {
    std::string kind;
    std::string message;
};

// How walking a tree with `block` under its root on day 2 fails, preparation included.
Failure walkFailure(const std::string& block) {
    // Handlers are tried from top to bottom, so the one for std::exception has to stay last;
    // placed earlier it would catch the more specific types derived from it and turn their kinds
    // into "other".
    try {
        const Object tree = obj(rootOf(block));
        BacktestRun run(tree, walkBars(), kDays[0], kDays[2], true, 10000, 0);
        // Starts at the top, unlike the weight table, so that a faulty block directly under the
        // root is reported with "root" as the block around it.
        run.walk(tree, 1.0, 2);
    } catch (const BacktestException& e) {
        return {"backtest", e.what()};
    } catch (const StateError& e) {
        return {"state", e.what()};
    } catch (const FormatError& e) {
        return {"format", e.what()};
    } catch (const TypeError& e) {
        return {"type", e.what()};
    } catch (const std::exception& e) {
        return {"other", e.what()};
    }
    // No case expects this kind, so a faulty block that walks through without an exception fails
    // its case.
    return {"none", ""};
}

TEST(BacktestWalk, FaultyBlocksEndTheRun) {
    const auto specified = [](const std::string& child) {
        return R"({"step":"wt-cash-specified","children":[)" + child + "]}";
    };
    // C's return on day 2 is NaN, so the comparison with 0 does not hold and the IF has to go on
    // to its second child.
    const std::string thenOnC = R"({"step":"if-child","rhs-fixed-value?":true,
        "lhs-fn":"cumulative-return","lhs-window-days":"1","lhs-val":"C","comparator":"gt",
        "rhs-val":"0","children":[]})";
    struct Case {
        std::string block;
        std::string kind;
        std::string message; // empty: any wording
    };
    // Near neighbours fail in different ways, and the kinds keep them apart. A weight object
    // without a usable "num" is a format error, while an asset with no weight object at all is a
    // type error. For select-n, "2.0" is no whole number and fails as format, whereas "-1" parses
    // and is then refused as a state error. The message for an unknown block repeats its members
    // without "children" and gives the number of children instead.
    const std::vector<Case> cases = {
        {R"({"step":"group","children":[{"step":"bogus","x":1,"children":[)" + asset("A") + "]}]}",
         "state",
         R"(unknown node type bogus in a block {"step":"bogus","x":1} with 1 children, inside a "group" block)"},
        {R"({"name":"x"})", "state",
         R"(unknown node type null in a block {"name":"x"} with 0 children, inside a "root" block)"},
        {R"({"step":"if","children":[{"step":"if-child","lhs-fn":"current-price","lhs-val":"A",
            "children":[]},{"step":"if-child","children":[]}]})",
         "backtest", "an if condition is incomplete"},
        {specified(R"({"step":"asset","ticker":"A","weight":{"num":"abc"}})"), "format",
         "Invalid double"},
        {specified(R"({"step":"asset","ticker":"A","weight":{"den":100}})"), "format",
         "Invalid double"},
        // No share of a portfolio, even on a block that would credit nothing.
        {specified(R"({"step":"group","children":[],"weight":{"num":"NaN"}})"), "format",
         "Invalid double"},
        {specified(R"({"step":"asset","ticker":"A","weight":{"num":"Infinity"}})"), "format",
         "Invalid double"},
        {specified(R"({"step":"asset","ticker":"A","weight":{"num":"-1e999"}})"), "format",
         "Invalid double"},
        {specified(asset("A")), "type", ""},
        {filterOf(R"("select?":true,"select-n":"2.0")"), "format", ""},
        {filterOf(R"("select?":true,"select-n":"-1")"), "state", ""},
        {R"({"step":"filter","sort-by?":true,"sort-by-fn":"current-price","children":[]})", "type",
         ""},
        {R"({"step":"wt-inverse-vol","window-days":"2","children":[{"step":"group","children":[]}]})",
         "state", ""},
        {R"({"step":"filter","sort-by?":true,"sort-by-fn":"current-price","sort-by-window-days":"1",
            "children":[{"step":"asset","ticker":"[\"A\"]"}]})",
         "state", ""},
        {R"({"step":"if","children":[]})", "state", ""},
        {R"({"step":"if","children":[)" + thenOnC + "]}", "state", ""}, // ELSE needed, none there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const Failure f = walkFailure(c.block);
        EXPECT_EQ(f.kind, c.kind) << f.message;
        // An empty text means the wording is not fixed, so only the kind is checked.
        if (!c.message.empty()) {
            EXPECT_EQ(f.message, c.message);
        }
    }
}

// ---- orders and fills ----

TEST(BacktestOrders, DecideMovesHoldingsTowardTheTargets) {
    // A close 100, B close 110, C close 50 on the decision day; B does not trade that day and is
    // valued at its last close.
    BarsBySymbol b;
    // A's close of 100 and C's of 50 hold on both days, so sizing by the wrong day would show only
    // in B, which has to be carried forward.
    b.set("A", bars({100, 100}));
    b.set("B", {{kDays[0], 110, 110}});
    b.set("C", bars({50, 50}));
    b.set("SPY", bars({10, 10}));
    const Object tree = obj(R"({"step":"root","children":[{"step":"wt-cash-specified","children":[
        {"step":"asset","ticker":"A","weight":{"num":"50"}},
        {"step":"asset","ticker":"B","weight":{"num":"10"}}]},
        {"step":"wt-cash-specified","children":[
        {"step":"asset","ticker":"C","weight":{"num":"0"}}]}]})");
    BacktestRun run(tree, b, kDays[0], kDays[1], true, 10000, 0);

    struct Row {
        const char* symbol;
        std::int64_t holding;
        std::int64_t order; // 0: no order
    };
    // Rows stand in the run's symbol order, tickers as the tree names them and then SPY. The
    // expected orders are collected in this order, so the comparison below also fixes the order in
    // which decide returns them.
    const std::vector<Row> rows = {
        {"A", 20, 30}, // 0.25 of 20000 at 100 less 20 held
        {"B", 13, -3}, // (0.05 × 20000 − 13 × 110) / 110 = −3.9…, toward zero
        {"C", 7, -7},  // a weight of 0 sells everything
        {"SPY", 0, 0}, // no target and nothing held: no order
    };
    // Holdings are set directly, without touching cash. They need not add up to the 20000 given to
    // decide, which sizes the targets from that argument.
    for (const Row& r : rows)
        run.setHolding(indexOf(run, r.symbol), r.holding);
    // The top root halves the weight, so A's 50 percent becomes 0.25. Its order is then 0.25 ×
    // 20000 / 100 = 50 shares wanted, less 20 held, which buys 30.
    const BacktestRun::Orders orders = run.decide(1, 20000);
    BacktestRun::Orders want;
    for (const Row& r : rows)
        if (r.order != 0) want.push_back({indexOf(run, r.symbol), r.order});
    EXPECT_EQ(orders, want);
    // C stays among the targets with 0.0 instead of disappearing; the zero target is what goes
    // with the order to sell its 7 shares.
    expectWeights(run.latestTargets(), {{"A", 0.25}, {"B", 0.05}, {"C", 0.0}});
}

TEST(BacktestOrders, DecideRefusesATargetThatIsNotANumber) {
    // A's close falls to 0 and stays there: on day 2 its deviation and price are both 0, its
    // inverse volatility NaN, and so are both shares.
    BarsBySymbol b;
    b.set("A", bars({5, 0, 0}));
    b.set("B", bars({7, 8, 9}));
    b.set("SPY", bars({1, 1, 1}));
    const Object tree = obj(rootOf(R"({"step":"wt-inverse-vol","window-days":"2","children":[)" +
                                   asset("A") + "," + asset("B") + "]}"));
    BacktestRun run(tree, b, kDays[0], kDays[2], true, 10000, 0);
    // On day 1 the window holds 5 and 0, so the deviation is 2.5 and 0 / 2.5 = 0 is an ordinary
    // number: B takes the full weight. Only the window 0, 0 on day 2 leads to 0 / 0.
    EXPECT_NO_THROW(run.decide(1, 10000));
    EXPECT_THROW(run.decide(2, 10000), StateError);
}

TEST(BacktestWalk, InverseVolatilityOfPricesThatDidNotMoveIsTheLimit) {
    // Equal closes have no deviation and an infinite inverse volatility: the flat children share
    // the weight, the others get none (but keep their place in the targets).
    BarsBySymbol b;
    b.set("A", bars({5, 5}));
    b.set("B", bars({7, 7}));
    b.set("C", bars({3, 4}));
    b.set("SPY", bars({1, 1}));
    // Returns the parsed block, because each is used twice below: encoded again into the tree the
    // run is built from, and walked directly.
    const auto block = [](const std::string& kids) {
        return obj(R"({"step":"wt-inverse-vol","window-days":"2","children":[)" + kids + "]}");
    };
    const Object three = block(asset("C") + "," + asset("A") + "," + asset("B"));
    BacktestRun run(obj(rootOf(json::encode(three))), b, kDays[0], kDays[1], true, 10000, 0);
    // C's closes 3 and 4 give a finite 4 / 0.5 = 8, which counts for nothing beside an infinite
    // value. A and B split the weight, 0.8 / 2 = 0.4 each.
    expectWeights(run.walk(three, 0.8, 1), {{"C", 0.0}, {"A", 0.4}, {"B", 0.4}});
    const Object one = block(asset("A") + "," + asset("C"));
    BacktestRun single(obj(rootOf(json::encode(one))), b, kDays[0], kDays[1], true, 10000, 0);
    // With a single flat child the division infinity by infinity must not surface as NaN; A takes
    // the whole weight.
    expectWeights(single.walk(one, 1.0, 1), {{"A", 1.0}, {"C", 0.0}});
}

// One call of fill with the state before and after it. bps is the slippage in basis points, added
// to the price of a buy and taken off that of a sell; slippage is the total paid for it in money.
struct FillCase {
    const char* name;
    double bps;
    double cash;
    std::vector<std::pair<const char*, std::int64_t>> holdings; // before
    std::vector<std::pair<const char*, std::int64_t>> orders;
    std::vector<std::pair<const char*, std::int64_t>> after;
    double cashAfter;
    double slippage;
};

TEST(BacktestOrders, FillTable) {
    // On day 1: A and B trade at 100 (open 90), C has no bar that day.
    BarsBySymbol b;
    // The open differs from the close so that a fill at the wrong one of the two prices changes
    // the cash.
    b.set("A", bars({100, 100}, {90, 90}));
    b.set("B", bars({100, 100}, {90, 90}));
    b.set("C", {{kDays[0], 50, 50}});
    b.set("SPY", bars({10, 10}));
    const Object tree = obj(rootOf(asset("A") + "," + asset("B") + "," + asset("C")));
    // At 1 bp a buy costs 100.01, so ten shares need 1000.10 and only nine fit: 9 × 100.01 =
    // 900.09 leaves 99.91, with 9 × 0.01 = 0.09 of slippage. A sale brings 99.99, so five shares
    // give 499.95. In the third case the buy is listed first and cash is 0, so it can only go
    // through if sells are done before buys. With 250, two A at 100 leave 50, which pays for no B
    // at all.
    const std::vector<FillCase> cases = {
        {"1 bp buy is cut to what the cash pays",
         1,
         1000,
         {},
         {{"A", 10}},
         {{"A", 9}},
         99.91,
         0.09},
        {"1 bp sell", 1, 0, {{"A", 5}}, {{"A", -5}}, {{"A", 0}}, 499.95, 0.05},
        {"sells pay for buys in the same call",
         0,
         0,
         {{"A", 3}},
         {{"B", 3}, {"A", -3}},
         {{"A", 0}, {"B", 3}},
         0,
         0},
        {"short cash serves the earlier symbol first",
         0,
         250,
         {},
         {{"A", 2}, {"B", 2}},
         {{"A", 2}, {"B", 0}},
         50,
         0},
        {"no bar that day drops the order",
         0,
         1000,
         {{"C", 1}},
         {{"C", -1}, {"A", 1}},
         {{"A", 1}, {"C", 1}},
         900,
         0},
        {"0 bp trades at the bar price", 0, 1000, {}, {{"A", 4}}, {{"A", 4}}, 600, 0},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        BacktestRun run(tree, b, kDays[0], kDays[1], true, 10000, c.bps);
        // Replaces the 10000 the run was built with, so each row starts from exactly the cash it
        // names.
        run.setCash(c.cash);
        for (const auto& [s, q] : c.holdings)
            run.setHolding(indexOf(run, s), q);
        BacktestRun::Orders orders;
        for (const auto& [s, q] : c.orders)
            orders.push_back({indexOf(run, s), q});
        run.fill(orders, 1, BacktestRun::Price::Close);
        for (const auto& [s, q] : c.after)
            EXPECT_EQ(run.holding(indexOf(run, s)), q) << s;
        // Prices with slippage such as 100.01 have no exact binary form, so cash and slippage are
        // compared within a tolerance; the share counts above are whole and must match exactly.
        EXPECT_NEAR(run.cash(), c.cashAfter, 1e-9);
        EXPECT_NEAR(run.slippagePaid(), c.slippage, 1e-12);
    }
}

TEST(BacktestOrders, FillAtTheOpenUsesTheOpeningPrice) {
    BarsBySymbol b;
    b.set("A", bars({100, 100}, {90, 80}));
    b.set("SPY", bars({10, 10}));
    BacktestRun run(obj(rootOf(asset("A"))), b, kDays[0], kDays[1], false, 1000, 0);
    // Index 0 is A, the first symbol of the tree. At day 1's open the order costs 5 × 80 = 400, at
    // the close it would cost 500.
    run.fill({{0, 5}}, 1, BacktestRun::Price::Open);
    EXPECT_EQ(run.holding(0), 5);
    EXPECT_DOUBLE_EQ(run.cash(), 600);

    // An opening price of 0 would buy without limit for nothing.
    b.set("A", bars({100, 100}, {90, 0}));
    // Needs a run of its own, built after the opening price in b was replaced.
    BacktestRun free(obj(rootOf(asset("A"))), b, kDays[0], kDays[1], false, 1000, 0);
    EXPECT_THROW(free.fill({{0, 5}}, 1, BacktestRun::Price::Open), StateError);
    // The refusal has to come before the holding is touched.
    EXPECT_EQ(free.holding(0), 0);
}

// ---- the run ----

// Two symbols over four days, root splitting evenly; AAA has no bar on the third day.
//   day       AAA open/close   SPY open/close
//   01-04      10 / 10          100 / 100
//   01-05      11 / 12           98 / 95
//   01-06      -                 96 / 120
//   01-07      12 / 15          101 / 105
BarsBySymbol fixtureBars() {
    BarsBySymbol b;
    // The gap on kDays[2] is what the run tests depend on: the last close, 12, keeps valuing AAA
    // on that day, and orders for it are dropped.
    b.set("AAA", {{kDays[0], 10, 10}, {kDays[1], 11, 12}, {kDays[3], 12, 15}});
    b.set("SPY",
          {{kDays[0], 100, 100}, {kDays[1], 98, 95}, {kDays[2], 96, 120}, {kDays[3], 101, 105}});
    return b;
}

// Expected series with one entry per day, taken after that day's fills. On each day cash + aaa +
// spy equals total, a quick check when the numbers are changed: 60 + 540 + 475 = 1075.
struct DayLoopCase {
    bool atClose;
    std::vector<double> cash, total, aaa, spy;
    std::int64_t aaaHeld, spyHeld;
};

TEST(BacktestRunTest, HandComputedDayLoopInBothModes) {
    const Object tree = obj(rootOf(asset("AAA") + "," + asset("SPY")));
    // On 01-05 at the same close the portfolio is worth 50 × 12 + 5 × 95 = 1075, so each half is
    // 537.5. AAA's (537.5 − 600) / 12 = −5.2 sells 5, and SPY's missing 62.5 does not reach one
    // share at 95. For the next open on that day the value is 58 + 600 + 380 = 1038, each half is
    // 519, and −81 / 12 = −6.75 becomes the sale of 6 that 01-06 then drops.
    const std::vector<DayLoopCase> cases = {
        // Same close: buy 50 AAA and 5 SPY; sell 5 AAA at 12; the AAA buy of 5 on 01-06 is
        // dropped (no bar); sell 3 AAA at 15 and buy 1 SPY at 105.
        {true,
         {0, 60, 60, 0},
         {1000, 1075, 1200, 1260},
         {500, 540, 540, 630},
         {500, 475, 600, 630},
         42,
         6},
        // Next open: nothing on the start day; 50 AAA at 11 leave cash for 4 SPY at 98, not 5;
        // the AAA sale of 6 is dropped on 01-06 and the SPY buy is cut to 0 by the cash; sell
        // 2 AAA at 12 on 01-07; the last decision stays unfilled.
        {false,
         {1000, 58, 58, 82},
         {1000, 1038, 1138, 1222},
         {0, 600, 600, 720},
         {0, 380, 480, 420},
         48,
         4},
    };
    for (const DayLoopCase& c : cases) {
        SCOPED_TRACE(c.atClose ? "same close" : "next open");
        const Object result =
            runBacktest(tree, fixtureBars(), kDays[0], kDays[3], c.atClose, 1000, 0);
        const Object stack = result.get("stack_plot_data").asObject();
        // The values are whole numbers, which a double holds exactly, so the lists can be compared
        // without a tolerance.
        EXPECT_EQ(doubles(stack.get("cash")), c.cash);
        EXPECT_EQ(doubles(stack.get("total_value")), c.total);
        EXPECT_EQ(doubles(stack.get("AAA")), c.aaa);
        EXPECT_EQ(doubles(stack.get("SPY")), c.spy);
        const Object stats = result.get("other_data").asObject();
        const Object held = stats.get("final_holdings").asObject();
        // Quantities are listed in symbol order, AAA before SPY as the tree names them.
        EXPECT_EQ(json::encode(held.get("quantity")),
                  "[" + std::to_string(c.aaaHeld) + "," + std::to_string(c.spyHeld) + "]");
        EXPECT_EQ(stats.get("final_value").asDouble(), c.total.back());
        const Object next = stats.get("next_trade").asObject();
        // The targets are weights, not share counts, and are reported in both modes; only fills_at
        // tells them apart.
        EXPECT_EQ(json::encode(next), std::string(R"({"decided_on":"2021-01-07","fills_at":")") +
                                          (c.atClose ? "close" : "next_open") +
                                          R"(","targets":{"AAA":0.5,"SPY":0.5}})");
        // AAA does not trade on 01-06: valued and priced at its 01-05 close.
        EXPECT_EQ(doubles(result.get("benchmarks").asObject().get("AAA")),
                  (std::vector<double>{10, 12, 12, 15}));
        EXPECT_EQ(json::encode(result.get("date_time_y_axis")),
                  R"(["2021-01-04","2021-01-05","2021-01-06","2021-01-07"])");
    }
}

// Neither child of the IF carries an "is-else-condition?" member here, so the second is taken as
// ELSE by its position.
TEST(BacktestRunTest, NextTradeIsTheLastDaysDecision) {
    // SPY above 110 only on 01-06: AAA is chosen on that day, SPY on every other, the last
    // included.
    const Object tree = obj(rootOf(R"({"step":"if","children":[{"step":"if-child",
        "rhs-fixed-value?":true,"lhs-fn":"current-price","lhs-val":"SPY","comparator":"gt",
        "rhs-val":"110","children":[)" +
                                   asset("AAA") + R"(]},{"step":"if-child","children":[)" +
                                   asset("SPY") + "]}]}"));
    struct Case {
        bool atClose;
        const char* quantities; // final holdings of SPY and AAA
    };
    // Same close: 10 SPY bought at 100 are sold at 120 on 01-06, and 1200 / 105 buys 11 the day
    // after. Next open: 10 SPY bought at 98 leave 20 in cash. The close of 01-06 values this at
    // 1220 and asks for 1220 / 12 = 101 AAA, but at the next open the sale brings 10 × 101 = 1010,
    // and 1030 / 12 pays for only 85.
    const Case cases[] = {
        // The AAA buy of 01-06 is dropped (no bar that day); 01-07 buys 11 SPY at its close.
        {true, "[11,0]"},
        // The 01-06 switch to AAA fills at the 01-07 open; the switch back stays unfilled.
        {false, "[0,85]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atClose ? "same close" : "next open");
        const Object result =
            runBacktest(tree, fixtureBars(), kDays[0], kDays[3], c.atClose, 1000, 0);
        const Object stats = result.get("other_data").asObject();
        EXPECT_EQ(json::encode(stats.get("next_trade").asObject().get("targets")),
                  R"({"SPY":1.0})");
        const Object held = stats.get("final_holdings").asObject();
        // SPY comes first because the condition names it before any asset block does.
        EXPECT_EQ(json::encode(held.get("symbol")), R"(["SPY","AAA"])");
        EXPECT_EQ(json::encode(held.get("quantity")), c.quantities);
    }
}

TEST(BacktestRunTest, ResultKeysInOrder) {
    const Object result =
        runBacktest(obj(rootOf(asset("AAA"))), fixtureBars(), kDays[0], kDays[3], true, 1000, 0);
    std::vector<std::string> keys;
    // Reading the members by iteration checks the order they are written in, which a lookup by key
    // would not show.
    for (const auto& [key, value] : result)
        keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"message", "stack_plot_data", "other_data", "other_feeds",
                                        "benchmarks", "date_time_y_axis", "show_analysis_map"}));
    keys.clear();
    for (const auto& [key, value] : result.get("stack_plot_data").asObject())
        keys.push_back(key);
    // SPY has a series although the tree holds only AAA, because it is added to the symbols of a
    // strategy that does not name it.
    EXPECT_EQ(keys, (std::vector<std::string>{"cash", "total_value", "AAA", "SPY"}));
    const Object feeds = result.get("other_feeds").asObject();
    EXPECT_EQ(doubles(feeds.get("benchmarkSPY")), (std::vector<double>{100, 95, 120, 105}));
    // The final_holdings under other_feeds is an empty object; the filled one is under other_data.
    EXPECT_EQ(json::encode(feeds.get("final_holdings")), "{}");
}

TEST(BacktestRunTest, EncodedOtherDataOfASmallRun) {
    BarsBySymbol b;
    b.set("AAA", {{"2021-03-01", 6811, 6811}, {"2021-03-02", 6811, 6811}});
    b.set("SPY", {{"2021-03-01", 380.5, 380.5}, {"2021-03-02", 390.25, 390.25}});
    // 30000 buys 4 shares at 6811 (27244) and keeps 2756 in cash; nothing changes after that.
    const Object result =
        runBacktest(obj(rootOf(asset("AAA"))), b, "2021-03-01", "2021-03-02", true, 30000, 0);
    // Compares the encoded text, so key order, the form of the numbers and the spacing after the
    // dollar sign are all fixed. current_price has a space there and market_value has none. The
    // allocation is the fraction 27244 / 30000 = 0.9081… followed by a percent sign. sharpe is
    // null because both days fall in the same year.
    EXPECT_EQ(
        json::encode(result.get("other_data")),
        R"({"initial_value":30000.0,"final_value":30000.0,"return":0.0,"sharpe":null,)"
        R"("drawdown":0.0,"annualizedreturn":0.0,"slippage_paid":0.0,)"
        R"("next_trade":{"decided_on":"2021-03-02","fills_at":"close","targets":{"AAA":1.0}},)"
        R"("final_holdings":{"symbol":["AAA","SPY"],"current_price":["$ 6811.0","$ 390.25"],)"
        R"("quantity":[4,0],"market_value":["$27244.0","$0.0"],)"
        R"("current_allocation":["0.9081333333333333%","0.0%"]}})");
}

TEST(BacktestRunTest, ShortPositionEndingBelowZero) {
    // A num of −50 sells 50 AAA short at 10 (cash 1500). At 40 the value is 1500 − 2000 = −500;
    // the target −0.5 × −500 = 250 asks to buy 56, the cash pays for 37: cash 20, −13 held.
    BarsBySymbol b;
    b.set("AAA", bars({10, 40}));
    b.set("SPY", bars({10, 40}));
    // The three weights are a negative one, a zero and a positive one on an asset without a
    // ticker. That last one is credited to NULL, for which there are no bars, so it appears in the
    // targets but never in the fills.
    const Object tree = obj(R"({"step":"root","children":[{"step":"wt-cash-specified","children":[
        {"step":"asset","ticker":"AAA","weight":{"num":"-50"}},
        {"step":"asset","ticker":"SPY","weight":{"num":"0"}},
        {"step":"asset","weight":{"num":"10"}}]}]})");
    const Object result = runBacktest(tree, b, kDays[0], kDays[1], true, 1000, 0);
    const Object stats = result.get("other_data").asObject();
    EXPECT_EQ(doubles(result.get("stack_plot_data").asObject().get("cash")),
              (std::vector<double>{1500, 20}));
    // 20 in cash less 13 × 40 = 520 owed in shares gives −500. The growth is −500 / 1000 = −0.5,
    // hence a return of −1.5.
    EXPECT_EQ(stats.get("final_value").asDouble(), -500);
    EXPECT_EQ(stats.get("return").asDouble(), -1.5);
    // ln of a negative growth is no number: written as null, so the result still encodes.
    EXPECT_TRUE(stats.get("annualizedreturn").isNull());
    EXPECT_NO_THROW(json::encode(result));
    // Negative and zero weights are left out; a positive one on a text that is no symbol stays.
    EXPECT_EQ(json::encode(stats.get("next_trade").asObject().get("targets")), R"({"NULL":0.1})");
}

TEST(BacktestRunTest, ConditionsTheWalkNeverReachesFailAfterTheLoop) {
    // SPY always closes above 0, so the ELSE branch holding the faulty condition is never taken.
    const auto untaken = [](const std::string& faulty) {
        return rootOf(R"({"step":"if","children":[{"step":"if-child","rhs-fixed-value?":true,
            "lhs-fn":"current-price","lhs-val":"SPY","comparator":"gt","rhs-val":"0",
            "children":[)" +
                      asset("AAA") + R"(]},{"step":"if-child","children":[{"step":"if",
            "children":[{"step":"if-child","rhs-fixed-value?":true,"lhs-fn":"current-price",)" +
                      faulty + R"(,"rhs-val":"0","children":[]},{"step":"if-child"}]}]}]})");
    };
    // Names the kind of exception that ends the run. A type not listed here escapes from the
    // lambda and fails the test by itself.
    const auto failure = [&](const std::string& faulty) -> std::string {
        try {
            runBacktest(obj(untaken(faulty)), fixtureBars(), kDays[0], kDays[3], true, 1000, 0);
        } catch (const BacktestException&) {
            return "backtest";
        } catch (const ArgumentError&) {
            return "argument";
        } catch (const StateError&) {
            return "state";
        }
        return "none";
    };
    EXPECT_EQ(failure(R"("lhs-val":"AAA","comparator":"above")"), "argument");
    EXPECT_EQ(failure(R"("comparator":"gt")"), "state"); // no left ticker, so no series
    // The same nesting with a complete condition runs to the end, so the two failures above come
    // from the faulty members and not from the empty branches around them.
    EXPECT_EQ(failure(R"("lhs-val":"AAA","comparator":"gt")"), "none");
}

TEST(BacktestRunTest, WarmUpStatisticsOverTwoYears) {
    // A 3-day moving average starts the run on the third day: 12-31, 01-04 and 01-05 are
    // simulated; the annualised return still counts all five days.
    BarsBySymbol b;
    const std::vector<std::string> days = {"2020-12-29", "2020-12-30", "2020-12-31", "2021-01-04",
                                           "2021-01-05"};
    const std::vector<double> closes = {10, 10, 10, 11, 12.5};
    std::vector<Bar> spy;
    for (std::size_t i = 0; i < days.size(); ++i)
        spy.push_back({days[i], closes[i], closes[i]});
    b.set("SPY", spy);
    // Both branches hold SPY, so the answer to the condition never changes the portfolio. What it
    // adds to the run is the need for three closes before the first simulated day.
    const std::string condition = R"({"step":"if","children":[{"step":"if-child",
        "rhs-fixed-value?":true,"lhs-fn":"moving-average-price","lhs-window-days":"3",
        "lhs-val":"SPY","comparator":"gt","rhs-val":"0","children":[)" +
                                  asset("SPY") + R"(]},{"step":"if-child","children":[)" +
                                  asset("SPY") + "]}]}";
    const Object tree = obj(rootOf(condition));

    const Object twoYears = runBacktest(tree, b, days[0], days[4], true, 1000, 0);
    // The two warm-up days are missing from the dates, and from the benchmark series below as
    // well.
    EXPECT_EQ(json::encode(twoYears.get("date_time_y_axis")),
              R"(["2020-12-31","2021-01-04","2021-01-05"])");
    EXPECT_EQ(doubles(twoYears.get("other_feeds").asObject().get("benchmarkSPY")),
              (std::vector<double>{10, 11, 12.5}));
    const Object stats = twoYears.get("other_data").asObject();
    // On 12-31 the 1000 buys 100 shares at 10, and at the last close they are worth 100 × 12.5.
    EXPECT_DOUBLE_EQ(stats.get("final_value").asDouble(), 1250);
    EXPECT_DOUBLE_EQ(stats.get("return").asDouble(), 0.25);
    EXPECT_DOUBLE_EQ(stats.get("annualizedreturn").asDouble(),
                     (std::exp(std::log(1.25) / 5 * 252) - 1) * 100);
    // Yearly excess returns −0.01 (2020, from the initial cash) and 0.24: mean 0.115, deviation
    // 0.125.
    EXPECT_NEAR(stats.get("sharpe").asDouble(), 0.92, 1e-12);
    EXPECT_EQ(stats.get("drawdown").asDouble(), 0.0);
    // One value per simulated day, 1 where the condition holds. The averages 10, 10.33… and 11.17…
    // are all above 0.
    EXPECT_EQ(json::encode(twoYears.get("show_analysis_map")),
              R"({"SPYmoving_average_price_3_gt_0":[1.0,1.0,1.0]})");

    // Starting one day later moves the first full window to 01-04, so both simulated days lie in
    // 2021 and a single yearly return has no deviation to divide by.
    const Object oneYear = runBacktest(tree, b, days[1], days[4], true, 1000, 0);
    EXPECT_TRUE(oneYear.get("other_data").asObject().get("sharpe").isNull());
}

TEST(BacktestStatistics, Sharpe) {
    // The mid-year values 1050 and 1000 must not enter the ratio: only the last value of a year
    // counts, measured against the last one of the year before, or the initial cash for the first
    // year. 2022 counts as a year although it has just one day.
    const std::vector<std::string> dates = {"2020-06-01", "2020-12-31", "2021-03-01", "2021-12-31",
                                            "2022-01-03"};
    // Yearly: 1100/1000 − 1.01 = 0.09; 990/1100 − 1.01 = −0.11; 1089/990 − 1.01 = 0.09.
    const std::optional<double> sharpe = _sharpe(dates, {1050, 1100, 1000, 990, 1089}, 1000);
    // Mean 7/300, population deviation sqrt(2)/15: 7 sqrt(2) / 40.
    ASSERT_TRUE(sharpe);
    EXPECT_NEAR(*sharpe, 7 * std::sqrt(2.0) / 40, 1e-9);
    // Staying in cash: −0.01 every year, no deviation.
    EXPECT_FALSE(_sharpe(dates, {1000, 1000, 1000, 1000, 1000}, 1000));
    // One year gives one return, 0.19, and no spread around it, so there is no ratio however good
    // the year was.
    EXPECT_FALSE(_sharpe({"2021-01-04"}, {1200}, 1000));
    // Eleven equal yearly returns: their mean is not exactly −0.01 in floating point, so the
    // deviation is a few 1e-18 rather than 0, and still no ratio.
    std::vector<std::string> elevenYears;
    // Two dates a year for eleven years give 22 entries; the vector of values below takes its
    // length from them.
    for (int year = 2015; year <= 2025; ++year)
        for (const char* day : {"-06-30", "-12-31"})
            elevenYears.push_back(std::to_string(year) + day);
    EXPECT_FALSE(_sharpe(elevenYears, std::vector<double>(elevenYears.size(), 1000), 1000));
}

TEST(BacktestStatistics, DrawdownAndRounding) {
    struct Case {
        std::vector<double> values;
        double want;
    };
    // Second case: (1000 − 900) / 1000 = 10 percent, a fall seen only if the initial cash counts
    // as the first peak. Third case: 300 / 1200 = 25 percent beats the later 260 / 1300 = 20.
    const std::vector<Case> drawdowns = {
        {{1000, 1100, 1200}, 0},       // never below its running peak
        {{900, 950}, 10},              // the peak starts at the initial cash
        {{1200, 900, 1300, 1040}, 25}, // the worst fall, not the last
    };
    for (const Case& c : drawdowns)
        EXPECT_DOUBLE_EQ(_maxDrawdownPercent(c.values, 1000), c.want);
    // Comparisons with NaN are false, so a running maximum would step over it unnoticed and report
    // 0. The result has to be NaN instead.
    EXPECT_TRUE(std::isnan(_maxDrawdownPercent({1000, kNaN, 1200}, 1000)));

    // Halves round away from zero on both sides, as 0.125 and −0.125 show. 1.005 gives 1.0 because
    // the nearest double lies just below it, and times 100 it stays under 100.5.
    const std::vector<std::pair<double, double>> rounding = {
        {0.125, 0.13}, {-0.125, -0.13}, {2.5, 2.5}, {27244.000000000004, 27244.0}, {1.005, 1.0}};
    for (const auto& [x, want] : rounding)
        EXPECT_EQ(_round2(x), want) << x;
    // The same bits as the library's rounding, the sign of a zero included: a -0.0 is written
    // "-0.0" in the result.
    const std::vector<double> edges = {-0.001, -0.0, 0.0, 0.004999999999999999, -0.005,
                                       0.015, -2.675, 45035996273704.95, 4.5035996273704955e15,
                                       -9.3e18, 1e300, kNaN, std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity()};
    // The list covers the spots where a shortcut could part from std::round. Near 4.5e15, about
    // 2^52, a double runs out of fraction bits; −9.3e18 and 1e300 do not fit a 64-bit integer; NaN
    // and the infinities have no integer value at all.
    for (const double x : edges) {
        const double want = std::round(x * 100.0) / 100.0;
        // Compared as bits because == calls −0.0 and 0.0 equal and calls NaN different from
        // itself.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(_round2(x)), std::bit_cast<std::uint64_t>(want))
            << x;
    }
}

TEST(BacktestRunTest, SymbolsAndStartDay) {
    struct Case {
        std::string tree;
        std::vector<std::string> symbols;
    };
    // Symbols are put in upper case and listed in the order they are first met. SPY is appended
    // only when the tree does not name it; in the second case it keeps its own place.
    const std::vector<Case> cases = {
        {rootOf(asset("qqq") + "," + asset("BIL")), {"QQQ", "BIL", "SPY"}},
        {rootOf(asset("QQQ") + "," + asset("spy") + "," + asset("BIL")), {"QQQ", "SPY", "BIL"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strategySymbols(obj(c.tree)), c.symbols);
    // Written as try and catch rather than EXPECT_THROW because the message text is checked too.
    // ADD_FAILURE is reached only when nothing was thrown.
    try {
        strategySymbols(obj(rootOf(asset(""))));
        ADD_FAILURE() << "no error";
    } catch (const BacktestException& e) {
        EXPECT_STREQ(e.what(), "the strategy has a condition with no ticker selected");
    }

    // Bars dated exactly on the bounds are used, a bar one day outside is not.
    BarsBySymbol b;
    b.set("AAA",
          {{"2021-01-03", 1, 1}, {"2021-01-04", 2, 2}, {"2021-01-06", 3, 3}, {"2021-01-07", 4, 4}});
    // SPY alone supplies 2021-01-05, so the timeline is the union of both symbols' days within the
    // bounds.
    b.set("SPY", {{"2021-01-05", 5, 5}, {"2021-01-06", 6, 6}});
    BacktestRun run(obj(rootOf(asset("AAA"))), b, "2021-01-04", "2021-01-06", true, 1000, 0);
    EXPECT_EQ(run.timeline(), (std::vector<std::string>{"2021-01-04", "2021-01-05", "2021-01-06"}));
    EXPECT_EQ(run.startDay(), 1u); // SPY's first bar
    // Index 1 is 2021-01-05, where AAA has no bar: its close of 2 from the day before is carried
    // forward, while hasBarOn still says there was no trade.
    EXPECT_DOUBLE_EQ(run.close(0, 1), 2);
    EXPECT_FALSE(run.hasBarOn(0, 1));
    EXPECT_TRUE(run.hasBarOn(0, 2));
}

// Dates are compared as texts; "yyyy-MM-dd" ones are read as numbers, and one date of another
// form anywhere in the run makes every date order as text.
TEST(BacktestRunTest, DatesOfAnotherFormOrderAsTexts) {
    struct Case {
        std::vector<std::string> dates; // of every bar, AAA's and SPY's
        std::string from, to;
        std::vector<std::string> timeline;
    };
    // Text order goes character by character. "2021-1-5" follows "2021-01-06" because 1 is above 0
    // in the sixth place; + sorts before -, which puts "2021+01-05" ahead of "2021-01-04"; and :
    // comes right after 9, so "2021-01-0:" is later than "2021-01-06" but still before
    // "2021-01-10". In the last case only the upper bound has another form: its trailing space
    // makes it longer than "2021-01-06", so that day is still inside.
    const std::vector<Case> cases = {
        {{"2021-01-04", "2021-01-06", "2021-01-05"}, "2021-01-04", "2021-01-06",
         {"2021-01-04", "2021-01-05", "2021-01-06"}},
        {{"2021-01-04", "2021-1-5", "2021-01-06"}, "2021-01-04", "2021-1-9",
         {"2021-01-04", "2021-01-06", "2021-1-5"}},
        {{"2021+01-05", "2021-01-04", "2021-01-06"}, "2021+01-01", "2021-01-05",
         {"2021+01-05", "2021-01-04"}},
        {{"2021-01-04", "2021-01-0:", "2021-01-06"}, "2021-01-04", "2021-01-10",
         {"2021-01-04", "2021-01-06", "2021-01-0:"}},
        {{"2021-01-04", "2021-01-05", "2021-01-06"}, "2021-01-05", "2021-01-06 ",
         {"2021-01-05", "2021-01-06"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dates[1] + " " + c.to);
        std::vector<Bar> list;
        // Bars are handed over in the order of the case, which is not sorted, so the timeline has
        // to do the ordering itself.
        for (const std::string& date : c.dates)
            list.push_back({date, 1, 1});
        BarsBySymbol b;
        b.set("AAA", list);
        b.set("SPY", list);
        const BacktestRun run(obj(rootOf(asset("AAA"))), b, c.from, c.to, true, 1000, 0);
        EXPECT_EQ(run.timeline(), c.timeline);
    }
}

TEST(BacktestRunTest, RefusedRuns) {
    // Returns a fixed text when nothing was thrown, which matches neither expected message. Other
    // exception types pass through and fail the test.
    const auto message = [](auto&& run) -> std::string {
        try {
            run();
        } catch (const BacktestException& e) {
            return e.what();
        }
        return "no BacktestException";
    };
    BarsBySymbol b = fixtureBars();
    const Object tree = obj(rootOf(asset("AAA")));
    // A window of five days on a fixture of four never fills, so there is no day to start on.
    const Object longWindow = obj(
        rootOf(R"({"step":"wt-inverse-vol","window-days":"5","children":[)" + asset("AAA") + "]}"));
    BarsBySymbol noSpy;
    noSpy.set("AAA", *b.find("AAA"));
    BarsBySymbol spyOutside = fixtureBars();
    // Setting SPY again has to replace its bars; if the new one were added to them, the run would
    // have enough history and would not be refused.
    spyOutside.set("SPY", {{"2020-01-02", 1, 1}});
    const std::string history = kNotEnoughHistoryMessage;

    EXPECT_EQ(message([&] { runBacktest(tree, b, "2022-01-01", "2022-12-31", true, 1000, 0); }),
              history);
    EXPECT_EQ(message([&] { runBacktest(tree, noSpy, kDays[0], kDays[3], true, 1000, 0); }),
              history);
    EXPECT_EQ(message([&] { runBacktest(tree, spyOutside, kDays[0], kDays[3], true, 1000, 0); }),
              history);
    EXPECT_EQ(message([&] { runBacktest(longWindow, b, kDays[0], kDays[3], true, 1000, 0); }),
              history);
    // NaN needs its own entry: it compares false with everything, so a check for cash <= 0 alone
    // would let it through.
    for (double cash : {0.0, -5.0, kNaN})
        EXPECT_EQ(message([&] { runBacktest(tree, b, kDays[0], kDays[3], true, cash, 0); }),
                  kInitialCashMessage);
}

TEST(BacktestRunTest, ShowAnalysisKeys) {
    // Two conditions with the same key on SPY, and one that differs only in its ticker.
    const auto condition = [](const std::string& ticker, const std::string& rhs, bool show) {
        // Both branches are empty, so the portfolio stays in cash and only the analysis map is of
        // interest. No window is given, and the keys below show it as 0.
        return R"({"step":"if","children":[{"step":"if-child","rhs-fixed-value?":true,
            "lhs-fn":"current-price","lhs-val":")" +
               ticker + R"(","comparator":"gt","rhs-val":")" + rhs + R"(",)" +
               (show ? R"("show-analysis":true,)" : "") + R"("children":[]},
            {"step":"if-child","children":[]}]})";
    };
    // A condition marked show-analysis writes its series twice, once under a key without the
    // ticker and once with it; an unmarked one writes only the second. SPY and AAA against 100
    // therefore share "current_price_0_gt_100": the later AAA series, all zeros, replaces SPY's
    // but keeps its place at the front. The comparison is strict, so SPY at exactly 100 on the
    // first day gives 0.
    const Object tree =
        obj(rootOf(condition("SPY", "100", true) + "," + condition("SPY", "100", false) + "," +
                   condition("AAA", "100", true) + "," + condition("AAA", "11", false)));
    const Object result = runBacktest(tree, fixtureBars(), kDays[0], kDays[3], true, 1000, 0);
    // SPY 100, 95, 120, 105 and AAA 10, 12, 12, 15 against 100 and 11.
    EXPECT_EQ(json::encode(result.get("show_analysis_map")),
              R"({"current_price_0_gt_100":[0.0,0.0,0.0,0.0],)"
              R"("SPYcurrent_price_0_gt_100":[0.0,0.0,1.0,1.0],)"
              R"("AAAcurrent_price_0_gt_100":[0.0,0.0,0.0,0.0],)"
              R"("AAAcurrent_price_0_gt_11":[0.0,1.0,1.0,1.0]})");
}

} // namespace
