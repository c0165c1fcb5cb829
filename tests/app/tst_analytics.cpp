// The start-up analytics hit as the collection service receives it.

#include "console_capture.h"
#include "fake_scheduler.h"
#include "fake_web.h"
#include "startup/analytics.h"
#include "test_preferences.h"
#include "posted_calls.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace kestrow;
using kestrow::testing::runPostedCalls;
using kestrow::testing::ConsoleCapture;
using kestrow::testing::FakeWeb;
using kestrow::testing::TestPreferences;

namespace {

// The measurement id contains a blank on purpose: it must arrive as "G-TEST+1", which shows that
// the value went through the encoder. Fields not set here keep their defaults.
BuildSettings settingsFor(const FakeWeb& web) {
    BuildSettings settings;
    settings.analyticsUrl = web.address();
    settings.analyticsId = QStringLiteral("G-TEST 1");
    settings.staticHost = QStringLiteral("static.example.com");
    settings.website = QStringLiteral("www.example.com");
    return settings;
}

// True when the completion callback ran, which says nothing about whether a request went out;
// callers look at web.seen() for that. The 15 s allowed here are longer than the 10 s limit of the
// step itself, so a request that times out still counts as completed.
bool sendAndWait(const QString& event, const BuildSettings& settings) {
    bool done = false;
    send_ga_event(
        event, [&done] { done = true; }, settings);
    return QTest::qWaitFor([&done] { return done; }, 15000);
}

// A header that was not sent becomes the text "<missing>", so a failed comparison shows its
// absence.
std::string header(const kestrow::testing::SeenRequest& request, const std::string& name) {
    return request.header(name).value_or("<missing>");
}

} // namespace

class TestAnalytics : public QObject {
    Q_OBJECT

private slots:
    void init() { preferences_.reset(); }
    // The time-limit test installs a FakeScheduler that lives on its own stack. This runs even
    // when a failed check left the test early, so no later test is left with a pointer to it.
    void cleanup() { Scheduler::setInstance(nullptr); }

    // A blank becomes "+" rather than "%20", and other characters are written as upper-case hex of
    // their UTF-8 bytes: "é" is the two bytes C3 A9 and gives "%C3%A9". The marks in the second
    // check pass through unchanged.
    void encodesValuesAsFormQueryComponents() {
        QCOMPARE(encodeQueryComponent(QStringLiteral("http://a.b/c d?e=f&g")),
                 QStringLiteral("http%3A%2F%2Fa.b%2Fc+d%3Fe%3Df%26g"));
        QCOMPARE(encodeQueryComponent(QStringLiteral("-_.!~*'()Az09")),
                 QStringLiteral("-_.!~*'()Az09"));
        QCOMPARE(encodeQueryComponent(QStringLiteral("é")), QStringLiteral("%C3%A9"));
    }

    // The whole request target is compared as one text, so a key that is added, dropped or moved
    // fails the test. An empty value keeps its key, as "dt=" shows.
    void sendsTheFourteenKeysInOrderWithTheBrowserHeaders() {
        FakeWeb web;
        QVERIFY(sendAndWait(QStringLiteral("page_view"), settingsFor(web)));

        const auto seen = web.seen();
        QCOMPARE(seen.size(), std::size_t(1));
        // The client id is random, so the expected address can only be built after the hit, from
        // the id that the hit left in the preferences.
        const QString cid = preferences_.stored().value(QStringLiteral("uuid")).toString();
        QCOMPARE(QUuid::fromString(cid).version(), QUuid::Random);
        const std::string expected =
            "/g/collect?v=2&tid=G-TEST+1&gtm=2oe2g0&_p=1321458448&sr=2048x1152&ul=en-us&cid=" +
            cid.toStdString() +
            "&_s=1&dl=http%3A%2F%2Fstatic.example.com%2Fmsix%2Fga_test.html&dt=&sid=1645349554"
            "&sct=1&seg=1&en=page_view";
        QCOMPARE(seen[0].target, expected);

        const std::vector<std::pair<std::string, std::string>> headers = {
            {"authority", "www.example.com"},
            {"sec-ch-ua", R"(" Not;A Brand";v="99", "Google Chrome";v="97", "Chromium";v="97")"},
            {"sec-ch-ua-mobile", "?0"},
            {"user-agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
                           "like Gecko) Chrome/97.0.4692.99 Safari/537.36"},
            {"sec-ch-ua-platform", R"("Windows")"},
            {"accept", "*/*"},
            {"sec-fetch-site", "same-origin"},
            {"sec-fetch-mode", "cors"},
            {"sec-fetch-dest", "empty"},
            {"referer", "https://www.example.com"},
            {"accept-language", "en-US,en;q=0.9,zh-TW;q=0.8,zh;q=0.7"},
            {"Accept-Encoding", "gzip"},
        };
        // Headers are looked up by name, so neither their order nor additional ones are checked
        // here.
        for (const auto& [name, value] : headers)
            QCOMPARE(header(seen[0], name), value);
    }

