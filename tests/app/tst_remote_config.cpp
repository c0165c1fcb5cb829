// The remote switch: only the text "false" disables the build; every failure leaves it on.

#include "fake_scheduler.h"
#include "fake_web.h"
#include "startup/analytics.h"
#include "startup/remote_config.h"
#include "posted_calls.h"

#include <QTest>

#include <optional>

using namespace kestrow;
using kestrow::testing::runPostedCalls;
using kestrow::testing::FakeWeb;

namespace {

const std::string kPath = "/kestrow/remote_config_kestrow.json";

// The value is pasted in as raw JSON, so the caller supplies any quotes: "\"false\"" gives a
// string and "false" gives a boolean.
std::string documentWithValue(const std::string& value) {
    return R"({"parameters":{"BUILD_1_ENABLED":{"defaultValue":{"value":)" + value + "}}}}";
}

// Runs one check and keeps the event loop turning until its callback has stored an outcome. The
// optional stays empty if nothing arrives within 15 s, so callers verify it before dereferencing.
std::optional<RemoteConfigOutcome> check(const QString& staticHost) {
    BuildSettings settings;
    settings.staticHost = staticHost;
    std::optional<RemoteConfigOutcome> outcome;
    checkRemoteConfig([&outcome](const RemoteConfigOutcome& o) { outcome = o; }, settings);
    (void)QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 15000);
    return outcome;
}

} // namespace

// The tests either serve a document from a local FakeWeb or withhold the answer, then compare the
// two parts of the outcome: whether the build is disabled and the failure text.
class TestRemoteConfig : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after every test function and data row, including one that returned early
    // at a failed check, so a fake clock never stays installed for the next.
    void cleanup() { Scheduler::setInstance(nullptr); }

    void decidesFromTheServedDocument_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<QString>("failure"); // a part of the printed error, or empty

        const auto doc = [](const char* v) {
            return QByteArray::fromStdString(documentWithValue(v));
        };
        QTest::newRow("text false") << 200 << doc(R"("false")") << true << QString();
        // This row differs from the one above only in the quotes: the boolean must not count as
        // the text.
        QTest::newRow("boolean false") << 200 << doc("false") << false << QString();
        QTest::newRow("False") << 200 << doc(R"("False")") << false << QString();
        QTest::newRow("FALSE") << 200 << doc(R"("FALSE")") << false << QString();
        QTest::newRow("text true") << 200 << doc(R"("true")") << false << QString();
        QTest::newRow("no parameters")
            << 200 << QByteArray(R"({"other":1})") << false << QStringLiteral("\"parameters\"");
        QTest::newRow("no value")
            << 200 << QByteArray(R"({"parameters":{"BUILD_1_ENABLED":{"defaultValue":{}}}})")
            << false << QStringLiteral("\"value\"");
        // A list is valid JSON, so this row reaches the check on the type of the top-level value,
        // not the parser's error.
        QTest::newRow("not an object")
            << 200 << QByteArray(R"(["false"])") << false << QStringLiteral("not a JSON object");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << false
                                  << QStringLiteral("invalid JSON at line 1, column 1");
        // The body would disable the build if it were read, so this row shows that the status is
        // judged first.
        QTest::newRow("404") << 404 << doc(R"("false")") << false
                             << QStringLiteral("http.get error: statusCode= 404");
    }

    void decidesFromTheServedDocument() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, disabled);
        QFETCH(QString, failure);
        FakeWeb web;
        web.answer(kPath, status, body.toStdString());

        const auto outcome = check(web.address());
        QVERIFY(outcome);
        QCOMPARE(outcome->disabled, disabled);
        // An empty expectation needs its own comparison: every string contains the empty string,
        // so contains() would accept any failure.
        if (failure.isEmpty())
            QCOMPARE(outcome->failure, QString());
        else
            QVERIFY2(outcome->failure.contains(failure), qPrintable(outcome->failure));
        // Exactly one request is expected, so a retry would fail here; the count also guards the
        // index below.
        QCOMPARE(web.seen().size(), std::size_t(1));
        QCOMPARE(web.seen()[0].path, kPath);
    }

    void aRefusedConnectionLeavesTheBuildOn() {
        int closedPort = 0;
        {
            FakeWeb web; // a port that was just free and is closed again
            closedPort = web.port();
        }
        // The inner scope has destroyed the server by now, so nothing listens on the port and the
        // connection is refused.
        const auto outcome = check(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
        QVERIFY(outcome);
        QVERIFY(!outcome->disabled);
        QVERIFY(!outcome->failure.isEmpty());
    }

    void aHostTooSlowLeavesTheBuildOnAfterTheTimeLimit_data() {
        QTest::addColumn<bool>("trickle");
        QTest::newRow("never answers") << false;
        // The status arrives, but the body never ends: the failure is the time limit, not a
        // half-read document.
        QTest::newRow("answers too slowly") << true;
    }

    void aHostTooSlowLeavesTheBuildOnAfterTheTimeLimit() {
        QFETCH(bool, trickle);
        FakeScheduler clock;
        // Installed before the check starts, so that the time limit is scheduled on this clock.
        Scheduler::setInstance(&clock);
        FakeWeb web;
        if (trickle)
            web.trickle(kPath);
        else
            web.hang(kPath);
        BuildSettings settings;
        settings.staticHost = web.address();
        std::optional<RemoteConfigOutcome> outcome;
        checkRemoteConfig([&outcome](const RemoteConfigOutcome& o) { outcome = o; }, settings);
        // The request travels in real time while the time limit runs on the fake clock, so the
        // clock may move only after the request has arrived.
        QTRY_COMPARE(web.seen().size(), std::size_t(1));
        // Time for the status and the first blanks of a trickle to arrive.
        QTest::qWait(300);
        // Stopping one millisecond short and then advancing by one pins the limit exactly: the
        // outcome must be absent before and present after.
        clock.advance(kStartRequestTimeoutMs - 1);
        runPostedCalls();
        QCOMPARE(clock.msToNextDue(), qint64(1)); // the time limit, still waiting
        QVERIFY2(!outcome, "the check ended before its time limit");
        clock.advance(1);
        // The outcome may need further turns of the event loop after the timer fires, hence the
        // retrying check.
        QTRY_VERIFY(outcome);
        QVERIFY(!outcome->disabled);
        QCOMPARE(outcome->failure, QStringLiteral("Request timed out after 10 s"));
    }

    // A skipped check is not an error: the build stays on and, unlike the refused and slow hosts,
    // the failure text is empty.
    void noStaticHostSkipsTheCheck() {
        const auto outcome = check(QString());
        QVERIFY(outcome);
        QVERIFY(!outcome->disabled);
        QCOMPARE(outcome->failure, QString());
    }
};

QTEST_GUILESS_MAIN(TestRemoteConfig)
#include "tst_remote_config.moc"
