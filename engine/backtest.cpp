#include "backtest.h"

#include "numbers.h"
#include "strategy_tree.h"
#include "text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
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
// Inside the range the conversion itself truncates toward zero, without a call of std::trunc;
// NaN fails both comparisons.
std::int64_t wholeShares(double x, const std::string& symbol) {
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
        throw StateError("cannot trade " + symbol + ": the order size " + json::formatDouble(x) +
                         " is not a whole number of shares");
    return static_cast<std::int64_t>(x);
}

// A filter's rank of a value: smaller ranks higher, in the total order of doubles descending,
// where every NaN counts as the largest value and -0.0 sits below 0.0. One integer comparison
// instead of a chain of tests on every comparison of the ordering.
std::uint64_t rankOf(double v) {
    if (std::isnan(v)) return 0;
    const auto bits = std::bit_cast<std::uint64_t>(v);
    // Positive doubles order by their bits once the sign bit is set; negative ones order
    // backwards, so all their bits are flipped. 1.0 (0x3FF0...) becomes 0xBFF0... and -1.0
    // (0xBFF0...) becomes 0x400F..., which is smaller as it should be. The complement returned
    // below then makes the order descending.
    const std::uint64_t ascending = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
    return ~ascending; // never 0: that ascending key would be a NaN's
}

// Fills the days before a symbol's first bar in the closes, opens and series; the simulation
// starts only after these gaps have ended.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// yyyyMMdd for a text of the form "dddd-dd-dd" (any digits), else nothing. Such texts order as
// their numbers do. Read once for every bar of a run, so its eight digits and two dashes are
// checked at once, in two words.
[[gnu::always_inline]] inline std::optional<std::int32_t> dayNumber(std::string_view date) {
    if (date.size() != 10) return std::nullopt;
    std::uint64_t head; // "dddd-dd-", first character lowest
    std::uint16_t tail; // "dd"
    std::memcpy(&head, date.data(), 8);
    std::memcpy(&tail, date.data() + 8, 2);
    // A digit becomes 0..9 and a dash 0; anything else has a byte of 10 or more, which adding
    // 0x76 carries into the byte's top bit (or its top bit is set already). The dashes must be 0.
    const std::uint64_t x = head ^ 0x2D30302D30303030ull;
    const std::uint32_t y = tail ^ 0x3030u;
    if (((x | (x + 0x7676767676767676ull)) & 0x8080808080808080ull) != 0 ||
        (x & 0xFF0000FF00000000ull) != 0 || ((y | (y + 0x7676u)) & 0x8080u) != 0)
        return std::nullopt;
    const auto at = [&](int byte) { return static_cast<std::int32_t>((x >> (8 * byte)) & 0xFF); };
    const std::int32_t year = ((at(0) * 10 + at(1)) * 10 + at(2)) * 10 + at(3);
    const std::int32_t month = at(5) * 10 + at(6);
    const std::int32_t day = static_cast<std::int32_t>(y & 0xFF) * 10 + static_cast<std::int32_t>(y >> 8);
    return year * 10000 + month * 100 + day;
}

