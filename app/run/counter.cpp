/*
 * Carries a back-test from the run request to the chart series and keeps the settings and symbol
 * colours that go with it. A run passes from _incrementCounter through validate_and_backtest, the
 * key lookup and startRun to the runner, and comes back on the event loop in takeOutcome; once
 * loading is set, each early stop, failure or success switches it off again. A new result replaces
 * the old one as a whole, and its dates are read first because the series take their days from
 * them. Settings and colour overrides are kept in Preferences, whose callbacks may find no store.
 */
#include "counter.h"

#include "state/providers.h"
#include "run/alpaca_credentials.h"
#include "startup/analytics.h"
#include "backtest.h"
#include "platform/console.h"
#include "reports/crash_reports.h"
#include "reports/error_boundary.h"
#include "navigation/navigation_service.h"
#include "run/offset_providor.h"
#include "tables/output.h"
#include "theme/palette.h"
#include "platform/preferences.h"
#include "store/tree_provider.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>

#include "platform/scheduler.h"

#include <string>

namespace kestrow {

namespace {
const StateObjectRegistration registered = StateObjectRegistration::of<Counter>();
} // namespace

namespace {

const QString kTradeAtClose = QStringLiteral("trade_at_close");
const QString kSlippage1bp = QStringLiteral("slippage_1bp");
const QString kColorsOverride = QStringLiteral("colors_override");
// The developer export of the cached sample results, relative to the support folder.
const char* const kMiniChartExport = "lib/mini_chart.json";

QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string ss(const QString& text) { return text.toStdString(); }

Providers& providers() { return Providers::app(); }

// Null or any other non-number counts as 0, so a gap in a series keeps its place instead of
// shifting the days after it.
double numberOr0(const json::Value& value) {
    return value.isNumber() ? value.asDouble() : 0.0;
}

// Midnight local time of an ISO day. Text that is not a date gives an invalid QDateTime.
QDateTime localDay(const std::string& text) {
    return QDateTime(QDate::fromString(qs(text), Qt::ISODate), QTime(0, 0));
}

// The fixed locale keeps the digits plain whatever the system language is, since this text also
// goes into the request.
QString dayText(const QDateTime& time) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(time.date(), "yyyy-MM-dd");
}

} // namespace

Counter::Counter(QObject* parent)
    : QObject(parent),
      runner_(workerRunner()),
      start_(QDate(2015, 1, 1), QTime(0, 0)),
      end_(Scheduler::instance().now().toLocalTime()) {
    loadPreferences();
}

// QML gets the object that the providers hold, not a second one, so both sides see the same run
// state.
Counter* Counter::create(QQmlEngine*, QJSEngine* js) {
    return static_cast<Counter*>(
        stateObjectForQml(js, [] { return &providers().read<Counter>(); }));
}

void Counter::loadPreferences() {
    // The callback may come after this object is gone, hence the guarded pointer. Both trade
    // settings default to true when nothing is stored.
    Preferences::getInstance([self = QPointer<Counter>(this)](Preferences* prefs) {
        if (!self || !prefs) return;
        self->atClose_ = prefs->getBool(kTradeAtClose).value_or(true);
        self->slippage1bp_ = prefs->getBool(kSlippage1bp).value_or(true);
        const QString stored = prefs->getString(kColorsOverride).value_or(QStringLiteral("{}"));
        try {
            const json::Value overrides = json::parse(ss(stored));
            for (const auto& [key, value] : overrides.asObject()) {
                // Each entry has its own handler, so one bad colour is logged and skipped while
                // the others still load. The outer handler covers text that cannot be parsed at
                // all.
                try {
                    bool ok = false;
                    const qint64 argb = qs(json::textOf(value)).toLongLong(&ok);
                    // Colours are stored as unsigned 32-bit ARGB in decimal: opaque black,
                    // 0xFF000000, is "4278190080". That is above the range of a signed int, so the
                    // text is read as 64 bits and checked before the cast.
                    if (!ok || argb < 0 || argb > 0xFFFFFFFFLL)
                        throw FormatError("Invalid colour: " + json::textOf(value));
                    self->colourOverrides_.insert(qs(key),
                                                  QColor::fromRgba(static_cast<QRgb>(argb)));
                } catch (const Error& error) {
                    consoleLine(QStringLiteral("error ") + qs(error.what()));
                }
            }
        } catch (const Error& error) {
            consoleLine(QStringLiteral("error ") + qs(error.what()));
        }
    });
}

