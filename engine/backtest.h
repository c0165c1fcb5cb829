#pragma once

// The back-test run: a strategy tree and daily bars in, the result map out.
//
// A run is a plain value with its own state: it reads no global, keeps nothing after it ends and
// may run in any thread. The request arrives as JSON and the result leaves as JSON, so the
// application can hand both across its background worker unchanged.
//
// The request handling lives in backtest_request.*, the statistics and the result map in
// backtest_statistics.*, the preparation and the day loop here.

#include "backtest_request.h"
#include "backtest_statistics.h"
#include "indicators.h"
#include "json.h"
#include "market_data.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrow {

inline constexpr const char* kIncompleteConditionMessage = "an if condition is incomplete";
inline constexpr const char* kNotEnoughHistoryMessage =
    "not enough price history in this date range for the strategy's indicators";

// The whole run from bars in memory: preparation, the day loop and the result map. Touches no
// file and no network. Daily lists of the result that are equal may be one shared list (the
// dates, SPY's closes, the values of symbols never held, a condition's series under its two
// keys): copy one with json::deep_copy before changing it.
json::Object runBacktest(const json::Object& tree, const BarsBySymbol& bars,
                         const std::string& from, const std::string& to, bool atClose,
                         double initialCash, double slippageBps);

// The working memory of runs (price arrays, kept bars, indicator series), kept by a caller that
// makes one run after another, such as a benchmark: each run after the first takes its lists
// from here and gives them back when it ends, so it reuses their memory instead of having the
// system hand out fresh pages and take them back again. Holds nothing a later run reads.
struct BacktestBuffers {
    std::vector<std::vector<double>> closes, opens, keptCloses;
    std::vector<std::vector<std::uint8_t>> traded;
    std::vector<std::vector<std::int32_t>> keptDays, barIndex;
    std::vector<std::vector<std::uint32_t>> keptAt;
    std::vector<std::vector<double>> series;
};

// runBacktest with the working memory of `buffers` (see BacktestBuffers).
json::Object runBacktest(const json::Object& tree, const BarsBySymbol& bars,
                         const std::string& from, const std::string& to, bool atClose,
                         double initialCash, double slippageBps, BacktestBuffers& buffers);

// One run's state and its steps. runBacktest is construction, simulate() and result(); the
// steps are public so that each can be driven on its own.
//
// Prices live in flat per-symbol arrays indexed by timeline day (the last known close and open,
// and whether the symbol traded that day); dates are compared as day numbers read once. The day
// loop touches only the symbols that are held or targeted, and the daily holdings values are
// rebuilt after the loop from the log of holdings changes.
class BacktestRun {
public:
    enum class Price { Open, Close };
    // A nonzero whole number of shares for one run symbol (its index in symbols()).
    struct Order {
        std::size_t symbol;
        std::int64_t shares;
        friend bool operator==(const Order&, const Order&) = default;
    };
    using Orders = std::vector<Order>;
    // Symbol text to fraction of the portfolio value, in the order the walk first credited it.
    using Weights = std::vector<std::pair<std::string, double>>;

    // Preparation: symbols, kept bars, timeline, price arrays, indicator series, condition and
    // parent maps, start day. Fails with kNotEnoughHistoryMessage when no day can start the run.
    // With `buffers`, the run works in their memory and gives it back when it ends.
    BacktestRun(json::Object tree, const BarsBySymbol& bars, const std::string& from,
                const std::string& to, bool atClose, double initialCash, double slippageBps,
                BacktestBuffers* buffers = nullptr);
    ~BacktestRun();
    BacktestRun(const BacktestRun&) = delete;
    BacktestRun& operator=(const BacktestRun&) = delete;

    // The day loop from the start day to the last day, then the show-analysis series.
    void simulate();
    // The result map of a simulated run. The run's price arrays are released while it is built,
    // so a run gives its result once.
    json::Object result();

    // The target weights that `block`, given `weight`, credits on `day`.
    Weights walk(const json::Object& block, double weight, std::size_t day);
    // Walks the whole tree for `day`, keeps its weights as the latest targets and returns the
    // orders that move the holdings toward them at that day's closes.
    Orders decide(std::size_t day, double portfolioValue);
    // Sells first, then buys, each only for a symbol that has a bar dated exactly `day`; buys are
    // limited by the cash.
    void fill(const Orders& orders, std::size_t day, Price price);

    // cash + the sum of holdings × last known close on `day`.
    double portfolioValue(std::size_t day) const;
    double close(std::size_t symbol, std::size_t day) const { return closes_[symbol][day]; }
    // Next-open runs only: a same-close run keeps no opening prices.
    double open(std::size_t symbol, std::size_t day) const { return opens_[symbol][day]; }
    bool hasBarOn(std::size_t symbol, std::size_t day) const { return traded_[symbol][day] != 0; }

