/*
 * Checks when an edit of the strategy tree starts a backtest by itself, which tree that run gets
 * and when no run may start. A test changes the tree, tells the tree provider, moves the fixture's
 * time with advance and then looks at the calls recorded by the scripted runner. A run stays
 * loading until the test answers it with succeed or fail, which is how edits during a run are
 * staged. An ordinary edit reaches the runner after 700 ms: 500 ms of quiet, then up to 200 ms
 * from loading to the recorded call.
 */
#include "run_fixture.h"

#include "backtest.h"
#include "shell/mobile_shell_session.h"
#include "tables/output.h"
#include "run/offset_providor.h"

#include <QSignalSpy>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Follows the first child twice, from the root through its first block to the first asset. It fits
// only trees of the fixture's shape, with an asset at that place.
std::string tickerSent(const ScriptedRunner::Call& call) {
    return call.request.get("data").asObject().get("children").asArray()[0].asObject()
        .get("children").asArray()[0].asObject().get("ticker").asString();
}

// The fixture after its first run (the run-now flag of a fresh tree provider) has succeeded,
// so that everything is up to date.
struct UpToDate : RunFixture {
    MobileAutoRun* autoRun = nullptr;
    UpToDate() {
        autoRun = &attachAutoRun();
        // With true as the second argument the run does not wait for 500 ms of quiet, so 200 ms
        // are enough. The edits in the tests pass false.
        tree->set_needs_backtest(true, true);
        advance(200);
        if (waitForCalls(1)) runner.succeed(smallResult());
    }
    // Advances until the next run reaches the runner, at most `ms`; the time it took.
    int msUntilRun(int ms) {
        const std::size_t before = runner.calls.size();
        for (int t = 10; t <= ms; t += 10) {
            advance(10);
            if (runner.calls.size() > before) return t;
        }
        return -1;
    }
};

} // namespace

class TestMobileAutoRun : public QObject {
    Q_OBJECT
private slots:
    // The mini chart is reached through a function and shared by all tests, so what one of them
    // left there is wiped first.
    void init() { miniChart() = MiniChart(); }

    void aBurstOfEditsRunsOnce500msAfterTheLast() {
        UpToDate f;
        QCOMPARE(f.runner.calls.size(), std::size_t(1));
        for (int i = 0; i < 5; ++i) {
            // Gives XLE, QQQ, XLE, QQQ, XLE, so each edit differs from the one before and the run
            // must carry the fifth.
            f.firstAsset().set("ticker", i % 2 ? "QQQ" : "XLE");
            f.tree->set_needs_backtest(true, false);
            QVERIFY(f.autoRun->pending());
            f.advance(100);
        }
        QVERIFY(!f.counter->loading());
        // The loop has already let 100 ms pass since the fifth edit: 100 + 399 = 499, one short of
        // the 500.
        f.advance(399);
        QVERIFY(!f.counter->loading());
        f.advance(1);
        QVERIFY(f.counter->loading()); // asked for, exactly 500 ms after the fifth edit
        f.advance(200);
        QVERIFY(f.waitForCalls(2));
        f.advance(2000);
        QCOMPARE(f.runner.calls.size(), std::size_t(2));
        QCOMPARE(tickerSent(f.runner.calls[1]), std::string("XLE"));
    }

    void anEditWhileLoadingGivesOneLaterRunWithTheLaterTree() {
        UpToDate f;
        f.firstAsset().set("ticker", "QQQ");
        f.tree->set_needs_backtest(true, false);
        f.advance(700);
        QVERIFY(f.waitForCalls(2));
        for (const char* ticker : {"XLE", "TLT"}) {
            f.firstAsset().set("ticker", ticker);
            f.tree->set_needs_backtest(true, false);
            // Longer than the 500 ms of quiet, so each of the two edits comes due by itself while
            // the second run is still loading. Together they may queue only one run.
            f.advance(600);
        }
        QCOMPARE(f.runner.calls.size(), std::size_t(2));
        QVERIFY(f.autoRun->pending()); // queued
        f.runner.succeed(smallResult());
        // The queued run needs no new 500 ms of quiet. It takes the tree as it is when it starts,
        // hence TLT and not XLE.
        f.advance(200);
        QVERIFY(f.waitForCalls(3));
        QCOMPARE(tickerSent(f.runner.calls[2]), std::string("TLT"));
        f.runner.succeed(smallResult());
        f.advance(2000);
        QCOMPARE(f.runner.calls.size(), std::size_t(3));
    }

    void presentationEditsRunNothingButFoldingDoes() {
        UpToDate f;
        json::Object live = f.tree->tree();
        live.set("description", "a new description");
        live.set("name", "Renamed");
        // The flag is raised just as for a real edit, so the auto run has to find out from the
        // tree that nothing relevant to a run has changed.
        f.tree->set_needs_backtest(true, false);
        f.advance(2000);
        QCOMPARE(f.runner.calls.size(), std::size_t(1));
        f.tree->tree().get("children").asArray()[0].asObject().set("collapsed?", true);
        // Folding raises no flag: a plain notification is enough to bring the run.
        f.tree->notifyListeners();
        QCOMPARE(f.msUntilRun(2000), 700);
    }

