// The path an edit takes once the auto-run's 500 ms wait is over: the live tree changed in
// place, the problem check, the request built, the run in its background worker with every bar
// in a warm cache file, the result taken in on the event loop and the series set. The auto-run's
// wait and Counter's 200 ms delay pass on a fake clock and are not in the figures.

#include "tables/all_symbols.h"
#include "backtest.h"
#include "platform/channel_registry.h"
#include "market_data.h"
#include "navigation/navigation_service.h"
#include "platform/scheduler.h"
#include "run/alpaca_credentials.h"
#include "run/counter.h"
#include "run/mobile_auto_run.h"
#include "state/providers.h"
#include "store/tree_provider.h"
#include "synthetic.h"
#include "fake_scheduler.h"
#include "shared_data.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <fstream>
#include <memory>

using namespace kestrow;

namespace {

void writeCache(const std::string& symbol, const std::vector<Bar>& bars, const std::string& from,
                const std::string& to) {
    // The dates are part of the cache path, so they must be the ones the Flow gives to Counter, or
    // the run would look for another file. The stream is a temporary: it is flushed and closed at
    // the end of this statement, before a run can read the file. It doesn't create missing
    // folders.
    std::ofstream(cachePath(symbol, from, to)) << json::encode(bench::barPage(bars));
}

QString pricesFolder() {
    return QString::fromStdString(kestrow::testing::sharedPricesDir().string());
}

// Takes only date, open and close (cells 0, 1 and 4) from the CSV, since barPage derives high and
// low itself. The header line is dropped, lines with fewer than five cells are passed over, and a
// file that can't be opened gives an empty list.
std::vector<Bar> realBars(const std::string& symbol) {
    std::vector<Bar> bars;
    std::ifstream in((pricesFolder() + "/").toStdString() + symbol + ".csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const QStringList cells = QString::fromStdString(line).split(',');
        if (cells.size() < 5) continue;
        bars.push_back({cells[0].toStdString(), cells[1].toDouble(), cells[4].toDouble()});
    }
    return bars;
}

// One application with its state objects in a support folder of its own.
struct Flow {
    QTemporaryDir folder;
    FakeScheduler clock;
    // These three point at objects held by Providers::app(); the Flow uses them but doesn't delete
    // them.
    TreeProvider* tree = nullptr;
    Counter* counter = nullptr;
    MobileAutoRun* autoRun = nullptr;
    bool ready = false;
    std::string skip;

    Flow(json::Object strategy, const std::function<void()>& writeBars, const QDate& from,
         const QDate& to) {
        // The working directory moves to the temporary folder before anything is written or
        // registered, so relative paths used from here on land there and go with it.
        QDir::setCurrent(folder.path());
        QDir().mkpath("alpaca_data");
        QDir().mkpath("lib");
        clock.setNow(QDateTime::currentDateTime());
        // The scheduler keeps a pointer to this Flow's clock, so the Flow has to outlive the runs
        // made with it. The benchmarks hold it in a static for that reason too.
        Scheduler::setInstance(&clock);
        // Replies within the call itself, so reading the credentials adds no wait. Any key other
        // than kAlpacaKeyEntry gets the second value.
        ChannelRegistry::instance().setHandler(
            kSecureStorageChannel, [](const QString&, const QJsonValue& args, ChannelReplyFn reply) {
                reply(ChannelReply::success(args["key"].toString() == kAlpacaKeyEntry
                                                ? QStringLiteral("BENCHKEYID")
                                                : QStringLiteral("BENCHSECRET")));
            });
        // The cache files have to be in place before the first run, which is started further down.
        writeBars();
        Providers& providers = Providers::app();
        registerStateObjects(providers);
        autoRun = &providers.read<MobileAutoRun>();
        tree = &providers.read<TreeProvider>();
        counter = &providers.read<Counter>();
        autoRun->attach(tree, counter);
        counter->setStart(QDateTime(from, QTime(0, 0)));
        counter->setEnd(QDateTime(to, QTime(0, 0)));
        // Lets work that is already due, and events queued by the set-up, finish before the tree
        // arrives, so that they don't mix with the first run.
        clock.advance(0);
        QCoreApplication::processEvents();
        tree->setTree(std::move(strategy));
        ready = waitForRun(); // the first run also reads every cache file once into the page cache
        if (!ready) skip = "the first run failed: " + counter->lastErrorText().toStdString();
    }

