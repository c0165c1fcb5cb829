#include "run_fixture.h"

#include "console_capture.h"
#include "fake_market_data.h"
#include "tables/output.h"
#include "run/offset_providor.h"

#include <QJsonValue>
#include <QScopeGuard>
#include <QSignalSpy>

#include <cmath>
#include <memory>
#include <optional>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Gives an empty object when the file cannot be opened, so a missing fixture shows up as failed
// comparisons in the calling test. The folder comes from a compile-time path, which makes the
// lookup independent of the working directory.
json::Object fixture(const char* name) {
    QFile file(QStringLiteral(KESTROW_SOURCE_DIR "/tests/fixtures/run/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return json::parse(file.readAll().toStdString()).asObject();
}

// Reduces a series to its numbers, so QCOMPARE can check it against a plain list and print it
// without knowing ChartData.
QList<double> values(const QList<ChartData>& series) {
    QList<double> out;
    for (const ChartData& point : series)
        out.append(point.value);
    return out;
}

// Starts a run as the auto-run does and lets it reach the runner.
void startRun(RunFixture& f, std::size_t expectedCalls) {
    // expectedCalls is the total since the fixture was made, not the number of new calls: a test's
    // second run passes 2. With 0 there is no call to wait for, so the end of loading marks the
    // point where the run was turned away.
    f.counter->_incrementCounter();
    f.advance(200);
    QVERIFY(f.waitForCalls(expectedCalls));
    if (expectedCalls == 0) QVERIFY(QTest::qWaitFor([&f] { return !f.counter->loading(); }, 2000));
}

// A Counter as the next start makes it, once it has read the stored preferences.
std::unique_ptr<Counter> restartedCounter() {
    Preferences::forgetInstance();
    auto counter = std::make_unique<Counter>(nullptr);
    // Asked after the new Counter's own read, so answered after it too.
    bool read = false;
    Preferences::getInstance([&read](Preferences*) { read = true; });
    if (!QTest::qWaitFor([&read] { return read; }, 5000)) qFatal("the preferences were not read");
    return counter;
}

} // namespace

class TestCounter : public QObject {
    Q_OBJECT
private slots:
    // The mini chart cache is shared by the whole process. Emptying it before each test and data
    // row means an entry found later was put there by that test's own run.
    void init() { miniChart() = MiniChart(); }

    void failuresKeepTheOldResults_data() {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("snackBar");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<bool>("popup");
        const QString history =
            QStringLiteral("not enough price history in this date range for the strategy's indicators");
        QTest::newRow("BacktestException")
            << std::make_exception_ptr(BacktestException(history.toStdString())) << history
            << QStringLiteral("Error: ") + history << true << false;
        // The service's refusal is said in the header, in its own words, and is no error report.
        QTest::newRow("HttpError")
            << std::make_exception_ptr(HttpError("could not load SPY from Alpaca (403): forbidden", 403))
            << "could not load SPY from Alpaca (403): forbidden" << QString() << false << false;
        QTest::newRow("FormatError") << std::make_exception_ptr(FormatError("Invalid double"))
                                     << "Something went wrong" << QString() << true << true;
    }
    void failuresKeepTheOldResults() {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, header);
        QFETCH(QString, snackBar);
        QFETCH(bool, reported);
        QFETCH(bool, popup);
        RunFixture f;
        startRun(f, 1);
        f.runner.succeed(smallResult());
        QCOMPARE(f.counter->resultCount(), 1);
        const QList<double> before = values(f.counter->totalValueSeries());

        f.navigation.snackBars.clear();
        startRun(f, 2);
        QVERIFY(f.counter->loading());
        f.runner.answer({json::Object(), error}, 1);
        QTest::qWait(20); // the popup is put up from a zero-delay timer

        QCOMPARE(f.counter->lastErrorText(), header);
        QCOMPARE(f.counter->resultCount(), 1);
        QCOMPARE(values(f.counter->totalValueSeries()), before);
        QVERIFY(!f.counter->loading());
        QCOMPARE(f.counter->symbolsLoading(), 0);
        QVERIFY(!f.tree->needsBacktest());
        QVERIFY(!f.tree->runNow());
        const QString errorSnack = snackBar.isEmpty() ? QString() : snackBar + " (3 s)";
        QCOMPARE(f.navigation.snackBars.filter("Error: ").value(0), errorSnack);
        QCOMPARE(CrashReports::reports().size(), reported ? 1 : 0);
        if (reported) QCOMPARE(CrashReports::reports().first().kind, QStringLiteral("Backtest error"));
        QCOMPARE(f.navigation.popups.size(), popup ? 1 : 0);
    }

    // The same unexpected failure again (Retry, or an edit that fails the same way) is recorded
    // but raises no second popup; another one, or the same after a success, does.
    void anUnexpectedErrorPopsUpOnceUntilItChanges() {
        RunFixture f;
        const auto failWith = [&f](const std::string& text, std::size_t call) {
            startRun(f, call + 1);
            f.runner.fail(FormatError(text), call);
            QTest::qWait(20); // the popup is put up from a zero-delay timer
            if (f.navigation.closePopup) std::exchange(f.navigation.closePopup, {})();
        };
        failWith("Invalid double", 0);
        QCOMPARE(f.navigation.popups.size(), 1);
        f.clock.advance(11'000); // past the error reports' own repeat window
        failWith("Invalid double", 1);
        QCOMPARE(CrashReports::reports().size(), 2);
        QCOMPARE(f.navigation.popups.size(), 1);
        failWith("Invalid date", 2);
        QCOMPARE(f.navigation.popups.size(), 2);
        startRun(f, 4);
        f.runner.succeed(smallResult(), 3);
        f.clock.advance(11'000);
        failWith("Invalid date", 4);
        QCOMPARE(f.navigation.popups.size(), 3);
    }

    void theRequestCarriesTheSettingsAndACopyOfTheTree() {
        RunFixture f;
        f.counter->setTradeSettings(false, false);
        startRun(f, 1);
        json::Object params = f.runner.calls[0].request.get("params").asObject();
        QCOMPARE(params.get("trade_at"), json::Value("open"));
        QCOMPARE(params.get("slippage_bps"), json::Value(0));
        QCOMPARE(params.get("initial_cash"), json::Value("10000"));
        QCOMPARE(params.get("from"), json::Value("2015-01-01"));
        QCOMPARE(params.get("apikey"), json::Value(kOwnKeyId.toStdString()));
        f.runner.succeed(smallResult());

        // nullopt leaves a setting as it is. The second call must therefore keep the close price
        // chosen by the first, and the request ends up with both changes.
        f.counter->setTradeSettings(true, std::nullopt);
        f.counter->setTradeSettings(std::nullopt, true);
        startRun(f, 2);
        params = f.runner.calls[1].request.get("params").asObject();
        QCOMPARE(params.get("trade_at"), json::Value("close"));
        QVERIFY(params.get("slippage_bps").isInt()); // a whole number, not 1.0
        QCOMPARE(params.get("slippage_bps"), json::Value(1));
        QCOMPARE(f.prefs.stored().value("trade_at_close"), QJsonValue(true));
        QCOMPARE(f.prefs.stored().value("slippage_1bp"), QJsonValue(true));

        // Edits made while the run goes on do not reach its request.
        const json::Object sent = f.runner.calls[1].request.get("data").asObject();
        // Equal content but a different object: same() tests identity. The edit below sits two
        // levels down, so a copy of the top level alone would let QQQ through into the request.
        QVERIFY(json::Value(sent) == json::Value(f.tree->tree()));
        QVERIFY(!sent.same(f.tree->tree()));
        f.firstAsset().set("ticker", "QQQ");
        QCOMPARE(sent.get("children").asArray()[0].asObject().get("children").asArray()[0]
                     .asObject().get("ticker"),
                 json::Value("SPY"));
    }

    void seriesFromAResult() {
        RunFixture f;
        f.counter->set_initial_cash("20000");
        startRun(f, 1);
        json::Object result = fixture("series_result.json");
        // The figures hold texts with "$", as a run's final holdings do.
        result.get("other_data").asObject().set(
            "final_holdings", json::parse(R"({"symbol":["QQQ"],"market_value":["$2600.0"]})"));
        f.runner.succeed(result);
        const Counter& c = *f.counter;
        QCOMPARE(c.dates().size(), 4);
        QCOMPARE(c.dates()[1], QDateTime(QDate(2024, 3, 4), QTime(0, 0)));
        // XLE was never held: no series, no point on any day.
        QCOMPARE(c.tickerSeries().keys(), QStringList({"QQQ", "SPY", "cash"}));
        QCOMPARE(c.get_chart_data_on_index(99).keys(), QStringList({"QQQ", "SPY", "cash"}));
        QCOMPARE(c.get_chart_data_on_index(99)["QQQ"].value, 2600.0);
        QCOMPARE(c.symbolOrder(), QStringList({"cash", "qqq", "xle", "spy"}));
        // SPY scaled to the initial cash; the null day takes the day before.
        QCOMPARE(values(c.spySeries()), QList<double>({20000.0, 20000.0, 20400.0, 19600.0}));
        QCOMPARE(values(c.totalValueSeries()), QList<double>({10000.0, 10000.0, 10100.0, 10200.0}));
        QCOMPARE(c.color_for_symbol("SPY"), QColor::fromRgba(0xFF3B82F6));
        QCOMPARE(c.color_for_symbol("TLT"), QColor::fromRgba(0xFF0D9488));
        QCOMPARE(f.navigation.providers().read<OffsetProvidor>().offset(), 3);
        // The open strategy's figures join the cached results, and the export holds them: a
        // document that can replace the built-in table as it is, so "$" stays as it is.
        QVERIFY(miniChart().contains("Test.json"));
        QFile exported(QStringLiteral("lib/mini_chart.json"));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const std::string text = exported.readAll().toStdString();
        QVERIFY(text.find(R"("$2600.0")") != std::string::npos);
        QVERIFY(text.find("\\$") == std::string::npos);
        const auto row = loadMiniChart(text).lookup("Test.json");
        QVERIFY(row.has_value());
        QCOMPARE(row->row.get("strat_file"), json::Value("Test.json"));
        QCOMPARE(json::encode(row->otherData), json::encode(result.get("other_data")));
        QCOMPARE(json::encode(row->totalValuePlot), std::string("[10000.0,10000.0,10100.0,10200.0]"));
    }

    void aFirstSpyPriceOfNullOrZeroScalesByTheFirstUsableOne() {
        RunFixture f;
        json::Object result = fixture("series_result.json");
        // Setting the feed through the nested object changes result itself, because JSON objects
        // are shared handles; the same result is altered again for the second run.
        result.get("other_feeds").asObject().set("benchmarkSPY",
                                                 json::parse("[null, 0, 500.0, 510.0]"));
        startRun(f, 1);
        f.runner.succeed(result);
        // The base is 500, the first price that is neither null nor zero. The days before it stay
        // at 10000, and 510 gives 10000 × 510 / 500 = 10200.
        QCOMPARE(values(f.counter->spySeries()), QList<double>({10000.0, 10000.0, 10000.0, 10200.0}));
        // No price here can serve as a base, so the series stays empty instead of dividing by
        // zero.
        result.get("other_feeds").asObject().set("benchmarkSPY", json::parse("[0, null]"));
        startRun(f, 2);
        f.runner.succeed(result);
        QVERIFY(f.counter->spySeries().isEmpty());
    }

    void theKeysNeverReachConsoleErrorOrReport() {
        RunFixture f;
        ConsoleCapture console;
        startRun(f, 1);
        f.runner.fail(StateError("could not load SPY: key " + kOwnKeyId.toStdString() + " secret " +
                                 kOwnSecret.toStdString()));
        const QString printed = console.text();
        QVERIFY(printed.contains("backtest error StateError: could not load SPY"));
        const QString report = CrashReports::reports().value(0).toText();
        QVERIFY(report.contains("could not load SPY"));
        // A service's failure is shown in the header in its own words.
        startRun(f, 2);
        f.runner.fail(HttpError("could not load SPY: key " + kOwnKeyId.toStdString() + " secret " +
                                kOwnSecret.toStdString(), 403));
        const QString header = f.counter->lastErrorText();
        QVERIFY2(header.startsWith("could not load SPY: key "), qPrintable(header));
        for (const QString& text : {printed, report, header}) {
            QVERIFY2(!text.contains(kOwnKeyId), qPrintable(text));
            QVERIFY2(!text.contains(kOwnSecret), qPrintable(text));
        }
    }

    // Runs on the guest pair say so with the first of them only, for the rest of the run.
    void theGuestKeyNoticeShowsOnce() {
        qputenv("KESTROW_ALPACA_GUEST_KEY_ID", "GUESTKEYID1");
        qputenv("KESTROW_ALPACA_GUEST_SECRET", "GUESTSECRET1");
        const auto unset = qScopeGuard([] {
            qunsetenv("KESTROW_ALPACA_GUEST_KEY_ID");
            qunsetenv("KESTROW_ALPACA_GUEST_SECRET");
        });
        RunFixture f;
        storeKeyPair(QString(), QString());
        const QString notice = QStringLiteral(
            "Using the shared guest key (limited). Add your own Alpaca key in Settings. (3 s)");
        startRun(f, 1);
        QCOMPARE(f.runner.calls[0].request.get("params").asObject().get("apikey"),
                 json::Value("GUESTKEYID1"));
        QCOMPARE(f.navigation.snackBars.count(notice), 1);
        f.runner.succeed(smallResult());
        f.navigation.snackBars.clear();
        f.tree->setTree(strategyWith("GLD"));
        startRun(f, 2);
        QCOMPARE(f.runner.calls[1].request.get("params").asObject().get("apikey"),
                 json::Value("GUESTKEYID1"));
        QCOMPARE(f.navigation.snackBars, QStringList({"loading data for symbols GLD QQQ SPY (3 s)"}));
    }

    // The trade settings come back from the preferences at start; a value that is not a
    // boolean counts as missing, which means on.
    void tradeSettingsAreReadAtStart_data() {
        QTest::addColumn<QJsonValue>("atClose");
        QTest::addColumn<QJsonValue>("slippage");
        QTest::addColumn<bool>("readAtClose");
        QTest::addColumn<bool>("readSlippage");
        QTest::newRow("stored off") << QJsonValue(false) << QJsonValue(false) << false << false;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined)
                                 << QJsonValue(QJsonValue::Undefined) << true << true;
        QTest::newRow("not booleans") << QJsonValue("false") << QJsonValue(0) << true << true;
    }
    void tradeSettingsAreReadAtStart() {
        QFETCH(QJsonValue, atClose);
        QFETCH(QJsonValue, slippage);
        QFETCH(bool, readAtClose);
        QFETCH(bool, readSlippage);
        RunFixture f;
        bool written = false;
        Preferences::getInstance([&](Preferences* prefs) {
            if (!atClose.isUndefined()) prefs->set("trade_at_close", atClose);
            if (!slippage.isUndefined()) prefs->set("slippage_1bp", slippage);
            prefs->set("written", true, [&written](bool) { written = true; });
        });
        QTRY_VERIFY(written);
        const auto counter = restartedCounter();
        QCOMPARE(counter->atClose(), readAtClose);
        QCOMPARE(counter->slippage1bp(), readSlippage);
    }

    // A chosen colour is kept under the lower-cased ticker and read back at the next start;
    // resetting stores "{}", so the next start draws the palette's colour again.
    void chosenColoursSurviveARestartUntilReset() {
        RunFixture f;
        const auto colourAfterARestart = [](const QString& ticker) {
            return restartedCounter()->color_for_symbol(ticker);
        };
        f.counter->set_color_for_symbol("Spy", QColor::fromRgba(0xFF112233));
        QTRY_COMPARE(f.prefs.stored().value("colors_override").toString(),
                     QStringLiteral(R"({"spy":"4279312947"})"));
        QCOMPARE(colourAfterARestart("SPY"), QColor::fromRgba(0xFF112233));
        f.counter->reset_colors();
        QTRY_COMPARE(f.prefs.stored().value("colors_override").toString(), QStringLiteral("{}"));
        QCOMPARE(colourAfterARestart("SPY"), QColor::fromRgba(0xFF0D9488));
    }

    void noKeyOrNoBlocksStopsBeforeTheRun() {
        RunFixture f(json::parse(R"({"step":"root","name":"Empty","children":[]})").asObject());
        startRun(f, 0);
        QCOMPARE(f.navigation.snackBars, QStringList({"Empty Strategy (3 s)"}));
        f.navigation.snackBars.clear();
        f.tree->setTree(strategyWith("SPY"));
        storeKeyPair(kOwnKeyId, QString()); // half a pair, and no guest pair in the build
        startRun(f, 0);
        QVERIFY(f.runner.calls.empty());
        QCOMPARE(f.counter->lastErrorText(), QStringLiteral("No Alpaca key"));
        QVERIFY(!f.counter->loading());
        QCOMPARE(f.navigation.snackBars,
                 QStringList({"No Alpaca key: add your own Alpaca API key and secret in Settings (3 s)"}));
    }

    // One runner's runs hand their working memory on to the next: runs of other sizes after
    // each other, and one failing in between, give exactly what fresh runs give.
    void runsOfOneRunnerMatchFreshRuns() {
        fakes::FakeMarketData market;
        for (const char* symbol : {"SPY", "QQQ", "TLT"}) {
            json::Array bars;
            const QDate first(2024, 1, 1);
            // TLT starts later, so that its bars need an index that a run after it must not see.
            for (int day = symbol[0] == 'T' ? 10 : 0, i = 0; day < 60; ++day) {
                const QDate date = first.addDays(day);
                if (date.dayOfWeek() > 5) continue;
                const double price = 100 + 10 * std::sin(i++ * (symbol[0] == 'T' ? 0.7 : 0.3));
                bars.push_back(fakes::FakeMarketData::bar(
                    date.toString(Qt::ISODate).toStdString(), price, price + 1, price - 1, price));
            }
            market.addPage(symbol, bars);
        }
        qputenv("KESTROW_MARKET_DATA_URL", QByteArray::fromStdString(market.baseUrl()));
        const auto unset = qScopeGuard([] { qunsetenv("KESTROW_MARKET_DATA_URL"); });
        RunFixture f;
        const MarketDataOptions options;
        const auto request = [&](const char* tree, const char* tradeAt) {
            return json::parse(std::string(R"({"params":{"from":"2024-01-01","to":"2024-02-29",)") +
                               R"("apikey":"k","apisecret":"s","trade_at":")" + tradeAt +
                               R"("},"data":)" + tree + "}")
                .asObject();
        };
        const char* both = R"({"step":"root","name":"B","children":[{"step":"wt-cash-equal",
            "children":[{"step":"asset","ticker":"QQQ"},{"step":"asset","ticker":"TLT"}]}]})";
        const char* one = R"({"step":"root","name":"O","children":[{"step":"asset","ticker":"QQQ"}]})";
        const char* late = R"({"step":"root","name":"L","children":[{"step":"if","children":[
            {"step":"if-child","is-else-condition?":false,"lhs-fn":"moving-average-price",
             "lhs-window-days":"200","lhs-val":"QQQ","comparator":"gt","rhs-fn":"current-price",
             "rhs-val":"QQQ","children":[{"step":"asset","ticker":"TLT"}]},
            {"step":"if-child","is-else-condition?":true,"children":[{"step":"asset","ticker":"QQQ"}]}]}]})";
        const std::vector<json::Object> requests = {request(both, "close"), request(one, "open"),
                                                    request(late, "close"), request(both, "open"),
                                                    request(both, "close")};
        const BacktestRunner runner = workerRunner();
        for (const json::Object& r : requests) {
            std::optional<BacktestOutcome> outcome;
            runBacktestInWorker(r, &f.navigation, [&](const BacktestOutcome& o) { outcome = o; },
                                options);
            QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
            std::optional<BacktestOutcome> pooled;
            runner(r, &f.navigation, [&](const BacktestOutcome& o) { pooled = o; });
            QVERIFY(QTest::qWaitFor([&] { return pooled.has_value(); }, 10000));
            QCOMPARE(bool(pooled->error), bool(outcome->error));
            if (outcome->error)
                QCOMPARE(runErrorText(pooled->error), runErrorText(outcome->error));
            else
                QCOMPARE(json::encode(pooled->result), json::encode(outcome->result));
        }
    }

    // The real worker against the fake market-data service: bars fetched with the key pair,
    // cached, simulated, and taken in on the event loop.
    void oneRunThroughTheFakeMarketDataService() {
        fakes::FakeMarketData market;
        for (const char* symbol : {"SPY", "QQQ"}) {
            json::Array bars;
            const QDate first(2024, 1, 1);
            for (int day = 0, i = 0; day < 30; ++day) {
                const QDate date = first.addDays(day);
                if (date.dayOfWeek() > 5) continue;
                const double price = 100 + i++;
                bars.push_back(fakes::FakeMarketData::bar(
                    date.toString(Qt::ISODate).toStdString(), price, price + 1, price - 1, price));
            }
            market.addPage(symbol, bars);
        }
        // The refusal echoes the key pair it was sent, as some services do. Both symbols are
        // fetched at once, and either refusal may be the one the run reports.
        const std::string refusal = "{\"message\":\"forbidden: key " + kOwnKeyId.toStdString() +
                                    " with secret " + kOwnSecret.toStdString() + "\"}";
        market.addResponse("SPY", {403, refusal});
        market.addResponse("QQQ", {403, refusal});
        qputenv("KESTROW_MARKET_DATA_URL", QByteArray::fromStdString(market.baseUrl()));
        RunFixture f;
        f.counter->setRunner(workerRunner());
        f.counter->setStart(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        f.counter->setEnd(QDateTime(QDate(2024, 1, 30), QTime(0, 0)));
        f.counter->_incrementCounter();
        f.advance(200);
        QVERIFY(QTest::qWaitFor([&] { return !f.counter->loading(); }, 10000));
        QCOMPARE(f.counter->lastErrorText(), QString());
        QCOMPARE(f.counter->resultCount(), 1);
        QCOMPARE(f.counter->dates().size(), 22);
        QVERIFY(f.counter->tickerSeries().contains("SPY"));
        QCOMPARE(market.requestsFor("SPY").at(0).header("Apca-Api-Key-Id"),
                 std::optional<std::string>(kOwnKeyId.toStdString()));
        QVERIFY(QFile::exists(QString::fromStdString(cachePath("QQQ", "2024-01-01", "2024-01-30"))));

        // Another range: nothing cached for it, and the service refuses.
        f.counter->setEnd(QDateTime(QDate(2024, 1, 29), QTime(0, 0)));
        f.navigation.snackBars.clear();
        auto console = std::make_optional<ConsoleCapture>();
        f.counter->_incrementCounter();
        f.advance(200);
        const bool ended = QTest::qWaitFor([&] { return !f.counter->loading(); }, 10000);
        const QString printed = console->text();
        console.reset(); // failures below must reach the log
        QVERIFY(ended);
        qunsetenv("KESTROW_MARKET_DATA_URL");
        // Whichever symbol's refusal came first: SPY's 403, or QQQ's 404 with no page scripted.
        const QString header = f.counter->lastErrorText();
        QVERIFY2(header.startsWith("could not load ") && header.contains(" from Alpaca (40"),
                 qPrintable(header));
        QCOMPARE(f.counter->lastFailure(), RunFailure::lasting);
        QVERIFY(CrashReports::reports().isEmpty());
        QCOMPARE(f.counter->dates().size(), 22);
        // The service's words are shown, the keys it echoed are not.
        QVERIFY2(printed.contains("forbidden: key [redacted] with secret [redacted]"),
                 qPrintable(printed));
        const QStringList shown = QStringList{printed, f.counter->lastErrorText(),
                                              CrashReports::reports().value(0).toText()} +
                                  f.navigation.snackBars;
        for (const QString& text : shown) {
            QVERIFY2(!text.contains(kOwnKeyId), qPrintable(text));
            QVERIFY2(!text.contains(kOwnSecret), qPrintable(text));
        }
    }
};

// No window system is needed; the colours compared above are plain values.
QTEST_GUILESS_MAIN(TestCounter)
#include "tst_counter.moc"
