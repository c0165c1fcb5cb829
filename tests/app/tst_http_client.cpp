// The HTTP helper against real servers on 127.0.0.1: the deadline covers the whole attempt, the
// body limit cuts an answer off, retries follow the policy and error texts are redacted.

#include "fake_http_server.h"
#include "fake_scheduler.h"
#include "platform/http_client.h"
#include "reports/crash_reports.h"
#include "posted_calls.h"

#include <QNetworkReply>
#include <QTest>

#include <atomic>
#include <optional>

using namespace kestrow;
using kestrow::testing::runPostedCalls;
using kestrow::fakes::FakeHttpServer;
using kestrow::fakes::FakeResponse;
using Failure = HttpResponse::Failure;

// QTest keeps the values of a data row as QVariant, so a FakeResponse column needs its type
// declared. The macro has to stand outside every namespace and before the first addColumn or
// QFETCH that names the type.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// Counted on the fake clock, so a test spends no two seconds on it. The expected error text
// "Request timed out after 2 s" follows from this value and has to change with it.
constexpr int kDeadlineMs = 2000;

// The path is joined to the base address as text before QUrl parses it, so it may carry a query,
// as in "/v1/items?x=1".
HttpRequest requestTo(const FakeHttpServer& server, const QString& path = "/data") {
    HttpRequest request;
    request.url = QUrl(QString::fromStdString(server.baseUrl()) + path);
    request.deadlineMs = kDeadlineMs;
    return request;
}

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    // Deadlines and retry pauses wait on clock_ from here on and move only when a test advances
    // it, while the sockets go on in real time. That is why the tests mix clock_.advance with QTRY
    // waits. The same clock_ serves every function and row, so they check differences such as
    // msToNextDue and no absolute time.
    void init() { Scheduler::setInstance(&clock_); }
    void cleanup() { Scheduler::setInstance(nullptr); }

    void theDeadlineCoversTheWholeAttempt_data() {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("endsByDeadline");
        QTest::addColumn<int>("status");

        FakeResponse silent{200, "{}"};
        silent.delay = std::chrono::hours(24);
        FakeResponse trickling{200, {}};
        trickling.trickle = true;
        FakeResponse slowHeaders{200, R"({"late":true})"};
        slowHeaders.delay = std::chrono::milliseconds(400);

        QTest::newRow("silent server") << silent << true << 0;
        // The status and a blank a second keep arriving, so only a total deadline ends it.
        QTest::newRow("trickling server") << trickling << true << 200;
        // Late, but well within the deadline: not cut off.
        QTest::newRow("slow headers") << slowHeaders << false << 200;
    }

    void theDeadlineCoversTheWholeAttempt() {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, endsByDeadline);
        QFETCH(int, status);
        FakeHttpServer server([answer](const auto&) { return answer; });

        std::optional<HttpResponse> response;
        sendHttp(requestTo(server), [&](const HttpResponse& r) { response = r; });
        // The request must have reached the server before the clock moves, or the deadline would
        // end an attempt that had not got that far.
        QTRY_COMPARE(server.requests().size(), std::size_t(1));
        // This branch leaves clock_ alone: the 400 ms of the slow headers pass in real time during
        // QTRY_VERIFY.
        if (!endsByDeadline) {
            QTRY_VERIFY(response.has_value());
            QVERIFY(response->answered());
            QCOMPARE(response->body, QByteArray(R"({"late":true})"));
            return;
        }
        // Time for the status and the first blanks of a trickle to reach the client.
        QTest::qWait(300);
        // Stops at 1999 of 2000 ms. Running the posted calls then delivers any answer already
        // queued, so an early end would show in the next check.
        clock_.advance(kDeadlineMs - 1);
        runPostedCalls();
        QVERIFY2(!response.has_value(), "ended before its deadline");
        QCOMPARE(clock_.msToNextDue(), qint64(1)); // the deadline, still waiting
        clock_.advance(1);
        QTRY_VERIFY(response.has_value());
        QCOMPARE(response->failure, Failure::timedOut);
        QCOMPARE(response->error, QStringLiteral("Request timed out after 2 s"));
        // A silent server never sent a status line, which leaves 0. The trickling one did, so its
        // 200 is kept, although the blanks received so far are dropped from the body.
        QCOMPARE(response->status, status);
        QCOMPARE(response->body, QByteArray());
    }

    // Guards the row above: a gzip-compressed trickle would reach the client as silence.
    void theFakeTrickleReachesAClientThatAcceptsGzip() {
        FakeResponse trickling{200, {}};
        trickling.trickle = true;
        FakeHttpServer server([trickling](const auto&) { return trickling; });
        QNetworkRequest request(QUrl(QString::fromStdString(server.baseUrl()) + "/data"));
        // Setting this header by hand also turns off Qt's own unpacking, so the bytes read below
        // are the ones on the wire.
        request.setRawHeader("Accept-Encoding", "gzip");
        std::unique_ptr<QNetworkReply> reply(threadNetworkManager().get(request));
        // Two blanks: the first and the one a second later, as written.
        QTRY_VERIFY(reply->bytesAvailable() >= 2);
        QCOMPARE(reply->read(2), QByteArray("  "));
        // The trickle has no end of its own, so the reply is still open here and has to be aborted
        // before it and the server are destroyed.
        QVERIFY(!reply->isFinished());
        reply->abort();
    }

    void aBodyOverTheLimitIsCutOff_data() {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("announced length") << false;
        QTest::newRow("chunked, no length") << true;
    }

    void aBodyOverTheLimitIsCutOff() {
        QFETCH(bool, chunked);
        FakeHttpServer server([](const auto&) {
            return FakeResponse{200, std::string(5000, 'x')};
        });
        FakeHttpServer trickler([](const auto&) {
            FakeResponse endless{200, {}};
            endless.trickle = true;
            return endless;
        });
        HttpRequest request = requestTo(chunked ? trickler : server);
        // One byte over the limit is enough: 5000 against 4999. With the trickle the limit is 0,
        // which means no body at all and not "no limit", so the first blank already ends the
        // request.
        request.maxBodyBytes = chunked ? 0 : 4999;

        std::optional<HttpResponse> response;
        sendHttp(request, [&](const HttpResponse& r) { response = r; });
        QTRY_VERIFY(response.has_value());
        QCOMPARE(response->failure, Failure::bodyTooLarge);
        QCOMPARE(response->error,
                 QStringLiteral("Response body larger than %1 bytes").arg(request.maxBodyBytes));
        QCOMPARE(response->body, QByteArray());

        // At the limit exactly, the answer is whole.
        request = requestTo(server);
        request.maxBodyBytes = 5000;
        // Without the reset the wait below would pass at once on the answer of the first request.
        response.reset();
        sendHttp(request, [&](const HttpResponse& r) { response = r; });
        QTRY_VERIFY(response.has_value());
        QVERIFY(response->isSuccess());
        QCOMPARE(response->body.size(), 5000);
    }

    void retriesFollowThePolicy_data() {
        QTest::addColumn<int>("failingStatus");
        QTest::addColumn<int>("failingAnswers"); // answers with that status before a 200
        QTest::addColumn<int>("attempts");       // allowed by the policy
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<int>("expectedRequests");
        QTest::newRow("no policy: one attempt") << 503 << 1 << 1 << 503 << 1;
        // Requests one and two get 503 and the third gets 200, so there are three requests with
        // two pauses between them. In the row below five failures are ready but only three
        // attempts allowed, so the last 503 is handed over.
        QTest::newRow("succeeds on the third") << 503 << 2 << 3 << 200 << 3;
        QTest::newRow("gives up after three") << 503 << 5 << 3 << 503 << 3;
        QTest::newRow("500 is the first status tried again") << 500 << 1 << 3 << 200 << 2;
    }

    void retriesFollowThePolicy() {
        QFETCH(int, failingStatus);
        QFETCH(int, failingAnswers);
        QFETCH(int, attempts);
        QFETCH(int, expectedStatus);
        QFETCH(int, expectedRequests);
        // Atomic, so that the count also holds if the handler runs on another thread than the
        // test. It is raised before the comparison: with failingAnswers at 2, requests 1 and 2
        // fail and request 3 succeeds.
        std::atomic<int> served = 0;
        FakeHttpServer server([&](const auto&) {
            return ++served <= failingAnswers ? FakeResponse{failingStatus, "busy"}
                                              : FakeResponse{200, "ok"};
        });
        HttpRequest request = requestTo(server);
        request.retry.attempts = attempts;
        // Must differ from kDeadlineMs. The loop below recognises a pause by 1000 ms on the clock,
        // while an attempt under way shows up to 2000.
        request.retry.delayMs = 1000;

        std::optional<HttpResponse> response;
        sendHttp(request, [&](const HttpResponse& r) { response = r; });
        // One round for each pause, so expectedRequests - 1 rounds and none when a single request
        // is expected. During a round, pause is also the number of requests sent so far.
        for (int pause = 1; pause < expectedRequests; ++pause) {
            // The failed answer is in once the pause before the next attempt waits on the clock
            // (while an attempt is under way, its deadline does).
            QTRY_COMPARE(clock_.msToNextDue(), qint64(1000));
            QCOMPARE(server.requests().size(), std::size_t(pause));
            QVERIFY2(!response.has_value(), "ended before its retries");
            clock_.advance(999);
            QCOMPARE(clock_.msToNextDue(), qint64(1)); // still pausing
            clock_.advance(1);
        }
        QTRY_VERIFY(response.has_value());
        QCOMPARE(response->status, expectedStatus);
        // Counts the attempts made and not those allowed: the 500 row may use three but ends with
        // 2.
        QCOMPARE(response->attempts, expectedRequests);
        QCOMPARE(server.requests().size(), std::size_t(expectedRequests));
    }

    void aStatusThatDoesNotRetryEndsAtOnce() {
        FakeHttpServer server([](const auto&) { return FakeResponse{404, "missing"}; });
        HttpRequest request = requestTo(server);
        request.retry.attempts = 3;
        std::optional<HttpResponse> response;
        sendHttp(request, [&](const HttpResponse& r) { response = r; });
        QTRY_VERIFY(response.has_value());
        // A 404 is still an answer: answered() tells that the server replied, isSuccess() that the
        // status was a good one.
        QVERIFY(response->answered());
        QVERIFY(!response->isSuccess());
        QCOMPARE(response->status, 404);
        QCOMPARE(response->body, QByteArray("missing"));
        QCOMPARE(response->attempts, 1);
    }

    void sendsMethodHeadersAndBody() {
        FakeHttpServer server([](const auto&) { return FakeResponse{201, "made"}; });
        HttpRequest request = requestTo(server, "/v1/items?x=1");
        request.method = "POST";
        request.headers = {{"Content-Type", "application/json"}, {"X-Kind", "test"}};
        request.body = R"({"a":1})";
        std::optional<HttpResponse> response;
        sendHttp(request, [&](const HttpResponse& r) { response = r; });
        QTRY_VERIFY(response.has_value());
        QCOMPARE(response->status, 201);
        const auto seen = server.requests().at(0);
        QCOMPARE(seen.method, std::string("POST"));
        QCOMPARE(seen.target, std::string("/v1/items?x=1"));
        // value_or turns an absent header into an empty text, so the comparison fails instead of
        // reading an empty optional.
        QCOMPARE(seen.header("X-Kind").value_or(""), std::string("test"));
        QCOMPARE(seen.body, std::string(R"({"a":1})"));
    }

    void aConnectionErrorIsRedacted() {
        // The server lives just long enough to be given a free port. Once the inner block has
        // closed it, a connection to that port is refused.
        int closedPort = 0;
        {
            FakeHttpServer gone([](const auto&) { return FakeResponse{}; });
            closedPort = gone.port();
        }
        const QString secret = QStringLiteral("sk-secretvalue-123456789");
        // Registered before the request goes out, because the secret is part of the address and an
        // error text may quote that address.
        CrashReports::addSecret(secret);
        HttpRequest request;
        request.url =
            QUrl(QStringLiteral("http://127.0.0.1:%1/v1?key=%2").arg(closedPort).arg(secret));
        std::optional<HttpResponse> response;
        sendHttp(request, [&](const HttpResponse& r) { response = r; });
        QTRY_VERIFY(response.has_value());
        QCOMPARE(response->failure, Failure::notConnected); // refused: nothing was sent
        // An empty text would pass the next check without showing anything about redaction.
        QVERIFY(!response->error.isEmpty());
        QVERIFY2(!response->error.contains(secret), qPrintable(response->error));
    }

    void destroyingTheContextCancels() {
        FakeResponse silent{200, "{}"};
        silent.delay = std::chrono::hours(24);
        FakeHttpServer server([silent](const auto&) { return silent; });
        auto context = std::make_unique<QObject>();
        bool called = false;
        sendHttp(
            requestTo(server), [&](const HttpResponse&) { called = true; }, context.get());
        // Makes sure the context is destroyed during a running attempt and not before it starts.
        QTRY_COMPARE(server.requests().size(), std::size_t(1));
        context.reset();
        // Goes to the moment when the deadline would have reported a timeout. The callback must
        // stay silent then too, and nothing, such as a retry, may be left waiting on the clock.
        clock_.advance(kDeadlineMs);
        runPostedCalls();
        QVERIFY(!called);
        QCOMPARE(clock_.pendingCount(), std::size_t(0));
    }

    void serviceAddressJoinsABuildSettingAndAPath_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        // A host without a scheme gets https, and slashes at the end are dropped, however many, so
        // that the path brings the only one. An address that names its scheme keeps it, together
        // with its port.
        QTest::newRow("bare host") << "api.example.com"
                                   << "https://api.example.com/v1/x";
        QTest::newRow("slash at the end") << "api.example.com//"
                                          << "https://api.example.com/v1/x";
        QTest::newRow("address") << "http://127.0.0.1:8080/"
                                 << "http://127.0.0.1:8080/v1/x";
    }

    void serviceAddressJoinsABuildSettingAndAPath() {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QCOMPARE(serviceAddress(base, QStringLiteral("/v1/x")), expected);
    }

private:
    FakeScheduler clock_;
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