    // Steps the fake clock past both delays, in the order in which they start, then waits in real
    // time for the worker. If no run was started, loading() is false at once and the answer
    // describes the previous result, so a caller that needs a new one must also compare
    // resultCount().
    bool waitForRun() {
        clock.advance(500);
        clock.advance(200);
        // The worker's result arrives through the event loop, so the loop must keep turning;
        // WaitForMoreEvents sleeps between events instead of spinning.
        while (counter->loading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return counter->lastErrorText().isEmpty() && !counter->totalValueSeries().isEmpty();
    }
};

// Flips the window between 20 and 21, so that every edit changes the tree whatever the
// repetition.
void edit(Flow& flow, json::Object node, const char* key) {
    // node is a copy, but it refers to the same object as the node in the live tree, which is how
    // the edit gets there. A window of "20" becomes "21"; anything else, such as "21" or "10",
    // becomes "20".
    node.set(key, json::textOf(node, key) == "20" ? "21" : "20");
    // Setting a key on the node tells nobody, so the provider has to be told that a new back-test
    // is due.
    flow.tree->set_needs_backtest(true, false);
}

void runEdits(benchmark::State& state, Flow& flow, json::Object editedNode, const char* key) {
    if (!flow.ready) {
        state.SkipWithError(flow.skip.c_str());
        return;
    }
    for (auto _ : state) {
        const int results = flow.counter->resultCount();
        edit(flow, editedNode, key);
        // Exactly one new result must arrive per edit. From 7 results the count has to reach 8: 7
        // would mean the old result was timed, 9 that one edit caused two runs.
        if (!flow.waitForRun() || flow.counter->resultCount() != results + 1) {
            state.SkipWithError("a run failed");
            return;
        }
    }
    state.counters["days"] = static_cast<double>(flow.counter->dates().size());
    state.counters["symbols"] = static_cast<double>(flow.counter->symbolOrder().size() - 1);
}

json::Object sampleStrategy() {
    QFile file(QStringLiteral(KESTROW_SOURCE_DIR "/resources/strat_files/bigtechmomentum.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return json::parse(file.readAll().toStdString()).asObject();
}

void BM_EditToResult_Sample(benchmark::State& state) {
    const json::Object strategy = sampleStrategy();
    if (strategy.empty() || !QFile::exists(pricesFolder() + "/SPY.csv")) {
        state.SkipWithError("needs the sample strategy and ../shared/data/prices "
                            "(or KESTROW_SHARED_DATA_DIR)");
        return;
    }
    // The library may call this function several times while it settles the iteration count; the
    // static makes the set-up and first run happen once. The lambda's reference to the local
    // strategy is fine because the constructor calls it and doesn't keep it.
    static Flow flow(
        strategy,
        [&strategy] {
            for (const std::string& symbol : strategySymbols(strategy))
                writeCache(symbol, realBars(symbol), "2015-01-02", "2025-06-27");
        },
        QDate(2015, 1, 2), QDate(2025, 6, 27));
    // The node is taken from the provider's tree, not from the local strategy, because the edits
    // have to reach the tree that the run reads.
    const json::Object filter = flow.tree->tree().get("children").asArray()[0].asObject();
    runEdits(state, flow, filter, "sort-by-window-days");
}

// 100 directory tickers on synthetic bars, under the If on SPY against its 200-day average.
void BM_EditToResult_100Symbols(benchmark::State& state) {
    std::vector<std::string> symbols;
    // Keeps the first 100 tickers, in directory order, made of capital letters only, so one like
    // "BRK.B" is passed over for its dot. SPY is left out because the tree's condition uses it and
    // its bars are added separately below.
    for (const SymbolEntry& entry : All_symbols().entries()) {
        if (entry.ticker == "SPY" || entry.ticker.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") !=
                                         std::string::npos)
            continue;
        symbols.push_back(entry.ticker);
        if (symbols.size() == 100) break;
    }
    const std::vector<std::string> dates = bench::weekdays(10 * 252);
    const json::Object strategy = bench::trendSwitchTree(symbols);
    static Flow flow(
        strategy,
        [&] {
            // SPY joins a copy, so 101 cache files are written while the filter still ranks only
            // the tickers in symbols.
            std::vector<std::string> all = symbols;
            all.emplace_back("SPY");
            for (const auto& [symbol, bars] : bench::randomWalks(all, dates))
                writeCache(symbol, bars, dates.front(), dates.back());
        },
        QDate::fromString(QString::fromStdString(dates.front()), Qt::ISODate),
        QDate::fromString(QString::fromStdString(dates.back()), Qt::ISODate));
    // The THEN branch's filter: its ranking window changes with every edit.
    const json::Object filter = flow.tree->tree().get("children").asArray()[0].asObject()
                                    .get("children").asArray()[0].asObject()
                                    .get("children").asArray()[0].asObject();
    runEdits(state, flow, filter, "sort-by-window-days");
}

} // namespace

BENCHMARK(BM_EditToResult_Sample)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditToResult_100Symbols)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // Must exist before the first Flow is built, since its constructor and waitForRun process
    // events.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