// The inverse of dayNumber: digits are written from the last place backwards, skipping the hyphens
// at positions 4 and 7, and leading zeros are kept.
std::string dayText(std::int32_t n) {
    std::string text = "0000-00-00";
    for (const std::size_t i : {9, 8, 6, 5, 3, 2, 1, 0}) {
        text[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    return text;
}

// A specified weight in percent; NaN and infinity are no share of a portfolio.
double shareOf(const std::string& num) {
    // Stricter than the problem check, where an unreadable weight counts as 0: here it ends the
    // run.
    const std::optional<double> share = numbers::tryParseDouble(num);
    if (!share || !std::isfinite(*share)) throw FormatError("Invalid double", num);
    return *share;
}

} // namespace

json::Object runBacktest(const Object& tree, const BarsBySymbol& bars, const std::string& from,
                         const std::string& to, bool atClose, double initialCash,
                         double slippageBps) {
    // A run object is used once, as simulate and result both refuse a second call. The bars are
    // read during construction only.
    BacktestRun run(tree, bars, from, to, atClose, initialCash, slippageBps);
    run.simulate();
    return run.result();
}

json::Object runBacktest(const Object& tree, const BarsBySymbol& bars, const std::string& from,
                         const std::string& to, bool atClose, double initialCash,
                         double slippageBps, BacktestBuffers& buffers) {
    BacktestRun run(tree, bars, from, to, atClose, initialCash, slippageBps, &buffers);
    run.simulate();
    return run.result();
}

// ---- the run's node cache ----

// What the walk needs of one block, worked out at the first visit that needs it. The tree does
// not change during a run, so each piece is read once instead of every day; each is read at the
// same point of the walk as it would be afresh, so a faulty block fails on the same day and with
// the same error.
struct BacktestRun::Node {
    // What walkNode does with a block, chosen once from its step text. Unknown is stored rather
    // than thrown, so a bad block ends the run only when the walk reaches it.
    enum class Rule { Root, Even, Specified, InverseVol, If, Filter, Asset, Unknown };

    Object block;
    Rule rule = Rule::Unknown;
    std::optional<ChildrenView> kids;
    // Parallel to the children; null means that child has not been visited yet.
    std::vector<Node*> kidNodes;

    // Unset until the first visit, then the target ids behind the asset's ticker or ticker list.
    std::optional<std::vector<int>> assetIds;
    // Specified shares as parts of 1, parallel to the children.
    std::vector<std::optional<double>> fractions;
    // Holds the inverse-volatility series under one rule and the sort series under another; a
    // block has one rule, so the uses do not meet. The pointers lead into series_, which does not
    // grow after construction.
    std::vector<const Series*> kidSeries;
    bool sortWindowChecked = false;
    std::optional<std::int64_t> selectN;
    // A filter's switches; reading them never fails, so they are read with the block.
    bool sorts = false;
    bool selects = false;
    bool keepsBottom = false;
    // The condition of a THEN branch, once an If has asked for it.
    const Condition* condition = nullptr;

    // Per-visit working lists; a block never contains itself, so the walk never reenters them.
    std::vector<double> values;
    struct Ranked {
        std::uint64_t rank;
        std::size_t position;
        // Breaking ties by position gives what a stable sort would: equal values keep their tree
        // order, even though the partial sorting in walkFilter is not stable by itself.
        bool operator<(const Ranked& o) const {
            return rank < o.rank || (rank == o.rank && position < o.position);
        }
    };
    std::vector<Ranked> ranked;

    const ChildrenView& children() {
        if (!kids) kids.emplace(kestrow::children(block));
        return *kids;
    }
};

// The cache goes by the block's identity, not its content, so two blocks that look alike keep
// separate entries.
BacktestRun::Node& BacktestRun::nodeFor(const Object& block) {
    auto it = nodes_.find(block.identity());
    if (it != nodes_.end()) return *it->second;
    // Held through a pointer so that the node's address survives growth of the cache; kidNodes and
    // the references held during the recursion depend on that.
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
    else if (step == "filter") {
        node->rule = R::Filter;
        node->sorts = block.get("sort-by?").isTrue();
        node->selects = block.get("select?").isTrue();
        // Any other select-fn keeps the top.
        node->keepsBottom = json::textOf(block, "select-fn") == "bottom";
    }
    else if (step == "asset")
        node->rule = R::Asset;
    // Taken before the move, after which the local pointer is empty.
    Node& ref = *node;
    nodes_.emplace(block.identity(), std::move(node));
    return ref;
}

// Every visit after the first finds the child's node at once; the first one reads the block.
inline BacktestRun::Node& BacktestRun::child(Node& node, std::size_t i) {
    if (i < node.kidNodes.size() && node.kidNodes[i]) [[likely]]
        return *node.kidNodes[i];
    return firstVisit(node, i);
}

// An asset of one ticker, once read, is credited here without a call of the walk.
inline void BacktestRun::visit(Node& node, double weight, std::size_t day, Targets& targets) {
    if (node.rule == Node::Rule::Asset && node.assetIds && node.assetIds->size() == 1) [[likely]]
        targets.credit(node.assetIds->front(), weight);
    else
        walkNode(node, weight, day, targets);
}

BacktestRun::Node& BacktestRun::firstVisit(Node& node, std::size_t i) {
    const ChildrenView& kids = node.children();
    if (node.kidNodes.size() < kids.size()) node.kidNodes.resize(kids.size(), nullptr);
    if (!node.kidNodes[i]) node.kidNodes[i] = &nodeFor(kids[i]);
    return *node.kidNodes[i];
}

// ---- the run ----

// Up to this many kept blocks a filter picks them by insertion, which for a few of them costs
// fewer comparisons, and far fewer mispredicted branches, than a heap.
constexpr std::size_t kFewKept = 8;

// Leaves the k least entries of [begin, end) at its front, in order; the rest is left in no
// particular order. The order must be strict and total, so the result is the one sorting gives.
template <class It, class Less> void keepLeast(It begin, It end, std::size_t k, Less less) {
    if (k == 0) return;
    std::size_t filled = 0;
    for (It it = begin; it != end; ++it) {
        const auto x = *it;
        std::size_t j;
        if (filled < k)
            j = filled++;
        else if (less(x, begin[static_cast<std::ptrdiff_t>(k - 1)]))
            j = k - 1;
        else
            continue;
        for (; j > 0 && less(x, begin[static_cast<std::ptrdiff_t>(j - 1)]); --j)
            begin[static_cast<std::ptrdiff_t>(j)] = begin[static_cast<std::ptrdiff_t>(j - 1)];
        begin[static_cast<std::ptrdiff_t>(j)] = x;
    }
}

void BacktestRun::Targets::reset() {
    // Clears only the slots used since the last reset, so the cost follows the number of targets,
    // not of ids. A position of -1 means no target.
    for (const auto& [id, weight] : order)
        position[static_cast<std::size_t>(id)] = -1;
    order.clear();
}

inline void BacktestRun::Targets::credit(int id, double weight) {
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
                         double slippageBps, BacktestBuffers* buffers)
    : tree_(std::move(tree)), atClose_(atClose), initialCash_(initialCash),
      slippageBps_(slippageBps), buffers_(buffers), cash_(initialCash) {
    if (buffers_) {
        closes_.swap(buffers_->closes);
        opens_.swap(buffers_->opens);
        keptCloses_.swap(buffers_->keptCloses);
        traded_.swap(buffers_->traded);
        keptDays_.swap(buffers_->keptDays);
        barIndex_.swap(buffers_->barIndex);
        keptAt_.swap(buffers_->keptAt);
        spareSeries_.swap(buffers_->series);
    }
    refuseInitialCash(initialCash);
    refuseSlippage(slippageBps);
    symbols_ = strategySymbols(tree_);
    FunctionsAndComparisons found = findFunctionsAndComparisons(tree_);
    functions_ = std::move(found.functions);
    comparisons_ = std::move(found.comparisons);
    for (const std::string& symbol : symbols_)
        nameId(symbol);
    const std::size_t symbolCount = symbols_.size();

    prepareDays(bars, from, to);
    const std::size_t days = timeline_.size();

    for (const FnRef& ref : functions_) {
        const auto symbol = nameIds_.find(ref.ticker());
        if (symbol == nameIds_.end() || static_cast<std::size_t>(symbol->second) >= symbolCount)
            continue;
        const auto s = static_cast<std::size_t>(symbol->second);
        const std::vector<std::int32_t>& at = barIndex_[s];
        Series values =
            computeIndicator(ref.fn(), ref.window(), at.empty() ? closes_[s] : keptCloses_[s]);
        if (!seriesIndex_.emplace(ref, series_.size()).second) continue;
        // A kept list takes the values; the fresh one is freed at once, so the next indicator
        // gets the same memory back.
        Series series;
        if (!spareSeries_.empty()) {
            series = std::move(spareSeries_.back());
            spareSeries_.pop_back();
        }
        if (at.empty()) {
            if (buffers_)
                series.assign(values.begin(), values.end());
            else
                series = std::move(values);
        } else {
            series.assign(days, kNaN);
            for (std::size_t d = 0; d < days; ++d)
                if (at[d] >= 0) series[d] = values[static_cast<std::size_t>(at[d])];
        }
        series_.push_back(std::move(series));
    }
    release(keptCloses_);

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

    // A symbol's bar index never falls back, so once every symbol has a bar it stays so: the
    // start is the first day from then on on which no series is NaN.
    std::size_t first = 0;
    for (const auto& at : barIndex_) {
        if (at.empty()) continue; // a bar on the first day already
        const auto own = std::find_if(at.begin(), at.end(), [](std::int32_t j) { return j >= 0; });
        first = std::max(first, static_cast<std::size_t>(own - at.begin()));
    }
    release(barIndex_);
    if (days == 0) throw BacktestException(kNotEnoughHistoryMessage);
    start_ = first;
    while (start_ < days && std::any_of(series_.begin(), series_.end(), [&](const Series& s) {
               return std::isnan(s[start_]);
           }))
        ++start_;
    if (start_ >= days) throw BacktestException(kNotEnoughHistoryMessage);

    for (const auto& list : closes_)
        finiteCloses_ = finiteCloses_ && std::all_of(list.begin() + static_cast<std::ptrdiff_t>(start_),
                                                     list.end(), [](double c) { return std::isfinite(c); });
    holdings_.assign(symbolCount, 0);
    const std::size_t simulated = days - start_;
    values_.reserve(simulated);
    stackCash_.reserve(simulated);
    stackTotal_.reserve(simulated);
}

// Kept bars, the timeline and the price arrays. Dates are compared as numbers: "yyyy-MM-dd"
// texts as yyyyMMdd, which orders them exactly as their texts; when any date of the run has
// another form, every date is numbered by its rank among all of them instead.
void BacktestRun::prepareDays(const BarsBySymbol& bars, const std::string& from,
                              const std::string& to) {
    const std::size_t symbolCount = symbols_.size();
    std::vector<const std::vector<Bar>*> given(symbolCount);
    for (std::size_t s = 0; s < symbolCount; ++s)
        given[s] = bars.find(symbols_[s]);

    // Each symbol's kept bars, in the order received, as day numbers and closes. The opens are
    // read again through the bars' positions, only in next-open mode.
    const std::optional<std::int32_t> firstPlain = dayNumber(from);
    const std::optional<std::int32_t> lastPlain = dayNumber(to);
    bool plain = firstPlain && lastPlain;
    // Resized rather than made afresh, so that lists kept from an earlier run keep their memory.
    std::vector<std::vector<std::int32_t>>& keptDays = keptDays_;
    std::vector<std::vector<std::uint32_t>>& keptAt = keptAt_;
    keptDays.resize(symbolCount);
    keptAt.resize(symbolCount);
    keptCloses_.resize(symbolCount);
    std::vector<std::string_view> ranked;
    const auto keep = [&](const auto& number, std::int32_t first, std::int32_t last) {
        for (std::size_t s = 0; s < symbolCount; ++s) {
            keptDays[s].clear();
            keptAt[s].clear();
            keptCloses_[s].clear();
            if (!given[s]) continue;
            const std::vector<Bar>& list = *given[s];
            const std::size_t n = list.size();
            // Every bar is written and a kept one advances the end: no branch on the range.
            keptDays[s].resize(n);
            if (!atClose_) keptAt[s].resize(n);
            keptCloses_[s].resize(n);
            std::int32_t* days = keptDays[s].data();
            std::uint32_t* at = keptAt[s].data();
            double* closes = keptCloses_[s].data();
            std::size_t kept = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const std::optional<std::int32_t> day = number(list[i].date);
                if (!day) return false;
                days[kept] = *day;
                if (!atClose_) at[kept] = static_cast<std::uint32_t>(i);
                closes[kept] = list[i].close;
                kept += static_cast<std::size_t>(*day >= first && *day <= last);
            }
            keptDays[s].resize(kept);
            if (!atClose_) keptAt[s].resize(kept);
            keptCloses_[s].resize(kept);
        }
        return true;
    };
    if (plain)
        plain = keep([](std::string_view date) { return dayNumber(date); }, *firstPlain,
                     *lastPlain);
    if (!plain) {
        ranked = {from, to};
        for (const auto* list : given)
            if (list)
                for (const Bar& bar : *list)
                    ranked.push_back(bar.date);
        std::sort(ranked.begin(), ranked.end());
        ranked.erase(std::unique(ranked.begin(), ranked.end()), ranked.end());
        const auto rank = [&](std::string_view date) -> std::optional<std::int32_t> {
            return static_cast<std::int32_t>(
                std::lower_bound(ranked.begin(), ranked.end(), date) - ranked.begin());
        };
        keep(rank, *rank(from), *rank(to));
    }

    // The sorted distinct dates of all symbols. Each symbol's bars normally come oldest first,
    // so merging list by list is linear.
    std::vector<std::int32_t> dates, own, merged;
    for (const auto& list : keptDays) {
        if (list == dates) continue; // the usual case: one calendar for every symbol
        own.assign(list.begin(), list.end());
        if (!std::is_sorted(own.begin(), own.end())) std::sort(own.begin(), own.end());
        own.erase(std::unique(own.begin(), own.end()), own.end());
        if (own == dates) continue; // the usual case: one calendar for every symbol
        merged.clear();
        std::set_union(dates.begin(), dates.end(), own.begin(), own.end(),
                       std::back_inserter(merged));
        dates.swap(merged);
    }
    const std::size_t days = dates.size();
    timeline_.reserve(days);
    for (const std::int32_t day : dates)
        timeline_.push_back(plain ? dayText(day) : std::string(ranked[static_cast<std::size_t>(day)]));

    closes_.resize(symbolCount);
    opens_.resize(atClose_ ? 0 : symbolCount); // none: the run trades at the close
    traded_.resize(symbolCount);
    barIndex_.resize(symbolCount);
    for (std::size_t s = 0; s < symbolCount; ++s) {
        const std::vector<std::int32_t>& list = keptDays[s];
        std::vector<double>& close = closes_[s];
        std::vector<std::uint8_t>& traded = traded_[s];
        std::vector<std::int32_t>& at = barIndex_[s];
        if (list == dates) {
            // The usual case: a bar on every timeline day, so bar d counts on day d (an empty
            // bar index stands for that) and the kept closes are the daily closes.
            close.swap(keptCloses_[s]);
            traded.assign(days, 1);
            at.clear();
            if (atClose_) continue;
            std::vector<double>& open = opens_[s];
            open.resize(days);
            for (std::size_t d = 0; d < days; ++d)
                open[d] = (*given[s])[keptAt[s][d]].open;
            continue;
        }
        close.assign(days, kNaN);
        traded.assign(days, 0);
        at.assign(days, -1);
        std::int64_t j = -1;
        const auto count = static_cast<std::int64_t>(list.size());
        for (std::size_t d = 0; d < days; ++d) {
            while (j + 1 < count && list[static_cast<std::size_t>(j + 1)] <= dates[d])
                ++j;
            if (j < 0) continue;
            const auto k = static_cast<std::size_t>(j);
            at[d] = static_cast<std::int32_t>(j);
            close[d] = keptCloses_[s][k];
            traded[d] = list[k] == dates[d];
        }
        if (atClose_) continue;
        std::vector<double>& open = opens_[s];
        open.assign(days, kNaN);
        for (std::size_t d = 0; d < days; ++d)
            if (at[d] >= 0) open[d] = (*given[s])[keptAt[s][static_cast<std::size_t>(at[d])]].open;
    }
    release(keptDays_);
    release(keptAt_);
}

