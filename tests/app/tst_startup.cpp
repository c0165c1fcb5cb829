// The whole start-up in a window: the remote switch decides between the disabled-build screen
// and the root screen, and nothing of the application starts behind a disabled build.

#include "platform/channel_registry.h"
#include "fake_scheduler.h"
#include "fake_web.h"
#include "plugin_registration.h"
#include "startup/analytics.h"
#include "startup/main.h"
#include "state/mobile_nav.h"
#include "startup/mobile_storage.h"
#include "navigation/navigation_service.h"
#include "state/providers.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace kestrow;
using kestrow::testing::FakeWeb;

namespace {

const std::string kPath = "/kestrow/remote_config_kestrow.json";

// The value goes in as raw JSON with its own quotes, since the switch tells the text "false" from
// the boolean.
std::string document(const char* value) {
    return std::string(R"({"parameters":{"BUILD_1_ENABLED":{"defaultValue":{"value":)") + value +
           "}}}}";
}

} // namespace

// QtTest runs the slots in the order they are declared, and they share one process. The disabled
// build has to come first because the enabled starts create the state objects it expects to be
// absent.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A build whose bundle lacks a file it ships is broken: that fails, it is not skipped.
        const QStringList bundled = bundledFilesToCopy();
        const QDir samples(QStringLiteral(KESTROW_SOURCE_DIR "/resources/strat_files"));
        for (const QString& name : samples.entryList(QDir::Files)) {
            const QString key = QStringLiteral("strat_files/") + name;
            QVERIFY2(bundled.contains(key), qPrintable(QStringLiteral("the bundle lacks ") + key));
        }
        // A key in the list is not enough: each listed file must also exist in the compiled
        // resources, or copying it at start-up would have no source.
        for (const QString& key : bundled) {
            QVERIFY2(QFile::exists(kResourceBundle + QLatin1Char('/') + key),
                     qPrintable(QStringLiteral("the build's resources lack ") + key));
        }
        QVERIFY(data_.isValid() && config_.isValid());
        // Both folders must be redirected before the first start, so that the application's files
        // land in temporary folders and not in the user's own. The application name below becomes
        // the last part of the support folder's path.
        qputenv("XDG_DATA_HOME", data_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("KestrowTest"));
        RegisterGeneratedPlugins(ChannelRegistry::instance());
    }

    // Runs first: no state object may exist yet in this process.
    void aDisabledBuildShowsOnlyItsScreen() {
        FakeWeb web;
        web.answer(kPath, 200, document(R"("false")"));
        qputenv("KESTROW_STATIC_HOST", web.address().toUtf8());
        // Given without a scheme; the link text expected below has https in front of it.
        qputenv("KESTROW_WEBSITE", "www.example.com");

        QQuickView view;
        const auto outcome = start(view);
        QCOMPARE(outcome, StartOutcome::disabledBuildShown);
        // QCOMPARE returns from the test on a mismatch, so the root object is touched only after
        // the outcome shows that a screen was set.
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("disabledBuild"));
        auto* link = view.rootObject()->findChild<QObject*>(QStringLiteral("disabledBuildLink"));
        QVERIFY(link);
        QCOMPARE(link->property("text").toString(),
                 QStringLiteral("This build is disabled. Please update your app to the latest "
                                "version. visit https://www.example.com"));
        // An enabled build sets the title, so an empty one shows that this step was not reached.
        QCOMPARE(view.title(), QString());
        // The window manager was never asked to show the window (the host shows it itself).
        QTest::qWait(50);
        QVERIFY(!view.isVisible());
        // No state object and no navigation context may exist: the start ended at the switch.
        QVERIFY(!Providers::app().anyCreated());
        QVERIFY(!NavigationService::instance().hasContext());
        // The support folder was still prepared: storage comes before the remote check.
        QCOMPARE(QDir::currentPath(),
                 QDir(data_.filePath(QStringLiteral("KestrowTest"))).absolutePath());
    }

    void anEnabledBuildShowsTheShellOnCreate_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("true") << 200 << QByteArray::fromStdString(document(R"("true")"));
        // The body says "false", yet the root screen must appear: an error status outweighs
        // whatever the body holds.
        QTest::newRow("404") << 404 << QByteArray::fromStdString(document(R"("false")"));
    }

    void anEnabledBuildShowsTheShellOnCreate() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeWeb web;
        web.answer(kPath, status, body.toStdString());
        qputenv("KESTROW_STATIC_HOST", web.address().toUtf8());

        QQuickView view;
        QCOMPARE(start(view), StartOutcome::rootShown);
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("myApp"));
        QCOMPARE(view.title(), QStringLiteral("Kestrow"));
        // Unlike the disabled build, this path asks for the window to be shown; that may take a
        // few turns of the event loop.
        QTRY_VERIFY(view.isVisible());
        QVERIFY(NavigationService::instance().hasContext());
        auto* nav = Providers::app().existing<MobileNav>();
        QVERIFY2(nav, "the shell reads the tab state while it is built");
        QCOMPARE(nav->tab(), MobileTab::create);
        QVERIFY(view.rootObject()->findChild<QObject*>(QStringLiteral("mobileShell")));
    }

    // Silent hosts: the window shows the start-up screen from the first frame, the analytics hit
    // goes out beside the remote check instead of before it, and the first screen comes when
    // the remote check's own limit runs out.
    void silentHostsHoldTheFirstScreenOnlyForTheRemoteLimit() {
        FakeWeb web;
        web.hang(kPath);
        web.hang("/g/collect");
        qputenv("KESTROW_STATIC_HOST", web.address().toUtf8());
        qputenv("KESTROW_ANALYTICS_URL", web.address().toUtf8());
        qputenv("KESTROW_ANALYTICS_ID", "G-TEST");
        FakeScheduler clock;
        // Installed before main() runs, so that the remote check's limit is scheduled on the fake
        // clock.
        Scheduler::setInstance(&clock);

        QQuickView view;
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(900, 700);
        std::optional<StartOutcome> outcome;
        // Called directly and not through start(), which would sit waiting for an outcome that
        // cannot come before the clock is advanced.
        kestrow::main(view, [&outcome](StartOutcome o) { outcome = o; });
        QVERIFY(view.rootObject());
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("startupScreen"));
        QVERIFY(view.rootObject()->findChild<QObject*>(QStringLiteral("startupMark")));
        QVERIFY(view.rootObject()->findChild<QObject*>(QStringLiteral("startupProgress")));

        // Neither request is ever answered, so seeing both proves that they run side by side. If
        // one waited for the other, the count would stay at 1.
        QVERIFY(QTest::qWaitFor([&web] { return web.seen().size() == 2; }, 5000));
        QStringList paths;
        for (const auto& request : web.seen())
            paths << QString::fromStdString(request.path);
        // The two requests may arrive in either order, so the paths are sorted before comparing.
        paths.sort();
        QCOMPARE(paths, QStringList({"/g/collect", QString::fromStdString(kPath)}));
        QVERIFY(!outcome);
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("startupScreen"));

        // One millisecond short of the limit the start-up screen must still hold; the short real
        // wait gives an early outcome the chance to arrive and be noticed.
        clock.advance(kStartRequestTimeoutMs - 1);
        QTest::qWait(20);
        QVERIFY(!outcome);
        clock.advance(1);
        // The analytics host has still sent nothing at this point, so the first screen does not
        // depend on its answer.
        QVERIFY(QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 5000));
        QCOMPARE(*outcome, StartOutcome::rootShown);
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("myApp"));
        // The clock is a local of this test and must not stay installed after it is gone.
        Scheduler::setInstance(nullptr);
        qunsetenv("KESTROW_ANALYTICS_URL");
        qunsetenv("KESTROW_ANALYTICS_ID");
    }

private:
    // Starts the application in the given window and waits for its outcome. If none comes within
    // 15 s the result is StartOutcome::failed, so a hang appears as a failed comparison in the
    // caller.
    static StartOutcome start(QQuickView& view) {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(900, 700);
        std::optional<StartOutcome> outcome;
        kestrow::main(view, [&outcome](StartOutcome o) { outcome = o; });
        (void)QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 15000);
        return outcome.value_or(StartOutcome::failed);
    }

    // Members rather than locals: the environment variables point at these folders for the whole
    // run, and QTemporaryDir removes its folder when destroyed.
    QTemporaryDir data_;
    QTemporaryDir config_;
};

// A GUI application object is needed here because the tests open a QQuickView.
QTEST_MAIN(TestStartup)
#include "state/providers.h"
#include "tst_startup.moc"
