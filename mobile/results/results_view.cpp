/*
 * Gives the results screens their texts, numbers and rows, and passes the user's choices on to the
 * run. The getters keep no copy of a result: they read the Counter, the auto-run and the strategy
 * tree at each call, and a change in one of these emits the signal that makes QML read again. The
 * setters work the other way, storing a value in the Counter first and then starting a run through
 * runNow. Only the retry countdown needs a timer, since its text changes with time alone.
 */
#include "results_view.h"

#include "ai_strategy.h"
#include "backtest_range.h"
#include "navigation/navigation_service.h"
#include "platform/scheduler.h"
#include "navigation/prompts.h"
#include "reports/error_boundary.h"
#include "results_text.h"
#include "run/counter.h"
#include "run/mobile_auto_run.h"
#include "state/providers.h"
#include "store/tree_provider.h"
#include "tables/all_symbols.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace kestrow {

namespace {

const char* const kDayPattern = "MMM d, y";
const QString kSep = QStringLiteral(" \u00b7 ");

Providers& providers() { return Providers::app(); }

QString qs(const std::string& text) { return QString::fromStdString(text); }

QDateTime localNow() { return Scheduler::instance().now().toLocalTime(); }

// A number of a result: a number as it is, a numeric text read, anything else (a text that is
// not a number included) 0.
double numberIn(const json::Value& value) {
    try {
        return ensureDouble(value);
    } catch (const FormatError&) {
        return 0;
    }
}

QString tickerName(const QString& upper) {
    const auto name = All_symbols().nameFor(upper.toStdString());
    return name ? qs(std::string(*name)) : QString();
}

// Rounds before formatting, so halves go away from zero: 0.125 becomes 12.5, then 13, and reads
// "13%".
QString percentOf(double fraction) {
    return QString::number(std::round(fraction * 100), 'f', 0) + QStringLiteral("%");
}

QVariantMap tile(const QString& label, const QString& value, const QString& tone,
                 const QString& explanation) {
    return {{QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("tone"), tone},
            {QStringLiteral("explanation"), explanation}};
}

// What the next-trade card shows, built afresh by nextTradeOf for each getter that needs it. With
// `shown` false the other members keep their defaults.
struct NextTrade {
    bool shown = false;
    bool atClose = false;
    QString day;
    QVariantList rows;
};

} // namespace

QString tradeChange(bool atClose, double target, double current) {
    if (atClose) return {};
    if (target == 0) return QStringLiteral("Sell all");
    if (current == 0) return QStringLiteral("Buy");
    if (std::fabs(target - current) >= 0.02)
        return target > current ? QStringLiteral("Add") : QStringLiteral("Trim");
    return QStringLiteral("Keep");
}

ResultsView::ResultsView(QObject* parent) : QObject(parent) {
    guardQmlCall([this] {
        counter_ = &providers().read<Counter>();
        autoRun_ = &providers().read<MobileAutoRun>();
        tree_ = &providers().read<TreeProvider>();
        connect(counter_, &Counter::changed, this, &ResultsView::changed);
        connect(autoRun_, &MobileAutoRun::changed, this, &ResultsView::changed);
        connect(tree_, &TreeProvider::changed, this, &ResultsView::changed);
        // The countdown is followed separately from `changed`: a new or withdrawn retry has to
        // restart or stop its timer, not only refresh the texts.
        connect(counter_, &Counter::changed, this, &ResultsView::followRetry);
        connect(autoRun_, &MobileAutoRun::changed, this, &ResultsView::followRetry);
    });
}

Counter& ResultsView::counter() const { return *counter_; }
MobileAutoRun& ResultsView::autoRun() const { return *autoRun_; }
TreeProvider& ResultsView::tree() const { return *tree_; }

double ResultsView::figure(const char* key) const {
    return numberIn(counter().otherData().get(key));
}

// ---- header ----