BacktestRun::~BacktestRun() {
    if (!buffers_) return;
    buffers_->closes.swap(closes_);
    buffers_->opens.swap(opens_);
    buffers_->keptCloses.swap(keptCloses_);
    buffers_->traded.swap(traded_);
    buffers_->keptDays.swap(keptDays_);
    buffers_->barIndex.swap(barIndex_);
    buffers_->keptAt.swap(keptAt_);
    for (Series& series : series_)
        spareSeries_.push_back(std::move(series));
    buffers_->series.swap(spareSeries_);
}

// Returns the existing id or hands out the next one, counting from 0. names_ grows in step, so
// names_[id] leads back to the name.
int BacktestRun::nameId(const std::string& name) {
    const auto [it, added] = nameIds_.emplace(name, static_cast<int>(names_.size()));
    if (added) names_.push_back(name);
    return it->second;
}

// Null when there is no such series. The pointer holds from the end of construction until result
// releases the series.
const Series* BacktestRun::seriesFor(const FnRef& ref) const {
    const auto it = seriesIndex_.find(ref);
    return it == seriesIndex_.end() ? nullptr : &series_[it->second];
}

// Used at the moment a value is needed, so a branch the walk does not reach does not fail here.
const Series& BacktestRun::requireSeries(const FnRef& ref) const {
    if (const Series* series = seriesFor(ref)) return *series;
    throw StateError("no price series for " + ref.toString() +
                     ": the ticker is not a single symbol of the strategy");
}

