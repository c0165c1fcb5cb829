// The day cursor and its replay, on the fake clock; and the shell's tab.

#include "fake_scheduler.h"
#include "state/mobile_nav.h"
#include "run/offset_providor.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrow;

// Each test builds its own cursor, while clock_ is shared. The checks that pendingCount() is 0
// therefore also show that a finished replay leaves nothing behind for the next test.
class TestOffsetProvidor : public QObject {
    Q_OBJECT

private slots:
    void init() { Scheduler::setInstance(&clock_); }
    void cleanup() { Scheduler::setInstance(nullptr); }

    void aReplayStepsToTheLastDayAndStops() {
        OffsetProvidor cursor(nullptr);
        // The count is asked for through a function; 250 days give offsets 0 to 249.
        cursor.setDayCount([] { return 250; });
        QSignalSpy changed(&cursor, &OffsetProvidor::changed);

        cursor.play_it_forward();
        QVERIFY(cursor.playing());
        // A step takes 100 ms and the first one waits its full time: nothing at 99, offset 1 at
        // 100.
        clock_.advance(99);
        QCOMPARE(cursor.offset(), 0);
        clock_.advance(1);
        QCOMPARE(cursor.offset(), 1);
        // 1 + 248 steps reach 249, the last day. The replay still counts as playing, because only
        // the next tick finds no day left and stops it.
        clock_.advance(248 * 100);
        QCOMPARE(cursor.offset(), 249);
        QVERIFY(cursor.playing());
        clock_.advance(100);
        QCOMPARE(cursor.offset(), 249);
        QVERIFY(!cursor.playing());
        // One signal for the start, 249 for the steps and one for the stop, 251 in all.
        QCOMPARE(changed.count(), 1 + 249 + 1);
        QCOMPARE(clock_.pendingCount(), std::size_t(0));
    }

    void theControlsAroundAReplay() {
        OffsetProvidor cursor(nullptr);
        cursor.setDayCount([] { return 250; });
        cursor.play_it_forward();
        clock_.advance(300);
        QCOMPARE(cursor.offset(), 3);

        // Rewinding and moving the cursor do not stop the replay; it goes on from there.
        cursor.first_page();
        // first_page() went to 0 and the running replay then made one step, hence 1.
        clock_.advance(100);
        QCOMPARE(cursor.offset(), 1);
        cursor.setoffset(100);
        clock_.advance(100);
        QCOMPARE(cursor.offset(), 101);

        cursor.play_it_forward(); // pause
        clock_.advance(1000);
        QCOMPARE(cursor.offset(), 101);
        QVERIFY(!cursor.playing());

        cursor.play_it_forward();
        // Unlike first_page(), jumping to the last day ends the replay and its pending tick.
        cursor.last_page();
        QCOMPARE(cursor.offset(), 249);
        QVERIFY(!cursor.playing());
        QCOMPARE(clock_.pendingCount(), std::size_t(0));
    }

    void withoutResults() {
        // No day count is set, so the first tick already stops the replay with the offset still at
        // 0.
        OffsetProvidor cursor(nullptr);
        QSignalSpy changed(&cursor, &OffsetProvidor::changed);
        cursor.play_it_forward();
        clock_.advance(100);
        QCOMPARE(cursor.offset(), 0);
        QVERIFY(!cursor.playing());
        cursor.last_page();
        // With no days the last offset works out as 0 - 1 = -1, so readers of the offset must
        // expect it.
        QCOMPARE(cursor.offset(), -1);
        // Start, stop and the move to -1.
        QCOMPARE(changed.count(), 3);
    }

    void settersNotifyOnlyOnAChange() {
        OffsetProvidor cursor(nullptr);
        QSignalSpy cursorChanged(&cursor, &OffsetProvidor::changed);
        cursor.setoffset(0);
        QCOMPARE(cursorChanged.count(), 0);
        cursor.setoffset(7);
        QCOMPARE(cursorChanged.count(), 1);
        // Changes the flag without raising changed(), so the count stays at 1.
        cursor.set_flow_inspection(true, false);
        QVERIFY(cursor.flowInspection());
        QCOMPARE(cursorChanged.count(), 1);

        MobileNav nav(nullptr);
        QSignalSpy tabChanged(&nav, &MobileNav::tabChanged);
        // create is the tab a new MobileNav starts on, so going there changes nothing.
        nav.go(MobileTab::create);
        QCOMPARE(tabChanged.count(), 0);
        nav.go(MobileTab::library);
        QCOMPARE(nav.index(), 2);
        QCOMPARE(tabChanged.count(), 1);
    }

private:
    FakeScheduler clock_;
};

QTEST_MAIN(TestOffsetProvidor)
#include "tst_offset_providor.moc"