bool ResultsView::busy() const { return autoRun().pending() || counter().loading(); }
// The header states exclude each other in a fixed order: busy hides incomplete, and incomplete
// hides failed. An error left from an earlier run therefore does not show while a new one is under
// way or the strategy has problems.
bool ResultsView::incomplete() const { return !busy() && !autoRun().problems().isEmpty(); }
bool ResultsView::failed() const {
    return !busy() && !incomplete() && counter().lastError().has_value();
}
bool ResultsView::hasResults() const {
    return !counter().otherData().empty() && !counter().dates().isEmpty();
}
// True only while there is nothing older to show; a later run keeps the previous results in view
// and counts as busy instead.
bool ResultsView::firstRun() const { return counter().loading() && !hasResults(); }

QString ResultsView::statusLine() const {
    if (busy()) return QStringLiteral("Updating\u2026");
    if (incomplete()) return QStringLiteral("Not updated") + kSep + QStringLiteral("finish the strategy");
    if (failed()) return QStringLiteral("Not updated") + kSep + counter().lastErrorText();
    return backtestRangeLabel(counter().start(), counter().end(), localNow()) + kSep +
           QStringLiteral("vs SPY");
}

QString ResultsView::finalValue() const { return simpleCurrency(figure("final_value")); }
QString ResultsView::annualReturn() const {
    return signedPercent(figure("annualizedreturn")) + QStringLiteral("/yr");
}
bool ResultsView::annualGain() const { return figure("annualizedreturn") >= 0; }

QString ResultsView::emptyTitle() const {
    return failed() ? QStringLiteral("Couldn\u2019t run the backtest") : QStringLiteral("No results yet");
}

QString ResultsView::emptyNote() const {
    if (failed()) return counter().lastErrorText();
    if (incomplete()) return QStringLiteral("Finish the strategy to see results");
    return QStringLiteral("Results show here as you build");
}

QString ResultsView::symbolsLine() const {
    const int n = counter().symbolsLoading();
    if (n <= 0) return {};
    return QStringLiteral("Loading prices for %1 %2").arg(n).arg(n == 1 ? "symbol" : "symbols");
}

QString ResultsView::retryNote() const {
    const std::optional<QDateTime> at = autoRun().nextRetryAt();
    if (!at || !failed()) return {};
    // Seconds are rounded up and never fall below 1: 4200 ms left gives (4200 + 999) / 1000 = 5,
    // and a moment already past is held at 0 ms and reads 1 s.
    const qint64 ms = std::max<qint64>(0, Scheduler::instance().now().msecsTo(*at));
    const qint64 seconds = std::max<qint64>(1, (ms + 999) / 1000);
    return QStringLiteral("Trying again in %1 s").arg(seconds);
}

void ResultsView::followRetry() {
    // Stopped first, so that a retry that was withdrawn or moved leaves no tick behind.
    retryTick_.stop();
    if (const std::optional<QDateTime> at = autoRun().nextRetryAt()) {
        // Wake when the whole seconds left change.
        const qint64 ms = Scheduler::instance().now().msecsTo(*at);
        // The remainder is the time until the rounded-up seconds of retryNote drop by one. With
        // 4200 ms left the note says 5 s and the timer runs 200 ms; at exactly 4000 ms the note
        // says 4 s and holds for a full 1000 ms, where a remainder of 0 would fire at once.
        const qint64 toNextSecond = ms % 1000 == 0 ? 1000 : ms % 1000;
        if (ms > 0) retryTick_.start(static_cast<int>(toNextSecond));
    }
    // Emitted without a retry too, so that the note disappears when there is none.
    emit retryNoteChanged();
}

// ---- range picker ----

QString ResultsView::rangeKey() const { return selectedBacktestRange(counter()).value_or(QString()); }

QString ResultsView::customTooltip() const {
    if (selectedBacktestRange(counter())) return QStringLiteral("Custom dates");
    return dayText(counter().start(), kDayPattern) + QStringLiteral(" \u2013 ") +
           dayText(counter().end(), kDayPattern);
}

QDate ResultsView::rangeStart() const {
    // The picker gets dates inside its own limits: a stored start before the earliest day shows as
    // that day, and in rangeEnd an end in the future shows as today.
    return std::max(counter().start(), kBacktestMaxStart()).date();
}
QDate ResultsView::rangeEnd() const { return std::min(counter().end(), localNow()).date(); }
QDate ResultsView::earliestDay() const { return kBacktestMaxStart().date(); }
QDate ResultsView::today() const { return localNow().date(); }