double BacktestRun::portfolioValue(std::size_t day) const {
    double held = 0.0;
    // With finite closes, a symbol with no shares adds nothing and can be skipped. 0 * NaN is NaN,
    // though, so after one unusable close all symbols are visited to give the same sum as a full
    // valuation.
    if (finiteCloses_) {
        for (const std::uint32_t s : held_)
            held += static_cast<double>(holdings_[s]) * closes_[s][day];
    } else {
        for (std::size_t s = 0; s < symbols_.size(); ++s)
            held += static_cast<double>(holdings_[s]) * closes_[s][day];
    }
    return cash_ + held;
}

// Leaves the cash alone and records no change. Holdings set before simulate still show in the
// daily values, because simulate copies them as the starting point.
void BacktestRun::setHolding(std::size_t symbol, std::int64_t shares) {
    changeHolding(symbol, shares);
}

void BacktestRun::changeHolding(std::size_t symbol, std::int64_t shares) {
    // The list holds exactly the symbols with a nonzero holding: a holding that stays nonzero,
    // as most do from one day to the next, leaves it as it is.
    if ((holdings_[symbol] != 0) == (shares != 0)) {
        holdings_[symbol] = shares;
        return;
    }
    const auto s = static_cast<std::uint32_t>(symbol);
    const auto at = std::lower_bound(held_.begin(), held_.end(), s);
    const bool listed = at != held_.end() && *at == s;
    if (shares != 0 && !listed) held_.insert(at, s);
    if (shares == 0 && listed) held_.erase(at);
    holdings_[symbol] = shares;
}

