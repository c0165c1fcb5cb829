// The main window's size, minimum and place on its screen.

#include "main_app_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace kestrow;

// Lets the optional rectangle be used as a column type in the data table and be fetched again with
// QFETCH.
Q_DECLARE_METATYPE(std::optional<QRect>)

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // The rows fit a width of at most 1400 and a height of at most 900, with 30 pixels of the
    // available height left free: 875 - 30 = 845 and 775 - 30 = 745. On the 2560 × 1415 screen
    // both limits apply. Without a screen the expected height is 870, the same as for an available
    // height of 900.
    void sizesTheContentForTheScreen_data() {
        QTest::addColumn<std::optional<QRect>>("available");
        QTest::addColumn<QSize>("content");
        QTest::newRow("large screen") << std::optional(QRect(0, 0, 2560, 1415)) << QSize(1400, 900);
        QTest::newRow("1440 × 875") << std::optional(QRect(0, 25, 1440, 875)) << QSize(1400, 845);
        QTest::newRow("1280 × 775") << std::optional(QRect(0, 0, 1280, 775)) << QSize(1280, 745);
        QTest::newRow("height only capped")
            << std::optional(QRect(0, 0, 1000, 2000)) << QSize(1000, 900);
        QTest::newRow("no screen") << std::optional<QRect>() << QSize(1400, 870);
    }

    void sizesTheContentForTheScreen() {
        QFETCH(std::optional<QRect>, available);
        QFETCH(QSize, content);
        QCOMPARE(mainWindowContentSize(available), content);
    }

    // A window manager's frame of 1, 20, 1 and 5 pixels (left, top, right, bottom).
    void centresTheFrameAndKeepsTheMinimumAFrameSize_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("minimumContent");
        const QMargins wm(1, 20, 1, 5);
        // The content is 1400 × 870, so the frame is 1400 + 1 + 1 = 1402 wide and 870 + 20 + 5 =
        // 895 high. The minimum shrinks by the same margins, to 398 × 575.
        QTest::newRow("1440 × 900 screen") << QRect(0, 0, 1440, 900) << wm
                                           << QRect(19, 2, 1402, 895) << QSize(398, 575);
        // The top is 28 rather than 27 because QRect centres are whole pixels: rows 25 to 899 have
        // their centre at 462, and a frame 870 high starts 869 / 2 = 434 above it.
        QTest::newRow("below a 25-pixel panel") << QRect(0, 25, 1440, 875) << wm
                                                << QRect(19, 28, 1402, 870) << QSize(398, 575);
        QTest::newRow("no frame") << QRect(0, 0, 1440, 900) << QMargins()
                                  << QRect(20, 15, 1400, 870) << QSize(400, 600);
    }

    void centresTheFrameAndKeepsTheMinimumAFrameSize() {
        QFETCH(QRect, available);
        QFETCH(QMargins, margins);
        QFETCH(QRect, frame);
        QFETCH(QSize, minimumContent);
        const QSize content = mainWindowContentSize(available);
        QCOMPARE(centredFrame(available, content, margins), frame);
        QCOMPARE(minimumContentSize(margins), minimumContent);
        // Adding the margins back must give 400 × 600 whatever the frame, so the minimum applies
        // to the window with its frame.
        QCOMPARE(minimumContentSize(margins).grownBy(margins), QSize(400, 600));
    }

    void setsTheMinimumAndCentresOnTheAvailableArea() {
        QWindow window;
        setUpMainWindow(window);
        QScreen* screen = window.screen();
        // Ends the test here if there is no screen, before the pointer is used.
        QVERIFY(screen);
        const QRect available = screen->availableGeometry();
        QCOMPARE(window.size(), mainWindowContentSize(available));
        // The full 400 × 600, as in the "no frame" row above.
        QCOMPARE(window.minimumSize(), QSize(400, 600));
        QCOMPARE(window.maximumSize(), QSize(16777215, 16777215)); // Qt's "no maximum"
        QCOMPARE(window.geometry().center(), available.center());
    }

    void closingTheWindowEndsTheApplication() {
        QWindow window;
        setUpMainWindow(window);
        window.show();
        // Queued with a zero timeout so that the close happens inside exec(), once the event loop
        // is running.
        QTimer::singleShot(0, &window, &QWindow::close);
        // Were closing not to end the run, only this would.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        // A normal end gives 0, so the 99 from the fallback timer turns a hang into a failure
        // after five seconds.
        QCOMPARE(QGuiApplication::exec(), 0);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