void ResultsView::chooseRange(const QString& key) {
    guardQmlCall([&] {
        // Choosing the range already selected starts no run. An empty key is what rangeKey gives
        // for custom dates, so it names no range to set.
        if (key.isEmpty() || key == rangeKey()) return;
        // The range is stored before the run starts, because runNow takes no arguments and passes
        // no range along.
        setBacktestRange(counter(), key);
        runNow();
    });
}

void ResultsView::setCustomRange(const QDate& start, const QDate& end) {
    guardQmlCall([&] {
        // Checked before the limits are applied: an invalid QDate compares as earlier than every
        // valid one, so the clamp would turn it into the earliest day.
        if (!start.isValid() || !end.isValid()) return;
        // std::clamp returns a reference to one of its arguments, here possibly a temporary, so
        // the result has to be copied into a QDate within this statement and not bound to a
        // reference.
        QDate first = std::clamp(start, earliestDay(), today());
        QDate last = std::clamp(end, earliestDay(), today());
        // Dates given in the wrong order are exchanged, not refused: 10 June to 3 June becomes 3
        // June to 10 June.
        if (last < first) std::swap(first, last);
        counter().setStart(QDateTime(first, QTime(0, 0)));
        counter().setEnd(QDateTime(last, QTime(0, 0)));
        runNow();
    });
}

QDate ResultsView::typedDay(const QString& text) const { return typedBacktestDay(text); }

QString ResultsView::typedDayProblem(const QString& text) const {
    return typedBacktestDayProblem(text, earliestDay(), today());
}

QString ResultsView::typedEndProblem(const QString& start, const QString& end) const {
    return typedBacktestEndProblem(start, end, earliestDay(), today());
}

void ResultsView::retry() { guardQmlCall([&] { runNow(); }); }

void ResultsView::runNow() { autoRun().runNow(); }

// ---- statistics ----

QVariantList ResultsView::statTiles() const {
    return guardQmlCall([&] {
        const double annual = figure("annualizedreturn");
        // The sign is dropped here and written again as a true minus below, so −12.34 and 12.34
        // both read "−12.3%". Exactly 0 gets neither the minus nor the loss tone.
        const double drawdown = std::fabs(figure("drawdown"));
        // Read without figure(), which would turn a null into 0: a run without a Sharpe ratio
        // shows a dash, while a real 0 shows "0.00".
        const json::Value sharpe = counter().otherData().get("sharpe");
        QVariantList tiles;
        tiles << tile(QStringLiteral("Final value"), simpleCurrency(figure("final_value")), {},
                      QStringLiteral("Portfolio value at the end, from $") + counter().initialCash() +
                          QStringLiteral(" at the start."));
        tiles << tile(QStringLiteral("Annual return"), signedPercent(annual),
                      annual >= 0 ? QStringLiteral("gain") : QStringLiteral("loss"),
                      QStringLiteral("Annualized return: the geometric average of annual returns "
                                     "over the period."));
        tiles << tile(QStringLiteral("Sharpe"),
                      sharpe.isNull() ? QStringLiteral("\u2014")
                                      : QString::number(numberIn(sharpe), 'f', 2),
                      {}, QStringLiteral("Return compared to a risk-free asset, after adjusting for risk."));
        tiles << tile(QStringLiteral("Max drawdown"),
                      drawdown == 0 ? QStringLiteral("0%")
                                    : QStringLiteral("\u2212") + QString::number(drawdown, 'f', 1) +
                                          QStringLiteral("%"),
                      drawdown == 0 ? QString() : QStringLiteral("loss"),
                      QStringLiteral("The largest peak-to-trough drop in portfolio value."));
        return tiles;
    }, QVariantList());
}

// ---- next trade ----