// ---- the walk ----

double BacktestRun::comparisonValue(const Condition& condition, std::size_t day) const {
    const Comparison& comparison = *condition.comparison;
    // With a null pointer this lookup finds nothing and throws, so the line below is not reached.
    if (!condition.lhs) requireSeries(comparison.lhs);
    const double left = (*condition.lhs)[day];
    double right = comparison.rhsValue;
    if (comparison.rhs) {
        if (!condition.rhs) requireSeries(*comparison.rhs);
        right = (*condition.rhs)[day];
    }
    // A missing value makes the condition false whatever the comparator is, which sends an if
    // block to its ELSE branch.
    if (std::isnan(left) || std::isnan(right)) return 0.0;
    return compare(comparison.comparator, left, right) ? 1.0 : 0.0;
}

// Leaves the children out of the printed block, giving their number instead, and ends by throwing,
// so walkNode needs nothing after it.
void BacktestRun::unknownStep(const Node& node) const {
    Object shown;
    for (const auto& [key, value] : node.block)
        if (key != "children") shown.set(key, value);
    const Value* kids = node.block.find("children");
    const std::size_t count = kids && kids->isArray() ? kids->asArray().size() : 0;
    // Stays "?" for a block without a recorded parent, or whose parent has no step.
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
            visit(child(node, i), each, day, targets);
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
            visit(kid, *node.fractions[i] * weight, day, targets);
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
                visit(child(node, i), std::isinf(node.values[i]) ? each : 0.0, day, targets);
            return;
        }
        for (std::size_t i = 0; i < n; ++i)
            visit(child(node, i), node.values[i] / total * weight, day, targets);
        return;
    }
    case R::If: {
        const std::size_t n = node.children().size();
        if (n == 0) throw StateError("an if block has no THEN branch");
        Node& then = child(node, 0);
        if (!then.condition) {
            const auto it = conditions_.find(then.block.identity());
            if (it == conditions_.end()) throw BacktestException(kIncompleteConditionMessage);
            then.condition = &it->second;
        }
        if (comparisonValue(*then.condition, day) == 1.0)
            return walkNode(then, weight, day, targets);
        if (n < 2) throw StateError("an if block has no ELSE branch");
        return visit(child(node, 1), weight, day, targets);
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
    const bool sorting = node.sorts;
    if (sorting) {
        if (!node.sortWindowChecked) {
            const Value* window = node.block.find("sort-by-window-days");
            if (!window || window->isNull())
                throw TypeError("a filter that sorts has no \"sort-by-window-days\"");
            node.sortWindowChecked = true;
        }
        if (node.kidSeries.size() < n) node.kidSeries.resize(n, nullptr);
        node.ranked.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (!node.kidSeries[i]) {
                const Node& kid = child(node, i);
                node.kidSeries[i] = &requireSeries(FnRef(json::textOf(kid.block, "ticker"),
                                                         json::textOf(node.block, "sort-by-fn"),
                                                         node.block.get("sort-by-window-days")));
            }
            node.ranked[i] = {rankOf((*node.kidSeries[i])[day]), i};
        }
    }

    std::size_t first = 0;
    std::size_t last = n;
    if (node.selects) {
        if (!node.selectN) {
            const std::int64_t wanted = numbers::parseInt(json::textOf(node.block, "select-n"));
            if (wanted < 0) throw StateError("a filter cannot keep a negative number of blocks");
            node.selectN = wanted;
        }
        const std::size_t kept = std::min(n, static_cast<std::size_t>(*node.selectN));
        if (node.keepsBottom)
            first = n - kept;
        else
            last = kept;
    }

    const double each = weight / static_cast<double>(last - first);
    if (!sorting) {
        for (std::size_t i = first; i < last; ++i)
            visit(child(node, i), each, day, targets);
        return;
    }
    // The stable order by value is the order by value, then tree position; only the kept part
    // of the list needs to be put in that order.
    const auto begin = node.ranked.begin();
    const auto from = begin + static_cast<std::ptrdiff_t>(first);
    if (last - first <= kFewKept) {
        if (first > 0)
            keepLeast(node.ranked.rbegin(), node.ranked.rend(), last - first,
                      [](const Node::Ranked& a, const Node::Ranked& b) { return b < a; });
        else
            keepLeast(begin, node.ranked.end(), last, std::less<Node::Ranked>());
    } else if (first > 0) {
        std::nth_element(begin, from, node.ranked.end());
        std::sort(from, node.ranked.end());
    } else {
        std::partial_sort(begin, begin + static_cast<std::ptrdiff_t>(last), node.ranked.end());
    }
    for (std::size_t i = first; i < last; ++i)
        visit(child(node, node.ranked[i].position), each, day, targets);
}