// ---- the run ----

void Counter::_incrementCounter() {
    emit changed();
    set_isLoading(true);
    // Loading is already on when the delay starts, so the event loop can show it before validation
    // begins.
    Scheduler::instance().singleShot(200, this, [this] { validate_and_backtest(); });
    send_ga_event(QStringLiteral("_incrementCounter"));
}

void Counter::set_isLoading(bool loading) {
    guardQmlCall([&] {
        loading_ = loading;
        emit changed();
        // The end of loading also clears the tree's mark that it needs a back-test, after a failed
        // run as well. existing() is used so that this step acts on a TreeProvider only if there
        // is one.
        if (!loading) {
            if (auto* tree = providers().existing<TreeProvider>())
                tree->set_needs_backtest(false, false);
        }
    });
}

void Counter::validate_and_backtest() {
    consoleLine(QStringLiteral("from %1 to %2, cash is %3")
                    .arg(dayText(start_), dayText(end_), initialCash_));
    set_isLoading(true);
    // The last run's failure is dropped before the checks. An empty strategy therefore ends with
    // no error and RunFailure::none, just a notice.
    lastError_.reset();
    lastFailure_ = RunFailure::none;
    emit changed();
    const json::Object tree = providers().read<TreeProvider>().tree();
    const json::Value* children = tree.find("children");
    if (!children || !children->isArray() || children->asArray().empty()) {
        set_isLoading(false);
        showSnackBar(QStringLiteral("Empty Strategy"));
        return;
    }
    // The pair arrives through a callback, as the key store may first have writes to finish, and
    // this object can be destroyed in the meantime.
    alpacaKeys([self = QPointer<Counter>(this)](const KeyPair& keys) {
        if (self) self->startRun(keys);
    });
}

void Counter::startRun(const KeyPair& keys) {
    // An incomplete pair here means that neither the own nor the guest pair is usable. The failure
    // is lasting because another try with the same settings would end the same way.
    if (!keys.complete()) {
        lastError_ = QStringLiteral("No Alpaca key");
        lastFailure_ = RunFailure::lasting;
        set_isLoading(false);
        showSnackBar(
            QStringLiteral("No Alpaca key: add your own Alpaca API key and secret in Settings"));
        return;
    }
    // The notice is shown once in the life of this object, not on every guest run.
    if (AlpacaCredentials::isShared(keys.keyId) && !guestNoticeShown_) {
        guestNoticeShown_ = true;
        showSnackBar(QStringLiteral(
            "Using the shared guest key (limited). Add your own Alpaca key in Settings."));
    }
    try {
        json::Object params;
        params.set("from", ss(dayText(start_)));
        params.set("to", ss(dayText(end_)));
        params.set("initial_cash", ss(initialCash_));
        params.set("trade_at", atClose_ ? "close" : "open");
        params.set("slippage_bps", slippage1bp_ ? 1 : 0);
        params.set("apikey", ss(keys.keyId));
        params.set("apisecret", ss(keys.secret));
        json::Object request;
        request.set("params", params);
        // A copy, so that edits made while the run goes on do not reach it.
        request.set("data", json::deep_copy(providers().read<TreeProvider>().tree()));

        // The symbols come from the copied tree, so the count and the notice match what is really
        // sent.
        const std::vector<std::string> symbols = strategySymbols(request.get("data").asObject());
        symbolsLoading_ = static_cast<int>(symbols.size());
        emit changed();
        // The list of symbols is announced only while no results sheet is open.
        if (openResultsSheets_ < 1) {
            QStringList names;
            for (const std::string& symbol : symbols)
                names.append(qs(symbol));
            showSnackBar(QStringLiteral("loading data for symbols ") + names.join(' '));
        }
        // Capturing plain `this` works because it is also passed as the context: the worker runner
        // drops the answer if the context has been destroyed. A runner put in its place has to
        // keep that rule.
        runner_(request, this, [this](const BacktestOutcome& outcome) { takeOutcome(outcome); });
    } catch (...) {
        // A failure while the request is built or the run is started takes the same path as one
        // from the run itself, so loading still ends.
        reportRunError(std::current_exception());
        endRun();
    }
}