namespace {

// Merges two sources into one line per ticker: the target weights of the result and the shares
// held on the last day of the chart. A ticker found only among the targets keeps current 0 and one
// found only among the holdings keeps target 0, which is how tradeChange tells buys from complete
// sales. For example, a target of 0.6 for a ticker worth 5000 beside 5000 in cash gives current
// 0.5 and "Add".
NextTrade nextTradeOf(const Counter& counter) {
    NextTrade trade;
    const json::Value nt = counter.otherData().get("next_trade");
    if (!nt.isObject()) return trade;
    trade.shown = true;
    const json::Object& next = nt.asObject();
    trade.atClose = next.get("fills_at").isString() && next.get("fills_at").asString() == "close";
    const json::Value decided = next.get("decided_on");
    const QDate day = decided.isString() ? QDate::fromString(qs(decided.asString()), Qt::ISODate)
                                         : QDate();
    // The fallback is worded to fit the sentences the day is put into, such as "Decided after the
    // close on the last day".
    trade.day = day.isValid() ? dayText(QDateTime(day, QTime(0, 0)), "EEE, MMM d")
                              : QStringLiteral("the last day");

    struct Line {
        QString ticker;
        double target = 0;
        double current = 0;
    };
    std::vector<Line> lines;
    // Finds or adds the line of a ticker. The reference holds only until the next call, since
    // adding a line may move the others in memory; both callers assign through it at once. Tickers
    // must come in upper case, or one symbol would get two lines.
    auto lineFor = [&lines](const QString& ticker) -> Line& {
        for (Line& line : lines)
            if (line.ticker == ticker) return line;
        return lines.emplace_back(Line{ticker});
    };
    if (const json::Value targets = next.get("targets"); targets.isObject()) {
        for (const auto& [key, weight] : targets.asObject()) {
            double w = 0;
            if (weight.isNumber()) {
                w = weight.asDouble();
            } else if (weight.isString()) {
                bool ok = false;
                w = qs(weight.asString()).toDouble(&ok);
                // A weight that cannot be read counts as 0, and its ticker still gets a line.
                if (!ok) w = 0;
            }
            lineFor(qs(key).toUpper()).target = w;
        }
    }
    if (!counter.dates().isEmpty()) {
        const auto points = counter.get_chart_data_on_index(static_cast<int>(counter.dates().size()) - 1);
        // Cash counts in the total although it gets no line of its own, because the weights are
        // shares of the whole portfolio. With 3000 in a ticker and 1000 in cash the share is 0.75;
        // without the cash it would be 1, and a target of 0.75 would read "Trim".
        double total = 0;
        for (const ChartData& point : points)
            total += point.value;
        for (auto it = points.begin(); it != points.end(); ++it) {
            if (it.key().compare(QLatin1String("cash"), Qt::CaseInsensitive) == 0) continue;
            // Both must be above 0, which also keeps the division away from a zero total.
            if (it->value > 0 && total > 0) lineFor(it.key().toUpper()).current = it->value / total;
        }
    }
    // Largest target first. The stable sort keeps equal targets in the order they were added, so
    // holdings to be sold, all with target 0, stay in the chart's order below the positive
    // targets.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.target > b.target; });
    for (const Line& line : lines) {
        const QString change = tradeChange(trade.atClose, line.target, line.current);
        QString tone;
        // Compares with the very words tradeChange returns, so a change of wording there has to be
        // made here too. "Keep" and the empty word at the close get no tone.
        if (change == QLatin1String("Sell all") || change == QLatin1String("Trim")) tone = "loss";
        else if (change == QLatin1String("Buy") || change == QLatin1String("Add")) tone = "gain";
        trade.rows << QVariantMap{{"ticker", line.ticker},
                                  {"name", tickerName(line.ticker)},
                                  {"colour", counter.color_for_symbol(line.ticker.toLower())},
                                  {"change", change},
                                  {"tone", tone},
                                  {"weight", percentOf(line.target)}};
    }
    return trade;
}

} // namespace

bool ResultsView::nextTradeShown() const { return nextTradeOf(counter()).shown; }

QString ResultsView::nextTradeTitle() const {
    return nextTradeOf(counter()).atClose ? QStringLiteral("Holding now") : QStringLiteral("Next trade");
}

QString ResultsView::nextTradeSubtitle() const {
    const NextTrade trade = nextTradeOf(counter());
    if (trade.atClose)
        return QStringLiteral("Bought at the close on ") + trade.day +
               QStringLiteral(". Next decision at the next close.");
    return QStringLiteral("Decided after the close on ") + trade.day +
           QStringLiteral(". Trade at the next open.");
}