// Works on targets of its own, so the run's last decision stays as it was; only the node cache is
// shared with the day loop.
BacktestRun::Weights BacktestRun::walk(const Object& block, double weight, std::size_t day) {
    Targets targets;
    walkNode(nodeFor(block), weight, day, targets);
    Weights out;
    for (const auto& [id, w] : targets.order)
        out.emplace_back(names_[static_cast<std::size_t>(id)], w);
    return out;
}

// Includes targets of weight 0, which the result map leaves out.
BacktestRun::Weights BacktestRun::latestTargets() const {
    Weights out;
    for (const auto& [id, w] : latest_)
        out.emplace_back(names_[static_cast<std::size_t>(id)], w);
    return out;
}

// ---- orders and fills ----

BacktestRun::Orders BacktestRun::decide(std::size_t day, double value) {
    // Returns a copy, because the list behind decideInto is overwritten by the next decision.
    return decideInto(day, value);
}

// Only a symbol that is held or has a target can get an order, so the others are not visited;
// the orders still come in symbol order.
BacktestRun::Orders& BacktestRun::decideInto(std::size_t day, double value) {
    Targets& targets = scratch_;
    targets.reset();
    walkNode(nodeFor(tree_), 1.0, day, targets);
    latest_ = targets.order;

    const std::size_t symbolCount = symbols_.size();
    candidates_.clear();
    if (symbolCount <= 4 * (targets.order.size() + held_.size())) {
        // Few symbols besides these: one pass over all of them costs less than sorting.
        if (targets.position.size() < symbolCount) targets.position.resize(symbolCount, -1);
        for (std::size_t s = 0; s < symbolCount; ++s)
            if (targets.position[s] >= 0 || holdings_[s] != 0)
                candidates_.push_back(static_cast<std::uint32_t>(s));
    } else {
        targeted_.clear();
        for (const auto& [id, w] : targets.order)
            if (static_cast<std::size_t>(id) < symbolCount)
                targeted_.push_back(static_cast<std::uint32_t>(id));
        std::sort(targeted_.begin(), targeted_.end());
        // Both lists are sorted without repeats; merging into a kept list allocates nothing.
        std::set_union(targeted_.begin(), targeted_.end(), held_.begin(), held_.end(),
                       std::back_inserter(candidates_));
    }

    orders_.clear();
    for (const std::uint32_t s : candidates_) {
        const int at = targets.position[s];
        const double w = at >= 0 ? targets.order[static_cast<std::size_t>(at)].second : 0.0;
        std::int64_t change;
        if (w == 0.0) {
            change = -holdings_[s];
        } else {
            const double c = closes_[s][day];
            change =
                wholeShares((w * value - static_cast<double>(holdings_[s]) * c) / c, symbols_[s]);
        }
        if (change != 0) orders_.push_back({s, change});
    }
    return orders_;
}