void Counter::takeOutcome(const BacktestOutcome& outcome) {
    try {
        // take() raises the run's error before anything is cleared, so a failed run leaves the
        // previous result in place.
        const json::Object result = outcome.take();
        clear_everything();
        onDataLoaded(result);
        // After a success the same unexpected error may pop up again.
        poppedUpError_.reset();
        // Moves the offset to the last day: 250 dates give 249. With no dates the offset stays as
        // it was.
        if (!dates_.isEmpty())
            providers().read<OffsetProvidor>().setoffset(static_cast<int>(dates_.size()) - 1);
    } catch (...) {
        // This also catches errors raised while the result is being taken in, when the old result
        // has already been cleared.
        reportRunError(std::current_exception());
    }
    endRun();
}

// Sets lastError_ and lastFailure_, then picks how loudly to tell the user. A service failure is
// neither recorded nor announced, a strategy failure is recorded without a popup and shown in the
// snack bar, and anything else is recorded and may pop up.
void Counter::reportRunError(std::exception_ptr error) {
    const QString text = runErrorText(error);
    consoleLine(QStringLiteral("backtest error ") + text);
    const RunErrorKind kind = runErrorKind(error);
    lastFailure_ = kind.failure;
    if (kind.serviceFailure) {
        // Offline or refused by the service: the header says so; nothing is wrong with the app.
        lastError_ = runErrorMessage(error);
        return;
    }
    if (kind.strategyFailure) {
        lastError_ = text;
        CrashReports::record(kBacktestErrorKind, text, {}, false);
        showSnackBar(QStringLiteral("Error: ") + text);
        return;
    }
    lastError_ = kSomethingWentWrong;
    // Only the last unexpected text is remembered. The same error twice in a row asks for one
    // popup, while A, B, A asks for three; every one of them is still handed to record.
    const bool popup = poppedUpError_ != text;
    poppedUpError_ = text;
    CrashReports::record(kBacktestErrorKind, text, {}, popup);
}

void Counter::endRun() {
    symbolsLoading_ = 0;
    set_isLoading(false);
    emit changed();
}

// ---- taking a result in ----

void Counter::onDataLoaded(const json::Object& result) {
    ++resultCount_;
    // The dates must be set before the other two steps, which look up the day of each point by its
    // index.
    set_date_time_y_axis(result.get("date_time_y_axis"));
    set_chart_data(result.get("stack_plot_data"));
    set_other_data(result);
    emit changed();
}

// A day that cannot be read still gets an entry, an invalid one, so the positions keep matching
// the values.
void Counter::set_date_time_y_axis(const json::Value& days) {
    dates_.clear();
    if (!days.isArray()) return;
    for (const json::Value& day : days.asArray())
        dates_.append(localDay(json::textOf(day)));
}

// Adds one series per holding. It only inserts, so series of an earlier result are gone only
// because clear_everything ran before.
void Counter::set_chart_data(const json::Value& stackPlotData) {
    if (!stackPlotData.isObject()) return;
    for (const auto& [key, values] : stackPlotData.asObject()) {
        if (key == "total_value" || !values.isArray()) continue;
        double sum = 0;
        for (const json::Value& v : values.asArray())
            sum += numberOr0(v);
        // Values of 0, 0, 0 are dropped, while 0, null, 120 gives three points: 0, 0 and 120. The
        // negated test also drops a sum that is NaN.
        if (!(sum > 0)) continue; // a holding never bought, cash never held
        QList<ChartData> series;
        const json::Array& list = values.asArray();
        for (std::size_t i = 0; i < list.size(); ++i)
            series.append({static_cast<int>(i), numberOr0(list[i]),
                           i < static_cast<std::size_t>(dates_.size()) ? dates_[i] : QDateTime()});
        tickerSeries_.insert(qs(key), series);
    }
}