    void problemsBlockTheRunUntilFixed_data() {
        QTest::addColumn<QString>("ticker");
        QTest::addColumn<QString>("problem");
        QTest::newRow("unknown ticker")
            << "NOTATICKER"
            << "these tickers are not in the app's ticker list, so use other tickers instead: "
               "NOTATICKER";
        // The list has no closing bracket, so it cannot be parsed, and the problem quotes it as
        // typed.
        QTest::newRow("broken ticker list") << R"(["QQQ",)"
                                            << R"(the ticker list ["QQQ", cannot be read)";
    }
    void problemsBlockTheRunUntilFixed() {
        QFETCH(QString, ticker);
        QFETCH(QString, problem);
        UpToDate f;
        f.firstAsset().set("ticker", ticker.toStdString());
        f.tree->set_needs_backtest(true, false);
        // Far more than the 700 ms an accepted edit needs, so the run is blocked and not just
        // late.
        f.advance(2000);
        QCOMPARE(f.runner.calls.size(), std::size_t(1));
        QVERIFY(f.autoRun->problems().contains(problem));
        f.firstAsset().set("ticker", "QQQ");
        f.tree->set_needs_backtest(true, false);
        QCOMPARE(f.msUntilRun(2000), 700);
        QVERIFY(f.autoRun->problems().isEmpty());
    }

    // Undoing the edit that brought a problem returns to the tree whose results are shown:
    // nothing runs, and the problem is gone with the edit.
    void goingBackToTheShownTreeClearsItsProblems() {
        UpToDate f;
        f.firstAsset().set("ticker", "NOTATICKER");
        f.tree->set_needs_backtest(true, false);
        f.advance(2000);
        QVERIFY(!f.autoRun->problems().isEmpty());
        // Created after the problem has appeared, so it records only signals sent from the undoing
        // on.
        QSignalSpy changed(f.autoRun, &MobileAutoRun::changed);
        f.firstAsset().set("ticker", "SPY");
        f.tree->set_needs_backtest(true, false);
        f.advance(2000);
        QCOMPARE(f.runner.calls.size(), std::size_t(1));
        QVERIFY(f.autoRun->problems().isEmpty());
        QVERIFY(!changed.isEmpty());
    }

    // A run that keeps failing in a way that may pass by itself, with no results shown, is
    // retried ever more slowly; a change of the strategy starts the waiting from the beginning.
    void failingRunsBackOff() {
        // The plain fixture and not UpToDate, because the first run must not succeed: the retries
        // are for the case with no results shown.
        RunFixture f;
        f.attachAutoRun();
        f.tree->set_needs_backtest(true, true);
        f.advance(200);
        QVERIFY(f.waitForCalls(1));
        QList<int> gaps;
        for (int i = 0; i < 9; ++i) {
            f.runner.fail(HttpError("could not load SPY from Alpaca (503): unavailable", 503));
            const QDateTime failedAt = f.clock.now();
            const std::size_t before = f.runner.calls.size();
            // The limit lies above the longest wait of 60 s, so a retry that never comes ends the
            // loop. The last call is then no later than the failure, and the gap does not match.
            while (f.runner.calls.size() == before && failedAt.msecsTo(f.clock.now()) < 70'000)
                f.advance(100, 100);
            gaps.append(static_cast<int>(failedAt.msecsTo(f.runner.calls.back().at)));
        }
        // Each wait doubles the one before: 700 times 2 to the sixth is 44800. The next would be
        // 89600 and is held at 60000.
        QCOMPARE(gaps, QList<int>({700, 1400, 2800, 5600, 11200, 22400, 44800, 60000, 60000}));

        f.runner.fail(HttpError("could not load SPY from Alpaca (503): unavailable", 503));
        f.firstAsset().set("ticker", "QQQ");
        f.tree->set_needs_backtest(true, false);
        const QDateTime editedAt = f.clock.now();
        // Ten calls by now: the first run and nine retries. Without the edit the next one would be
        // 60 s away.
        while (f.runner.calls.size() == 10 && editedAt.msecsTo(f.clock.now()) < 5000)
            f.advance(100, 100);
        QCOMPARE(editedAt.msecsTo(f.runner.calls.back().at), 700);
    }

    void theShellWiresTheAutoRunAndTheFlowInspectionSwitch() {
        RunFixture f;
        bool stored = false;
        Preferences::getInstance([&stored](Preferences* prefs) {
            prefs->set(QStringLiteral("enable_flow_inspection"), true, [&stored](bool) { stored = true; });
        });
        // The setting has to be stored before setUpShell, or the switch staying off below would
        // prove nothing about the shell that is gone.
        QVERIFY(QTest::qWaitFor([&stored] { return stored; }, 2000));
        auto& offset = f.navigation.providers().read<OffsetProvidor>();

        // A shell gone before the preferences arrive leaves the switch alone.
        auto gone = std::make_unique<QObject>();
        setUpShell(f.navigation.providers(), gone.get());
        gone.reset();
        QCoreApplication::processEvents();
        QVERIFY(!offset.flowInspection());

        QObject shell;
        setUpShell(f.navigation.providers(), &shell);
        QVERIFY(QTest::qWaitFor([&offset] { return offset.flowInspection(); }, 2000));
        // This test never calls attachAutoRun, so the run shows that setUpShell attached one.
        f.tree->set_needs_backtest(true, true);
        f.advance(200);
        QVERIFY(f.waitForCalls(1));
        f.runner.succeed(smallResult());
        QCOMPARE(offset.offset(), 1); // the cursor on the last day of the result

        tearDownShell(f.navigation.providers());
        f.firstAsset().set("ticker", "QQQ");
        f.tree->set_needs_backtest(true, false);
        f.advance(2000);
        QCOMPARE(f.runner.calls.size(), std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestMobileAutoRun)
#include "tst_mobile_auto_run.moc"