void BacktestRun::fill(const Orders& orders, std::size_t day, Price price) {
    if (price == Price::Open && opens_.empty())
        throw StateError("a run that trades at the close keeps no opening prices");
    const double rate = slippageBps_ / 10000.0;
    // Sales come first, so what they bring in can pay for the purchases of the same day.
    for (const bool buying : {false, true}) {
        for (const Order& order : orders) {
            if ((order.shares > 0) != buying) continue;
            // An order for a symbol without a bar that day is dropped, not kept for later; the
            // next decision starts from the unchanged holding.
            if (!hasBarOn(order.symbol, day)) continue;
            const double p =
                price == Price::Open ? open(order.symbol, day) : close(order.symbol, day);
            // At 10 basis points a price of 100 becomes 100.10 for a purchase and 99.90 for a
            // sale.
            const double f = buying ? (1 + rate) * p : (1 - rate) * p;
            std::int64_t q = order.shares;
            if (buying) {
                const double affordable = std::floor(cash_ / f);
                // A fill price of 0 or NaN leads here, since the affordable count is then infinite
                // or NaN.
                if (std::isnan(affordable) || std::isinf(affordable))
                    throw StateError("cannot buy " + symbols_[order.symbol] + " at a price of " +
                                     json::formatDouble(f));
                // Purchases are cut to the cash left, in symbol order: 1000 at a price of 30 pays
                // for at most 33 shares, and later symbols get what remains.
                if (affordable < static_cast<double>(q))
                    q = wholeShares(affordable, symbols_[order.symbol]);
                if (q == 0) continue;
            }
            changeHolding(order.symbol, holdings_[order.symbol] + q);
            // Records the new holding, not the difference, so result can take it over directly.
            changes_.push_back({static_cast<std::uint32_t>(day),
                                static_cast<std::uint32_t>(order.symbol),
                                holdings_[order.symbol]});
            // A sale has a negative count, so this adds its proceeds.
            cash_ -= static_cast<double>(q) * f;
            // Measured against the price before slippage: 10 shares at 100 with 10 basis points
            // cost 1.
            slippagePaid_ += static_cast<double>(q < 0 ? -q : q) * p * slippageBps_ / 10000.0;
        }
    }
}