QString ResultsView::nextTradeInfo() const {
    const NextTrade trade = nextTradeOf(counter());
    if (trade.atClose)
        return QStringLiteral("With \"Same close\", the strategy is checked with each "
                              "day\u2019s closing prices and the trades happen at that same close. "
                              "This list is what it bought at the close on ") +
               trade.day +
               QStringLiteral(".\n\nTo follow it for real, run the backtest shortly before the "
                              "market closes (about 3:45 pm ET) and place market-on-close orders "
                              "for these weights. Prices can still move in the last minutes, so "
                              "now and then a signal close to its threshold will come out "
                              "differently.");
    return QStringLiteral("The strategy was checked with the closing prices on ") + trade.day +
           QStringLiteral(". These are the weights it wants to hold from the next trading day.\n\n"
                          "To follow it for real, run the backtest after 4 pm ET (once the "
                          "day\u2019s closing prices are in) and place these trades for the next "
                          "open. The Holdings card further down shows what was held on ") +
           trade.day + QStringLiteral(", which was decided the evening before.");
}

QVariantList ResultsView::nextTradeRows() const {
    return guardQmlCall([&] { return nextTradeOf(counter()).rows; }, QVariantList());
}

// ---- trade settings ----

bool ResultsView::atClose() const { return counter().atClose(); }
bool ResultsView::slippage() const { return counter().slippage1bp(); }

QString ResultsView::slippageNote() const {
    const double paid = figure("slippage_paid");
    if (counter().slippage1bp() && paid > 0)
        return QStringLiteral("Cost ") + simpleCurrency(paid) + QStringLiteral(" over this backtest");
    return QStringLiteral("Off: trades fill at the exact price");
}

void ResultsView::setAtClose(bool atClose) {
    guardQmlCall([&] {
        // Only the setting being changed is passed; std::nullopt stands in the place of the other
        // one, here and in setSlippage.
        counter().setTradeSettings(atClose, std::nullopt);
        runNow();
    });
}

void ResultsView::setSlippage(bool on) {
    guardQmlCall([&] {
        counter().setTradeSettings(std::nullopt, on);
        runNow();
    });
}

// ---- value chart ----

QString ResultsView::startWith() const {
    bool ok = false;
    const double cash = counter().initialCash().toDouble(&ok);
    return QStringLiteral("Start with ") + simpleCurrency(ok ? cash : 0);
}

QString ResultsView::strategyName() const {
    const json::Value name = tree().tree().get("name");
    const QString text = name.isNull() ? QString() : qs(json::textOf(name));
    return text.isEmpty() ? QStringLiteral("Strategy") : text;
}

void ResultsView::askStart() {
    guardQmlCall([&] {
        promptMobile(
            QStringLiteral("Start with"), QStringLiteral("Initial investment ($)"),
            [self = QPointer<ResultsView>(this)](const std::optional<QString>& typed) {
                // A card gone meanwhile starts no run.
                if (self) self->changeStart(typed.value_or(QString()));
            },
            counter().initialCash());
    });
}

void ResultsView::pickColour(const QString& ticker) {
    guardQmlCall([&] {
        NavigationService::instance().push(QStringLiteral("editors/TickerColorSheet.qml"),
                                           {{QStringLiteral("ticker"), ticker}});
    });
}

// Returns whether the typed amount was accepted; a refused one leaves the Counter untouched.
bool ResultsView::changeStart(const QString& typed) {
    return guardQmlCall([&] {
        static const QRegularExpression noise(QStringLiteral("[,\\$\\s]"));
        QString text = typed;
        text.remove(noise);
        bool ok = false;
        const double amount = text.toDouble(&ok);
        if (!ok || !std::isfinite(amount) || amount <= 0) return false;
        // Kept as a text of whole dollars: 2500.5 is stored as "2501".
        counter().set_initial_cash(QString::number(std::llround(amount)));
        runNow();
        return true;
    }, false);
}

int ResultsView::resultCount() const { return counter().resultCount(); }

} // namespace kestrow