    const std::vector<std::string>& symbols() const { return symbols_; }
    const std::vector<std::string>& timeline() const { return timeline_; }
    std::size_t startDay() const { return start_; }
    double cash() const { return cash_; }
    void setCash(double cash) { cash_ = cash; }
    std::int64_t holding(std::size_t symbol) const { return holdings_[symbol]; }
    void setHolding(std::size_t symbol, std::int64_t shares);
    double slippagePaid() const { return slippagePaid_; }
    Weights latestTargets() const;

private:
    struct Node;
    struct Condition {
        const Comparison* comparison;
        const Series* lhs; // nullptr: the ticker is not a symbol of the run
        const Series* rhs; // nullptr: fixed right value, or no series
    };
    using Credits = std::vector<std::pair<int, double>>;
    struct Targets {
        Credits order;
        std::vector<int> position; // by name id; -1 when not credited
        void reset();
        void credit(int id, double weight);
    };
    // A holding as it stood after the fills of `day`.
    struct Change {
        std::uint32_t day;
        std::uint32_t symbol;
        std::int64_t shares;
    };

    void prepareDays(const BarsBySymbol& bars, const std::string& from, const std::string& to);
    Node& nodeFor(const json::Object& block);
    Node& child(Node& node, std::size_t i);
    Node& firstVisit(Node& node, std::size_t i);
    void walkNode(Node& node, double weight, std::size_t day, Targets& targets);
    void visit(Node& node, double weight, std::size_t day, Targets& targets);
    void walkFilter(Node& node, double weight, std::size_t day, Targets& targets);
    [[noreturn]] void unknownStep(const Node& node) const;
    double comparisonValue(const Condition& condition, std::size_t day) const;
    const Series* seriesFor(const FnRef& ref) const;
    const Series& requireSeries(const FnRef& ref) const;
    int nameId(const std::string& name);
    Orders& decideInto(std::size_t day, double portfolioValue);
    void changeHolding(std::size_t symbol, std::int64_t shares);

    json::Object tree_;
    bool atClose_;
    double initialCash_;
    double slippageBps_;

    std::vector<std::string> symbols_;
    std::vector<std::string> timeline_;
    std::vector<std::vector<double>> closes_;        // [symbol][day], NaN before the first bar
    std::vector<std::vector<double>> opens_;         // [symbol][day], of the same bar; next-open
                                                     // runs only
    std::vector<std::vector<std::uint8_t>> traded_;  // [symbol][day], 1: a bar dated that day
    // Only while the run is prepared: each symbol's kept closes and, per timeline day, the
    // position of the bar that counts (-1 before the first).
    std::vector<Series> keptCloses_;
    std::vector<std::vector<std::int32_t>> barIndex_;
    std::vector<std::vector<std::int32_t>> keptDays_;
    std::vector<std::vector<std::uint32_t>> keptAt_;
    BacktestBuffers* buffers_;
    std::vector<Series> spareSeries_;

    std::vector<FnRef> functions_;
    std::vector<Comparison> comparisons_;
    std::vector<Series> series_;
    std::unordered_map<FnRef, std::size_t> seriesIndex_;
    std::unordered_map<const void*, Condition> conditions_;
    std::unordered_map<const void*, std::optional<json::Value>> parentStep_;
    std::unordered_map<const void*, std::unique_ptr<Node>> nodes_;

    // Target texts: the run symbols first (id = symbol index), then any other asset text.
    std::vector<std::string> names_;
    std::unordered_map<std::string, int> nameIds_;

    std::size_t start_ = 0;
    // Every close from the start day on is finite, so a symbol without shares adds exactly
    // nothing to the portfolio value and can be left out of the sum.
    bool finiteCloses_ = true;
    double cash_;
    std::vector<std::int64_t> holdings_;
    std::vector<std::uint32_t> held_; // symbols with a nonzero holding, ascending
    double slippagePaid_ = 0.0;
    Credits latest_;
    Targets scratch_;
    Orders orders_;
    std::vector<std::uint32_t> targeted_;
    std::vector<std::uint32_t> candidates_;

    bool simulated_ = false;
    bool resultGiven_ = false;
    // Frees a list that no buffers keep.
    template <class List> void release(List& list) {
        if (!buffers_) list = List();
    }
    std::vector<std::int64_t> startHoldings_;
    std::vector<Change> changes_;
    std::vector<double> values_;
    std::vector<double> stackCash_;
    std::vector<double> stackTotal_;
    json::Object showAnalysis_;
};

} // namespace kestrow