// ---- the day loop ----

void BacktestRun::simulate() {
    // The records would hold two runs' days.
    if (simulated_) throw StateError("a back-test run is simulated only once");
    simulated_ = true;
    startHoldings_ = holdings_;
    changes_.clear();
    Orders pending;
    for (std::size_t d = start_; d < timeline_.size(); ++d) {
        if (atClose_) {
            fill(decideInto(d, portfolioValue(d)), d, Price::Close);
        } else {
            fill(pending, d, Price::Open);
            pending.clear();
        }
        const double value = portfolioValue(d);
        values_.push_back(value);
        stackCash_.push_back(_round2(cash_));
        stackTotal_.push_back(_round2(value));
        if (!atClose_) pending.swap(decideInto(d, value));
    }

    const std::size_t simulated = values_.size();
    for (const Comparison& comparison : comparisons_) {
        const Condition condition{&comparison, seriesFor(comparison.lhs),
                                  comparison.rhs ? seriesFor(*comparison.rhs) : nullptr};
        Array holds;
        std::vector<Value>& items = holds.items();
        items.reserve(simulated);
        for (std::size_t d = start_; d < timeline_.size(); ++d)
            items.emplace_back(comparisonValue(condition, d));
        const std::string key = comparison.key();
        if (comparison.showAnalysis) showAnalysis_.set(key, holds);
        showAnalysis_.set(comparison.lhs.ticker() + key, holds);
    }
}

} // namespace kestrow
