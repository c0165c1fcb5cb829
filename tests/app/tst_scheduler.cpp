/*
 * Checks the timing rules of Timer and of single-shot callbacks, mostly on a FakeScheduler whose
 * time moves only through advance(). Each test that uses the fake installs it as the current
 * scheduler before starting a timer. Callbacks count or record their calls, so a missing, early or
 * doubled time-out shows up as a wrong value. The last test runs on the real event loop instead.
 */
#include "fake_scheduler.h"
#include "platform/scheduler.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

using namespace kestrow;

class TestScheduler : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Scheduler::setInstance(nullptr); }

    void restartPushesTheTimeOut() {
        FakeScheduler fake;
        Scheduler::setInstance(&fake);
        int fired = 0;
        Timer timer([&] { ++fired; });
        // The starts fall at 0, 100, 200, 300 and 400 ms, and the loop ends at 500. Only the last
        // start counts, so the time-out is due at 900: nothing at 899, one call at 900.
        for (int edit = 0; edit < 5; ++edit) {
            timer.start(500);
            fake.advance(100);
        }
        QCOMPARE(fired, 0);
        fake.advance(399);
        QCOMPARE(fired, 0);
        QVERIFY(timer.isActive());
        fake.advance(1);
        QCOMPARE(fired, 1);
        QVERIFY(!timer.isActive());
        QCOMPARE(fake.pendingCount(), std::size_t(0));
    }

    void stopAndDestructionCancel() {
        FakeScheduler fake;
        Scheduler::setInstance(&fake);
        int fired = 0;
        // Three ways to cancel share one counter: stop(), destroying the Timer, and destroying the
        // context object of a single shot. It must still be zero long after the 10 ms.
        Timer stopped([&] { ++fired; });
        stopped.start(10);
        stopped.stop();
        { Timer gone([&] { ++fired; }); gone.start(10); }
        auto context = std::make_unique<QObject>();
        fake.singleShot(10, context.get(), [&] { ++fired; });
        context.reset();
        fake.advance(1000);
        QCOMPARE(fired, 0);
    }

    void aTimerOutlivingItsSchedulerCountsAsStopped() {
        int fired = 0;
        Timer timer([&] { ++fired; });
        {
            FakeScheduler fake;
            Scheduler::setInstance(&fake);
            timer.start(100);
            QVERIFY(timer.isActive());
            // Uninstalled while still alive, so the current-scheduler pointer does not dangle when
            // the scope ends.
            Scheduler::setInstance(nullptr);
        }
        QVERIFY(!timer.isActive());
        timer.stop(); // must not reach the destroyed scheduler
        timer.start(1); // and it starts again on the current one
        QTRY_COMPARE(fired, 1);
    }

    void callbacksRunInDueOrderWithTheirTime() {
        FakeScheduler fake;
        Scheduler::setInstance(&fake);
        const QDateTime start = fake.now();
        std::vector<std::pair<int, qint64>> seen;
        QObject context;
        // Registered first but due last, so running in order of registration would fail. Inside a
        // callback now() must show that callback's due time, not the end of the advance.
        fake.singleShot(300, &context, [&] { seen.push_back({3, start.msecsTo(fake.now())}); });
        fake.singleShot(100, &context, [&] {
            seen.push_back({1, start.msecsTo(fake.now())});
            // Scheduled from a callback and due inside the same advance.
            fake.singleShot(100, &context, [&] { seen.push_back({2, start.msecsTo(fake.now())}); });
        });
        // The callback at 100 ms adds one due at 200, which has to run before the one at 300
        // within this single call.
        fake.advance(1000);
        const std::vector<std::pair<int, qint64>> expected{{1, 100}, {2, 200}, {3, 300}};
        QCOMPARE(seen, expected);
        QCOMPARE(start.msecsTo(fake.now()), qint64(1000));
    }

    void realSchedulerRunsOnTheEventLoop() {
        int fired = 0;
        Timer timer([&] { ++fired; });
        timer.start(1);
        timer.start(5); // restarted: still one time-out
        // Timers of the event loop fire in the order they fall due: once a later one has fired,
        // a second time-out of the restarted timer would have come before it.
        bool later = false;
        Timer sentinel([&later] { later = true; });
        sentinel.start(50);
        QTRY_VERIFY(later);
        QCOMPARE(fired, 1);
        QVERIFY(!timer.isActive());
    }
};

QTEST_GUILESS_MAIN(TestScheduler)
#include "tst_scheduler.moc"