    void makesTheClientIdOnceAndSendsItAgainLater() {
        FakeWeb web;
        QVERIFY(sendAndWait(QStringLiteral("page_view"), settingsFor(web)));
        const QString first = preferences_.stored().value(QStringLiteral("uuid")).toString();
        QVERIFY(!first.isEmpty());

        // A later start reads the stored id from the store again.
        Preferences::forgetInstance();
        QVERIFY(sendAndWait(QStringLiteral("_incrementCounter"), settingsFor(web)));
        QCOMPARE(preferences_.stored().value(QStringLiteral("uuid")).toString(), first);

        const auto seen = web.seen();
        QCOMPARE(seen.size(), std::size_t(2));
        // The "&" on both sides makes the match cover the whole value; a longer id that merely
        // begins with the first one would not pass.
        const std::string cid = "&cid=" + first.toStdString() + "&";
        QVERIFY(seen[1].target.find(cid) != std::string::npos);
        QVERIFY(seen[1].target.ends_with("&en=_incrementCounter"));
    }

    // Each row takes away one condition for sending and leaves the others in place, so each of the
    // three is shown to be enough to stop the hit.
    void sendsNothingAndStoresNoIdWhenSwitchedOff_data() {
        QTest::addColumn<QString>("clear");
        QTest::newRow("developer word in the current folder") << QStringLiteral("word");
        QTest::newRow("no measurement id") << QStringLiteral("id");
        QTest::newRow("no collection address") << QStringLiteral("url");
    }

    void sendsNothingAndStoresNoIdWhenSwitchedOff() {
        QFETCH(QString, clear);
        FakeWeb web;
        BuildSettings settings = settingsFor(web);
        QTemporaryDir parent;
        // The developer word "devname" sits in the middle of the folder name, so the row passes
        // only if the word is found as a part of the path and not just as a whole folder name.
        const QString folder = parent.filePath(QStringLiteral("home-devname-x"));
        QVERIFY(QDir().mkpath(folder));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder));
        if (clear == QLatin1String("word"))
            settings.developerWord = QStringLiteral("devname");
        else if (clear == QLatin1String("id"))
            settings.analyticsId.clear();
        else
            settings.analyticsUrl.clear();

        // The result is kept and checked only after the old folder is restored: a failing QVERIFY
        // returns at once and would leave later tests in a temporary folder that is about to be
        // removed.
        const bool done = sendAndWait(QStringLiteral("page_view"), settings);
        QDir::setCurrent(before);
        // The callback has to run even though nothing is sent, or a start-up that waits for this
        // step would never go on.
        QVERIFY(done);
        QVERIFY(web.seen().empty());
        QVERIFY(!preferences_.stored().contains(QStringLiteral("uuid")));
    }

    // The counterpart of the developer row above: a word that is set but does not occur in the
    // path must not switch the hit off.
    void aWordOutsideTheFolderPathDoesNotStopTheHit() {
        FakeWeb web;
        BuildSettings settings = settingsFor(web);
        settings.developerWord = QStringLiteral("no-such-folder-word-7f3a");
        QVERIFY(sendAndWait(QStringLiteral("page_view"), settings));
        QCOMPARE(web.seen().size(), std::size_t(1));
    }

    void aServiceTooSlowEndsTheStepAtTheTimeLimit_data() {
        QTest::addColumn<bool>("trickle");
        QTest::newRow("never answers") << false;
        // The status arrives and the body keeps coming, a byte a second, never ending.
        QTest::newRow("answers too slowly") << true;
    }

    // The limit covers the whole exchange, not just the wait for a status, so both rows must end
    // at the same moment with the same message. Time is moved by hand, which spares the test a
    // real 10 s wait.
    void aServiceTooSlowEndsTheStepAtTheTimeLimit() {
        QFETCH(bool, trickle);
        FakeScheduler clock;
        Scheduler::setInstance(&clock);
        FakeWeb web;
        if (trickle)
            web.trickle("/g/collect");
        else
            web.hang("/g/collect");

        ConsoleCapture printed;
        bool done = false;
        send_ga_event(QStringLiteral("page_view"), [&done] { done = true; }, settingsFor(web));
        // The request must have reached the service before the clock moves, otherwise the test
        // would not be about a slow answer.
        QTRY_COMPARE(web.seen().size(), std::size_t(1));
        // Time for the status and the first bytes of a trickle to arrive.
        QTest::qWait(300);
        // Stops one millisecond short of the limit and runs the queued calls, so that a step which
        // ended too early would have set done by the check below.
        clock.advance(kStartRequestTimeoutMs - 1);
        runPostedCalls();
        QCOMPARE(clock.msToNextDue(), qint64(1)); // the time limit, still waiting
        QVERIFY2(!done, "the step ended before its time limit");
        clock.advance(1);
        QTRY_VERIFY(done);

        // Two lines and no more: the address, then the time-out message. A second message for the
        // same failure would break the count.
        const QStringList lines = printed.lines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(QStringLiteral("url: ")));
        QCOMPARE(lines[1], QStringLiteral("Request timed out after 10 s"));
    }

private:
    // One object serves all tests in the class; init() empties it, so a client id made in one test
    // is not found by the next.
    TestPreferences preferences_;
};

QTEST_GUILESS_MAIN(TestAnalytics)
#include "tst_analytics.moc"