void Counter::set_other_data(const json::Object& result) {
    if (const json::Value* map = result.find("show_analysis_map"); map && map->isObject())
        showAnalysisMap_ = map->asObject();
    const json::Value stack = result.get("stack_plot_data");
    // The position in this list chooses the symbol's colour. Holdings that set_chart_data left out
    // are listed too, so a dropped series does not shift the colours of those after it.
    symbolOrder_.clear();
    if (stack.isObject())
        for (const auto& [key, values] : stack.asObject())
            if (qs(key).toLower() != QLatin1String("total_value"))
                symbolOrder_.append(qs(key).toLower());

    const json::Value* other = result.find("other_data");
    // Without this map the method stops here: the benchmark and total series stay empty, as
    // clear_everything left them, and no sample result is saved.
    if (!other || !other->isObject()) {
        consoleLine(QStringLiteral("other_feeds missing"));
        return;
    }
    otherData_ = other->asObject();
    auto dayDate = [this](int i) { return i < dates_.size() ? dates_[i] : QDateTime(); };

    spySeries_.clear();
    const json::Value feeds = result.get("other_feeds");
    const json::Value spy = feeds.isObject() ? feeds.asObject().get("benchmarkSPY") : json::Value();
    if (spy.isArray()) {
        // The line is scaled by the first usable price; a day without one (null, or a price of
        // 0 that cannot be scaled by) takes the day before, and days before the first usable
        // price start at the initial cash.
        const json::Array& prices = spy.asArray();
        std::optional<double> first;
        for (const json::Value& p : prices)
            if (p.isNumber() && p.asDouble() > 0) {
                first = p.asDouble();
                break;
            }
        if (first) {
            // With a cash of 10000 and prices null, 200, 0, 210 the scale is 50 and the line reads
            // 10000, 10000, 10000, 10500. If no price is usable, the series stays empty.
            const double scale = initialCash_.toDouble() / *first;
            double last = *first;
            for (std::size_t j = 0; j < prices.size(); ++j) {
                if (prices[j].isNumber() && prices[j].asDouble() > 0) last = prices[j].asDouble();
                spySeries_.append({static_cast<int>(j), scale * last, dayDate(static_cast<int>(j))});
            }
        }
    }

    totalValueSeries_.clear();
    if (stack.isObject()) {
        std::vector<double> totals;
        for (const auto& [key, values] : stack.asObject()) {
            // The supplied total is left out, or every day would count twice.
            if (key == "total_value" || !values.isArray()) continue;
            const json::Array& list = values.asArray();
            // Lists may differ in length, and a shorter one adds nothing past its end: 100, 110
            // and 900, 890, 880 give 1000, 1000, 880.
            if (totals.size() < list.size()) totals.resize(list.size(), 0.0);
            for (std::size_t i = 0; i < list.size(); ++i)
                totals[i] += numberOr0(list[i]);
        }
        for (std::size_t i = 0; i < totals.size(); ++i)
            totalValueSeries_.append({static_cast<int>(i), totals[i], dayDate(static_cast<int>(i))});
    }
    // Must come last, since it stores the totals and the other data set above.
    save_mini_chart();
}

// Empties what belongs to one result; settings, colour overrides and error state stay. It emits
// nothing itself: onDataLoaded announces the change once the new data is in.
void Counter::clear_everything() {
    dates_.clear();
    tickerSeries_.clear();
    spySeries_.clear();
    totalValueSeries_.clear();
    otherData_ = json::Object();
    showAnalysisMap_ = json::Object();
    symbolOrder_.clear();
}

void Counter::save_mini_chart() {
    const QString path = providers().read<TreeProvider>().path();
    if (path.isEmpty() || path.endsWith('/') || path.endsWith('\\')) return; // no file open
    json::Array plot;
    for (const ChartData& point : totalValueSeries_)
        plot.push_back(point.value);
    MiniChart& table = miniChart();
    // The table gets its own copy of the data, and the export is written only when add() returns
    // true.
    if (!table.add(ss(path), json::deep_copy(otherData_).asObject(), plot)) return;
    try {
        writeMiniChartExport(table, kMiniChartExport);
    } catch (const Error& error) {
        // A failed export is only logged, so it does not turn a finished run into a failed one.
        consoleLine(QStringLiteral("could not export the sample results: ") + qs(error.what()));
    }
}

// ---- settings ----

void Counter::set_initial_cash(const QString& cash) {
    // Slots connected to changed() run inside this call, so the guard covers their exceptions as
    // well.
    guardQmlCall([&] {
        initialCash_ = cash;
        emit changed();
    });
}

void Counter::setTradeSettings(std::optional<bool> atClose, std::optional<bool> slippage1bp) {
    // An argument left empty keeps the current value, so a caller can change one setting alone.
    // Both are then written to the preferences.
    atClose_ = atClose.value_or(atClose_);
    slippage1bp_ = slippage1bp.value_or(slippage1bp_);
    emit changed();
    // The values are captured instead of `this`, so the write does not depend on this object still
    // existing.
    Preferences::getInstance([atClose = atClose_, slippage = slippage1bp_](Preferences* prefs) {
        if (!prefs) return;
        prefs->set(kTradeAtClose, atClose);
        prefs->set(kSlippage1bp, slippage);
    });
}

QColor Counter::color_for_symbol(const QString& ticker) const {
    return guardQmlCall(
        [&] {
            // Overrides and symbolOrder_ both hold lower-case names, so the lookup ignores the
            // case of the ticker.
            const QString key = ticker.toLower();
            if (const auto found = colourOverrides_.constFind(key);
                found != colourOverrides_.constEnd())
                return found.value();
            const qsizetype position = symbolOrder_.indexOf(key);
            // Positions wrap around the palette: with 10 colours, position 12 takes index 2. A
            // symbol the result does not list takes the last colour. The palette must not be
            // empty.
            const std::size_t index =
                position < 0 ? colors.size() - 1 : position % colors.size();
            return QColor::fromRgba(colors[index]);
        },
        QColor());
}

void Counter::set_color_for_symbol(const QString& ticker, const QColor& colour) {
    colourOverrides_.insert(ticker.toLower(), colour);
    writeColourOverrides();
}

void Counter::reset_colors() {
    // With no overrides left, the stored text becomes "{}", the same text loading falls back to
    // when nothing is stored.
    colourOverrides_.clear();
    writeColourOverrides();
}

void Counter::writeColourOverrides() const {
    QJsonObject object;
    // Written as decimal text of the ARGB value, the form loadPreferences reads back. The whole
    // map is stored each time, so removed entries disappear from the preference too.
    for (auto it = colourOverrides_.constBegin(); it != colourOverrides_.constEnd(); ++it)
        object.insert(it.key(), QString::number(it.value().rgba()));
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    Preferences::getInstance([text](Preferences* prefs) {
        if (prefs) prefs->setString(kColorsOverride, text);
    });
}

// One point per holding for a day, with a day out of range pulled to the nearest end: in a series
// of 5 points, day 9 reads index 4 and day -1 reads index 0.
QMap<QString, ChartData> Counter::get_chart_data_on_index(int day) const {
    QMap<QString, ChartData> points;
    for (auto it = tickerSeries_.constBegin(); it != tickerSeries_.constEnd(); ++it) {
        const QList<ChartData>& series = it.value();
        // An empty series would give the clamp an upper bound of -1, below its lower bound, which
        // std::clamp does not allow.
        if (series.isEmpty()) continue;
        points.insert(it.key(), series[std::clamp<qsizetype>(day, 0, series.size() - 1)]);
    }
    return points;
}

} // namespace kestrow
