// The AI client: which key, which model, the request it sends and the texts of its failures;
// the own key's store and the move of an older version's key into it.

#include "ai/ai_client.h"
#include "reports/crash_reports.h"
#include "fake_chat_service.h"
#include "fake_scheduler.h"
#include "fake_secure_storage.h"
#include "platform/preferences.h"
#include "recording_navigation.h"
#include "test_preferences.h"
#include "posted_calls.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace kestrow;
using kestrow::ai::AiMessage;
using kestrow::ai::Outcome;
using kestrow::fakes::FakeChatService;
using kestrow::fakes::FakeResponse;
using kestrow::testing::FakeSecureStorage;
using kestrow::testing::RecordingNavigation;
using kestrow::testing::runPostedCalls;
using kestrow::testing::TestPreferences;

namespace {

// The same words serve a 401 from the service and a run without a key, so both tests compare with
// this one text.
const QString kRejected = QStringLiteral(
    "OpenAI rejected the API key. Add your own key in Settings (the gear at the top right of "
    "Create and Library).");

// The request body as the service documents it: only the model and the messages, every role but
// system and assistant sent as user.
std::string goldenBody() {
    QFile file(QStringLiteral(KESTROW_SOURCE_DIR "/tests/fixtures/ai/chat_request.json"));
    // Ends the whole program, because QVERIFY returns without a value and cannot be used in a
    // function that has to give one back.
    if (!file.open(QIODevice::ReadOnly)) qFatal("chat_request.json is missing");
    return file.readAll().toStdString();
}

// Turns a call that answers through a callback into one that returns the answer, running the event
// loop meanwhile. An answer given before start returns works too, as the result is looked at
// afterwards.
template <class T> T waitFor(std::function<void(std::function<void(T)>)> start) {
    std::optional<T> result;
    // The callback writes into a local variable. On a timeout qFatal ends the program, so a late
    // answer cannot reach that variable after the function has returned.
    start([&result](T value) { result = std::move(value); });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 20000))
        qFatal("no answer within 20 s");
    return *result;
}

QString keyInUse() {
    return waitFor<QString>([](auto done) { AiClient::key(done); });
}

// The reply text, or the failure's message.
QString textOf(const Outcome<std::string>& outcome) {
    // get() throws when the outcome is a failure. The prefix puts answers and failures into one
    // string, so a table needs a single expected column for both.
    try {
        return QString::fromStdString(outcome.get());
    } catch (const std::exception& error) {
        return QStringLiteral("failed: ") + QString::fromUtf8(error.what());
    }
}

QString completion(const std::vector<AiMessage>& messages = {{"user", "hello"}}) {
    // Capturing the messages by reference works because waitFor does not return before the answer
    // is in.
    return textOf(waitFor<Outcome<std::string>>(
        [&messages](auto done) { AiClient::complete(messages, done); }));
}

void setPreference(const QString& key, const QString& value) {
    bool written = false;
    Preferences::getInstance([&](Preferences* preferences) {
        preferences->setString(key, value, [&written](bool) { written = true; });
    });
    // Waits for the write to be confirmed, so that the code under test reads the new value.
    QVERIFY(QTest::qWaitFor([&written] { return written; }, 5000));
}

std::optional<QString> preference(const QString& key) {
    return waitFor<std::optional<QString>>([&key](auto done) {
        // The key and the callback are copied into the inner function, which may run after the
        // outer one has returned.
        Preferences::getInstance(
            [done, key](Preferences* preferences) { done(preferences->getString(key)); });
    });
}

QString modelSent(const std::string& body) {
    return QString::fromStdString(json::textOf(json::parse(body).asObject(), "model"));
}

void writeFile(const QString& path, const QByteArray& content) {
    // Opening a file for writing does not create its folder, so that comes first. The content is
    // on disk when the function returns, because the QFile closes as it goes out of scope.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A chat service at the socket level, on 127.0.0.1: it reads each whole request, counts it, and
// then either closes the connection without a byte of answer or answers one completion.
class RawPeer : public QTcpServer {
public:
    enum Mode { drop, answer };
    explicit RawPeer(Mode mode, quint16 port = 0) : mode_(mode) {
        // Port 0 lets the system pick a free port. A given port is used to come up again at an
        // address the client already knows.
        if (!listen(QHostAddress::LocalHost, port)) qFatal("raw peer: cannot listen");
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Takes connections until none is waiting, in case more than one has queued up by the
            // time the signal is handled.
            while (QTcpSocket* socket = nextPendingConnection()) {
                // The socket is the context object, so this connection ends together with it.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    int requests() const { return requests_; }

private:
    void read(QTcpSocket* socket) {
        // A request can arrive in several pieces, so the bytes are collected per socket until it
        // is whole.
        QByteArray& seen = buffers_[socket];
        seen += socket->readAll();
        const qsizetype end = seen.indexOf("\r\n\r\n");
        // The blank line that ends the headers is not here yet; the next readyRead goes on from
        // the bytes kept so far.
        if (end < 0) return;
        // Stays 0 for a request without the header, which then counts as whole right after its
        // blank line.
        qsizetype length = 0;
        for (const QByteArray& line : seen.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // The 4 stands for the blank line's own bytes. With the headers ending at 120 and a body
        // of 30, the request is whole at 154 bytes.
        if (seen.size() < end + 4 + length) return;
        // The variable seen refers to this entry, so it must not be used from here on.
        buffers_.remove(socket);
        ++requests_;
        if (mode_ == answer) {
            const QByteArray body = QByteArray::fromStdString(FakeChatService::reply("answered").body);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                          "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // Closes once the bytes just written have gone out; abort() here could throw the
            // answer away.
            socket->disconnectFromHost();
        } else {
            // Drops the connection at once. The client has sent its whole request by now and gets
            // no byte back.
            socket->abort();
        }
    }

    Mode mode_;
    int requests_ = 0;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

} // namespace

// Needed for FakeResponse to be a column of a QTest table. The macro has to stand outside any
// namespace, hence the full name.
Q_DECLARE_METATYPE(kestrow::fakes::FakeResponse)

class TestAiClient : public QObject {
    Q_OBJECT

    TestPreferences preferences_;
    // Held as optionals so that init() can replace them for each test; none of the three exists
    // before the first init().
    std::optional<FakeSecureStorage> store_;
    std::optional<FakeChatService> chat_;
    std::optional<QTemporaryDir> home_;

private slots:
    // QTest calls this before each test and before each row of its table, so rows cannot see one
    // another's keys, requests or files.
    void init() {
        preferences_.reset();
        store_.emplace();
        chat_.emplace();
        home_.emplace();
        // Sends the client to the new fake service, which may listen on another address than the
        // one before it.
        qputenv("KESTROW_OPENAI_URL", chat_->baseUrl().c_str());
        qputenv("HOME", home_->path().toUtf8());
        // The client looks at USERPROFILE before HOME, so a value from the machine would hide the
        // temporary home folder.
        qunsetenv("USERPROFILE");
        // Keys set on the developer's machine must not leak in: the tests count on finding only
        // the keys they set.
        qunsetenv("OPENAI_API_KEY");
        qunsetenv("KESTROW_OPENAI_SHARED_KEY");
        qunsetenv("KESTROW_OPENAI_OLD_SHARED_KEY_ENDING");
        // The client and the credentials remember things for a whole run, such as the chosen model
        // and whether the old key was moved. Without the resets one row's choice would decide the
        // next.
        AiClient::resetForTests();
        OpenAiCredentials::resetForTests();
        CrashReports::resetForTests();
    }

    void keyComesFromTheFirstSourceThatHasOne_data() {
        QTest::addColumn<QString>("own");
        // Null and blank differ here: with null no file is written, while the third row writes a
        // file that holds nothing but white space.
        QTest::addColumn<QByteArray>("file"); // null: no key file
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QByteArray>("shared");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("shared_in_use");

        QTest::newRow("own key wins") << "own-key" << QByteArray("file-key") << QByteArray("env-key")
                                      << QByteArray("shared-key") << "own-key" << false;
        QTest::newRow("key file next") << "" << QByteArray(" file-key\n") << QByteArray("env-key")
                                       << QByteArray("shared-key") << "file-key" << false;
        // The blank file counts as no key and the search goes on, and the key taken from the
        // environment loses its blanks.
        QTest::newRow("blank key file skipped")
            << "" << QByteArray("  \n\t\n") << QByteArray(" env-key \n") << QByteArray("shared-key")
            << "env-key" << false;
        QTest::newRow("built-in key last") << "" << QByteArray() << QByteArray()
                                           << QByteArray(" shared-key ") << "shared-key" << true;
        // Without a key the answer is an empty text, and that still counts as using the shared
        // key.
        QTest::newRow("no key anywhere")
            << "" << QByteArray() << QByteArray() << QByteArray() << "" << true;
    }
    void keyComesFromTheFirstSourceThatHasOne() {
        QFETCH(QString, own);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, environment);
        QFETCH(QByteArray, shared);
        QFETCH(QString, expected);
        QFETCH(bool, shared_in_use);

        // Put straight into the fake store, so the row does not depend on saving a key through the
        // client.
        if (!own.isEmpty()) store_->items.insert(QStringLiteral("openai_api_key"), own);
        if (!file.isNull()) writeFile(home_->filePath(QStringLiteral(".kestrow/openai_key")), file);
        if (!environment.isEmpty()) qputenv("OPENAI_API_KEY", environment);
        if (!shared.isEmpty()) qputenv("KESTROW_OPENAI_SHARED_KEY", shared);

        QCOMPARE(keyInUse(), expected);
        QCOMPARE(waitFor<bool>([](auto done) { AiClient::usingSharedKey(done); }), shared_in_use);
        // Tells whether a shared key exists, not whether it is used: in the first row it is true
        // while shared_in_use is false.
        QCOMPARE(AiClient::hasBuiltInKey(), !shared.trimmed().isEmpty());
    }

    // Only the path is worked out here, so none of these folders has to exist.
    void keyFileIsInTheFirstHomeFolderSet_data() {
        QTest::addColumn<QByteArray>("userProfile");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("keyFile");
        QTest::newRow("the user profile first")
            << QByteArray("/profile") << QByteArray("/home/me") << "/profile/.kestrow/openai_key";
        QTest::newRow("else the home folder")
            << QByteArray() << QByteArray("/home/me") << "/home/me/.kestrow/openai_key";
        QTest::newRow("else the current folder") << QByteArray() << QByteArray()
                                                 << "./.kestrow/openai_key";
    }
    void keyFileIsInTheFirstHomeFolderSet() {
        QFETCH(QByteArray, userProfile);
        QFETCH(QByteArray, home);
        QFETCH(QString, keyFile);
        // The list takes its element type from the first entry, which is why that one is spelt as
        // a pair and the second needs only braces.
        for (const auto& [name, value] : {std::pair("USERPROFILE", userProfile), {"HOME", home}}) {
            // An empty column means that the variable is absent, not that it is set to nothing.
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        QCOMPARE(AiClient::keyFile(), keyFile);
    }

    void keyFileWithoutAHomeIsInTheCurrentFolder() {
        qunsetenv("HOME");
        QCOMPARE(AiClient::keyFile(), QStringLiteral("./.kestrow/openai_key"));
        // The current folder belongs to the whole process, so it is noted here and put back below.
        const QString before = QDir::currentPath();
        QDir::setCurrent(home_->path());
        writeFile(QStringLiteral(".kestrow/openai_key"), "relative-key\n");
        const QString key = keyInUse();
        // Restored before the comparison: a failing QCOMPARE returns at once and would leave later
        // tests in a temporary folder that is about to go.
        QDir::setCurrent(before);
        QCOMPARE(key, QStringLiteral("relative-key"));
    }

    void modelIsChosenOncePerRun_data() {
        QTest::addColumn<QString>("preference");
        QTest::addColumn<int>("listStatus");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("expected");
        // Tells a remembered choice from a repeated one: 1 means that the second completion used
        // the first one's model without asking again.
        QTest::addColumn<int>("listRequests"); // after two completions

        QTest::newRow("preference skips the list")
            << "gpt-4o" << 200 << QStringList{"gpt-5.4-mini"} << "gpt-4o" << 0;
        // The client's own order decides, not the order of the list: gpt-4o-mini is listed first,
        // yet gpt-4.1-mini is taken.
        QTest::newRow("first preferred of the list")
            << "" << 200 << QStringList{"gpt-4o-mini", "gpt-4.1-mini", "o3"} << "gpt-4.1-mini" << 1;
        QTest::newRow("newest candidate first")
            << "" << 200 << QStringList{"gpt-5-mini", "gpt-5.4-mini"} << "gpt-5.4-mini" << 1;
        // Neither listed model is a candidate, so the client falls back on gpt-4o-mini though the
        // list lacks it, and keeps that choice for the second completion.
        QTest::newRow("no candidate listed")
            << "" << 200 << QStringList{"o3", "gpt-4o"} << "gpt-4o-mini" << 1;
        // The same fallback is used for both completions but not kept, because the list could not
        // be read: each of them asks for it, which makes 2.
        QTest::newRow("failed list is asked again")
            << "" << 404 << QStringList{"gpt-4.1-mini"} << "gpt-4o-mini" << 2;
    }
    void modelIsChosenOncePerRun() {
        QFETCH(QString, preference);
        QFETCH(int, listStatus);
        QFETCH(QStringList, listed);
        QFETCH(QString, expected);
        QFETCH(int, listRequests);

        qputenv("OPENAI_API_KEY", "sk-test");
        if (!preference.isEmpty()) setPreference(QStringLiteral("openai_model"), preference);
        std::vector<std::string> ids;
        for (const QString& id : listed)
            ids.push_back(id.toStdString());
        chat_->setModels(ids);
        // Replaces the list set just above with a failure, so the listed names must not show up in
        // the choice.
        if (listStatus != 200)
            chat_->setModelsResponse({listStatus, FakeChatService::errorBody("down")});
        chat_->addCompletion(FakeChatService::reply("one"));
        chat_->addCompletion(FakeChatService::reply("two"));

        QCOMPARE(completion(), QStringLiteral("one"));
        QCOMPARE(completion(), QStringLiteral("two"));
        const auto bodies = chat_->completionBodies();
        // Checked before the bodies are indexed below.
        QCOMPARE(bodies.size(), std::size_t(2));
        QCOMPARE(modelSent(bodies[0]), expected);
        QCOMPARE(modelSent(bodies[1]), expected);
        QCOMPARE(int(chat_->requestsTo("/v1/models").size()), listRequests);
    }

    void requestBodyHasOnlyTheModelAndTheMessages() {
        qputenv("OPENAI_API_KEY", "sk-golden");
        chat_->addCompletion(FakeChatService::reply("fine"));
        // The quotes and the line break test the escaping, and the role tool tests that an unknown
        // role goes out as user.
        QCOMPARE(completion({{"system", "Be brief."},
                             {"user", "Hi \"there\"\n"},
                             {"assistant", "Hello."},
                             {"tool", "odd role"}}),
                 QStringLiteral("fine"));

        const auto requests = chat_->requestsTo("/v1/chat/completions");
        QCOMPARE(requests.size(), std::size_t(1));
        QCOMPARE(requests[0].method, std::string("POST"));
        QCOMPARE(requests[0].header("Authorization"), std::optional<std::string>("Bearer sk-golden"));
        // Compares the exact text, so a changed order of fields or a changed blank fails as much
        // as an added field.
        QCOMPARE(requests[0].body, goldenBody());
        // The request for the model list carries the same key as the completion.
        QCOMPARE(chat_->requestsTo("/v1/models")[0].header("Authorization"),
                 std::optional<std::string>("Bearer sk-golden"));
    }

    void answersAndFailuresReadAsTheUserSeesThem_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        // The second argument chooses the shape of the content: one text, or a list of text items.
        const auto reply = [](const std::string& text, bool items) {
            return QByteArray::fromStdString(FakeChatService::reply(text, items).body);
        };
        const auto error = [](const std::string& message) {
            return QByteArray::fromStdString(FakeChatService::errorBody(message));
        };
        QTest::newRow("content as one text") << 200 << reply("a\nb", false) << "a\nb";
        QTest::newRow("content as text items") << 200 << reply("a\nb\nc", true) << "a\nb\nc";
        // An item without text adds nothing, and the rest is joined without a separator: "x" and
        // "y" give "xy".
        QTest::newRow("items without text")
            << 200
            << QByteArray(R"({"choices":[{"message":{"content":[{"type":"text","text":"x"},)"
                          R"({"type":"refusal"},{"type":"text","text":"y"}]}}]})")
            << "xy";
        // A message without content is a successful empty answer, whereas the next row, with no
        // message at all, is a failure.
        QTest::newRow("no content") << 200 << QByteArray(R"({"choices":[{"message":{}}]})") << "";
        QTest::newRow("no choices") << 200 << QByteArray(R"({"choices":[]})")
                                    << "failed: OpenAI sent back an empty answer.";
        QTest::newRow("401") << 401 << error("Incorrect API key provided") << "failed: " + kRejected;
        QTest::newRow("429") << 429 << error("Rate limit reached")
                             << "failed: OpenAI says the key is out of quota or rate-limited: "
                                "Rate limit reached";
        QTest::newRow("other status, service message")
            << 400 << error("Invalid model") << "failed: OpenAI request failed (400): Invalid model";
        // The body is not the service's JSON error, so its plain text is shown in place of a
        // message.
        QTest::newRow("other status, body text")
            << 403 << QByteArray("forbidden here") << "failed: OpenAI request failed (403): forbidden here";
        // With nothing in the body, a sentence made from the status code fills the gap.
        QTest::newRow("other status, empty body")
            << 404 << QByteArray()
            << "failed: OpenAI request failed (404): Request failed with status code 404";
        // The key in this row is the one the test puts into the environment; changing one means
        // changing the other.
        QTest::newRow("the key never shows")
            << 400 << error("Incorrect API key provided: sk-secret-123456")
            << "failed: OpenAI request failed (400): Incorrect API key provided: [redacted]";
        QTest::newRow("the key never shows in a body text")
            << 403 << QByteArray("no access for sk-secret-123456 from here")
            << "failed: OpenAI request failed (403): no access for [redacted] from here";
        QTest::newRow("the key never shows in a 429")
            << 429 << error("Quota of sk-secret-123456 used up")
            << "failed: OpenAI says the key is out of quota or rate-limited: Quota of [redacted] used up";
    }
    void answersAndFailuresReadAsTheUserSeesThem() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);

        qputenv("OPENAI_API_KEY", "sk-secret-123456");
        FakeResponse answer{status, body.toStdString()};
        // A 429 is tried again, at once when the service says so, up to the last attempt.
        answer.headers = {{"Retry-After", "0"}};
        // Each attempt uses up one queued answer, so a 429 needs as many as there are attempts,
        // while the other statuses in the table are asked for once.
        for (int i = 0; i < (status == 429 ? AiClient::kAttempts : 1); ++i)
            chat_->addCompletion(answer);
        QCOMPARE(completion(), expected);
    }

    // The service's error text is shown to the user: a key it echoes is masked there, also one
    // that no key pattern would know.
    void aServerErrorEchoingTheKeyShowsItMasked_data() {
        QTest::addColumn<QByteArray>("body");
        // This has to be the same text as the key set in the test below, since the masking is
        // meant to work on the key in use.
        const std::string key = "orz6Yh8Di0Kk0Zx4Xv0Fu5";
        QTest::newRow("service message")
            << QByteArray::fromStdString(FakeChatService::errorBody("key " + key + " is broken"));
        QTest::newRow("body text") << QByteArray::fromStdString("key " + key + " is broken");
    }
    void aServerErrorEchoingTheKeyShowsItMasked() {
        QFETCH(QByteArray, body);
        qputenv("OPENAI_API_KEY", "orz6Yh8Di0Kk0Zx4Xv0Fu5");
        // One answer is enough, because a 500 is not sent again.
        chat_->addCompletion({500, body.toStdString()});
        QCOMPARE(completion(), QString("failed: OpenAI request failed (500): key [redacted] is broken"));
    }

    // Which failed completions go out again, after how long on the clock, and how many requests
    // the service received in all.
    void aiRequestTiming_data() {
        QTest::addColumn<FakeResponse>("first");
        // A moment shortly before the retry is due, at which the second request must not have gone
        // out yet.
        QTest::addColumn<int>("notBeforeMs");
        QTest::addColumn<int>("retryMs"); // -1: never sent again
        QTest::addColumn<QString>("expected");

        // A null second argument leaves the header out, which is a different case from a pause of
        // 0 seconds.
        auto refusal = [](int status, const char* retryAfter) {
            FakeResponse answer{status, FakeChatService::errorBody("first")};
            if (retryAfter) answer.headers = {{"Retry-After", retryAfter}};
            return answer;
        };
        // Retry-After counts in seconds, so "5" means 5000 ms: nothing may be sent by 4900, and
        // the request goes out at 5000.
        QTest::newRow("429 with Retry-After") << refusal(429, "5") << 4900 << 5000 << "second";
        // Without the header the pause is 2 seconds.
        QTest::newRow("429 without Retry-After") << refusal(429, nullptr) << 1900 << 2000 << "second";
        // 600 seconds would be 600,000 ms; the client waits no longer than 20,000.
        QTest::newRow("503 with a long Retry-After, capped")
            << refusal(503, "600") << 19'900 << 20'000 << "second";
        // A 500 is final, unlike the 503 above, so its message reaches the user at once.
        QTest::newRow("500") << refusal(500, nullptr) << 0 << -1
                             << "failed: OpenAI request failed (500): first";
        QTest::newRow("400") << refusal(400, nullptr) << 0 << -1
                             << "failed: OpenAI request failed (400): first";
        QTest::newRow("401") << refusal(401, nullptr) << 0 << -1 << "failed: " + kRejected;
        FakeResponse slow = FakeChatService::reply("a long completion");
        slow.delay = std::chrono::milliseconds(1500);
        QTest::newRow("slow answer") << slow << 0 << -1 << "a long completion";
    }
    void aiRequestTiming() {
        QFETCH(FakeResponse, first);
        QFETCH(int, notBeforeMs);
        QFETCH(int, retryMs);
        QFETCH(QString, expected);
        qputenv("OPENAI_API_KEY", "sk-test");
        // With the model set, the client skips the model list, so the completion is the only
        // traffic that the test has to time.
        setPreference(QStringLiteral("openai_model"), QStringLiteral("gpt-4o-mini"));
        chat_->addCompletion(first);
        // Queued for the rows without a retry as well: if the client did ask again, the second
        // request would be answered and show up in the count at the end.
        chat_->addCompletion(FakeChatService::reply("second"));
        FakeScheduler clock;
        // The scheduler holds a plain pointer to a local clock, so it has to be given up before
        // the function ends.
        Scheduler::setInstance(&clock);

        std::optional<Outcome<std::string>> outcome;
        AiClient::complete({{"user", "hello"}},
                           [&outcome](Outcome<std::string> o) { outcome = std::move(o); });
        // Waits in real time, since the request travels over a real socket; the pauses between
        // attempts run on the fake clock.
        QVERIFY(QTest::qWaitFor([&] { return chat_->completionBodies().size() == 1; }, 5000));
        if (retryMs >= 0) {
            // The pause has begun once the first answer is in.
            QVERIFY(QTest::qWaitFor(
                [&] { return clock.msToNextDue() >= 0 && clock.msToNextDue() <= retryMs; }, 5000));
            clock.advance(notBeforeMs);
            // Gives a request that was sent too early the time to arrive, so that the count below
            // would catch it.
            QTest::qWait(50);
            QCOMPARE(chat_->completionBodies().size(), std::size_t(1));
            // Moves on by the rest only: 4900 and 100 make the 5000 at which the retry is due.
            clock.advance(retryMs - notBeforeMs);
        } else {
            // Well past the 30 s a request used to be cut at, yet within the two minutes.
            clock.advance(100'000);
        }
        QVERIFY(QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 5000));
        Scheduler::setInstance(nullptr);
        QCOMPARE(textOf(*outcome), expected);
        // One request when the answer is final, two when it is sent again.
        QCOMPARE(int(chat_->completionBodies().size()), retryMs >= 0 ? 2 : 1);
    }

    // A service that may have read the request is never sent it again: it said nothing for two
    // minutes, or the connection broke after the request went out.
    void aRequestTheServiceMayHaveReadIsSentOnce() {
        qputenv("OPENAI_API_KEY", "sk-test");
        // Keeps the model list out of the way, so that the deadline concerns the completion alone.
        setPreference(QStringLiteral("openai_model"), QStringLiteral("gpt-4o-mini"));
        FakeScheduler clock;
        Scheduler::setInstance(&clock);

        FakeResponse silent = FakeChatService::reply("too late");
        // Far longer than the client's deadline, so the answer cannot come in first.
        silent.delay = std::chrono::hours(1);
        chat_->addCompletion(silent);
        std::optional<Outcome<std::string>> outcome;
        auto start = [&outcome] {
            // Clears the first result, since the second wait below would otherwise end at once on
            // the old one.
            outcome.reset();
            AiClient::complete({{"user", "hello"}},
                               [&outcome](Outcome<std::string> o) { outcome = std::move(o); });
        };
        start();
        QVERIFY(QTest::qWaitFor([&] { return chat_->completionBodies().size() == 1; }, 5000));
        // Stops one millisecond short of the deadline, where the request must still be open; the
        // single millisecond added below ends it.
        clock.advance(AiClient::kTotalDeadlineMs - 1);
        QTest::qWait(50);
        QVERIFY(!outcome);
        clock.advance(1);
        QVERIFY(QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 5000));
        QCOMPARE(textOf(*outcome),
                 QStringLiteral("failed: The AI service did not answer within 2 minutes."));
        // A minute is longer than the 20 seconds at which a pause is capped, so a retry would have
        // gone out by now.
        clock.advance(60'000);
        QTest::qWait(50);
        QCOMPARE(chat_->completionBodies().size(), std::size_t(1));

        RawPeer dropping(RawPeer::drop);
        // Only the address changes between the two completions; the client is not reset, and the
        // second one goes to the new peer.
        qputenv("KESTROW_OPENAI_URL", dropping.address().toUtf8());
        start();
        QVERIFY(QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 5000));
        clock.advance(60'000);
        QTest::qWait(100);
        Scheduler::setInstance(nullptr);
        QCOMPARE(textOf(*outcome),
                 QStringLiteral("failed: The connection to OpenAI broke before its answer arrived. "
                                "Try again."));
        // The peer had read the whole request before it dropped the connection, and no second one
        // followed.
        QCOMPARE(dropping.requests(), 1);
    }

    // A refused connection sent nothing: it is tried again after a pause, and only it says
    // "Could not reach".
    void aRefusedConnectionIsTriedAgain() {
        qputenv("OPENAI_API_KEY", "sk-test");
        setPreference(QStringLiteral("openai_model"), QStringLiteral("gpt-4o-mini"));
        quint16 port = 0;
        {
            // Opened only to learn a free port. It closes at the end of this block, so connecting
            // to that port is refused.
            RawPeer gone(RawPeer::answer);
            port = gone.serverPort();
        }
        qputenv("KESTROW_OPENAI_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(port));
        FakeScheduler clock;
        Scheduler::setInstance(&clock);
        std::optional<Outcome<std::string>> outcome;
        AiClient::complete({{"user", "hello"}},
                           [&outcome](Outcome<std::string> o) { outcome = std::move(o); });
        // Refused; during the pause the service comes up on that port.
        QVERIFY(QTest::qWaitFor([&] { return clock.msToNextDue() == AiClient::kReconnectPauseMs; },
                                5000));
        // Listens on the port that was just refused, while the client is still in its pause.
        RawPeer back(RawPeer::answer, port);
        clock.advance(AiClient::kReconnectPauseMs);
        QVERIFY(QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 5000));
        QCOMPARE(textOf(*outcome), QStringLiteral("answered"));
        // The refused attempt never reached a peer, so the one request counted here is the retry.
        QCOMPARE(back.requests(), 1);

        // Never up: after the last attempt, the words for a connection that failed.
        back.close();
        outcome.reset();
        AiClient::complete({{"user", "hello"}},
                           [&outcome](Outcome<std::string> o) { outcome = std::move(o); });
        // There is one pause fewer than there are attempts, because none follows the last: three
        // attempts would have two pauses.
        for (int pause = 1; pause < AiClient::kAttempts; ++pause) {
            QVERIFY(QTest::qWaitFor(
                [&] { return clock.msToNextDue() == AiClient::kReconnectPauseMs; }, 5000));
            // Each advance lets the next attempt go out; it is refused again and starts the next
            // pause, which the loop then waits for.
            clock.advance(AiClient::kReconnectPauseMs);
        }
        QVERIFY(QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 5000));
        Scheduler::setInstance(nullptr);
        QCOMPARE(textOf(*outcome),
                 QStringLiteral("failed: Could not reach OpenAI. Check the internet connection."));
    }

    void withoutAnyKeyNothingIsSent() {
        // The user reads the same words as after a 401, as the way out is the same: add a key.
        QCOMPARE(completion(), "failed: " + kRejected);
        // Looks at all requests, so asking for the model list without a key would fail here too.
        QVERIFY(chat_->requests().empty());
    }

    void olderVersionsKeyMovesIntoTheStoreOnce_data() {
        QTest::addColumn<QString>("legacy");
        QTest::addColumn<QByteArray>("shared");
        QTest::addColumn<QByteArray>("ending");
        QTest::addColumn<bool>("failWrites");
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        // Whether the old preference is still there after the move.
        QTest::addColumn<bool>("preferenceKept");

        // The key is neither the shared one nor ends like an older one, so it belongs to the user:
        // it goes into the store without its blanks and the preference is removed.
        QTest::newRow("own key moved, trimmed")
            << "  sk-mine  " << QByteArray("sk-shared") << QByteArray("abc1234") << false
            << "sk-mine" << false;
        // The preference holds the shared key itself, which must not turn into the user's own key.
        QTest::newRow("current shared key dropped")
            << "sk-shared" << QByteArray("sk-shared") << QByteArray("abc1234") << false << ""
            << false;
        // An earlier shared key is known only by its last characters: "sk-old-abc1234" ends in
        // "abc1234" and is dropped.
        QTest::newRow("older shared key dropped")
            << "sk-old-abc1234" << QByteArray("sk-shared") << QByteArray("abc1234") << false << ""
            << false;
        // Any text ends with the empty text, so without a check for an unset ending each user's
        // key would be dropped here.
        QTest::newRow("empty ending matches nothing")
            << "sk-old-abc1234" << QByteArray() << QByteArray() << false << "sk-old-abc1234"
            << false;
        // The preference is the only copy of the key while the store refuses it, so it is kept and
        // the key is not lost.
        QTest::newRow("failed write keeps the preference")
            << "sk-mine" << QByteArray() << QByteArray() << true << "" << true;
    }
    void olderVersionsKeyMovesIntoTheStoreOnce() {
        QFETCH(QString, legacy);
        QFETCH(QByteArray, shared);
        QFETCH(QByteArray, ending);
        QFETCH(bool, failWrites);
        QFETCH(QString, stored);
        QFETCH(bool, preferenceKept);

        setPreference(QStringLiteral("openaiapikey"), legacy);
        qputenv("KESTROW_OPENAI_SHARED_KEY", shared);
        qputenv("KESTROW_OPENAI_OLD_SHARED_KEY_ENDING", ending);
        store_->failWrites = failWrites;

        // Reading the own key is what sets off the move; there is no separate call for it.
        QCOMPARE(waitFor<QString>([](auto done) { OpenAiCredentials::own(done); }), stored);
        // For the rows without a stored key, value() gives an empty text for the missing entry,
        // which matches the empty column.
        QCOMPARE(store_->items.value(QStringLiteral("openai_api_key")), stored);
        QCOMPARE(preference(QStringLiteral("openaiapikey")).has_value(), preferenceKept);
        if (failWrites) {
            // A failed write leaves one report, besides the kept preference.
            QCOMPARE(CrashReports::reports().size(), 1);
            QCOMPARE(CrashReports::reports()[0].kind, QStringLiteral("Secure storage"));
        }
        // Once per run: a second read does not try again.
        const qsizetype writes = store_->calls.filter(QStringLiteral("write")).size();
        (void)waitFor<QString>([](auto done) { OpenAiCredentials::own(done); });
        // This also holds for the row in which the write failed: the move is not tried again in
        // the same run.
        QCOMPARE(store_->calls.filter(QStringLiteral("write")).size(), writes);
    }

    void writesRunInOrderAndAnEmptyKeyDeletes() {
        qputenv("OPENAI_API_KEY", "env-key");
        // Neither save is waited for. The read that follows must come after both, or it would give
        // "first" or the key from the environment.
        OpenAiCredentials::saveOwn(QStringLiteral(" first "));
        OpenAiCredentials::saveOwn(QStringLiteral("second"));
        QCOMPARE(keyInUse(), QStringLiteral("second"));

        // A key of blanks is empty once trimmed, so it removes the stored one and the next source
        // in line takes over.
        OpenAiCredentials::saveOwn(QStringLiteral("   "));
        QCOMPARE(keyInUse(), QStringLiteral("env-key"));
        QVERIFY(!store_->items.contains(QStringLiteral("openai_api_key")));
        // Shows that the entry was deleted and not overwritten with an empty text.
        QVERIFY(store_->calls.contains(QStringLiteral("delete openai_api_key")));
    }

    // A failed read is reported quietly: the user is not interrupted by a popup for it.
    void unreadableStoreCountsAsNoOwnKey() {
        RecordingNavigation navigation;
        // With a size set, hasContext() is true, so a popup would have a screen to appear on.
        // Without it, the missing popup at the end would prove little.
        navigation.size = QSize(800, 600);
        qputenv("OPENAI_API_KEY", "env-key");
        store_->failReads = true;
        // The failure does not stop the search for a key: the environment is asked next.
        QCOMPARE(keyInUse(), QStringLiteral("env-key"));
        QCOMPARE(CrashReports::reports().size(), 1);
        QCOMPARE(CrashReports::reports()[0].kind, QStringLiteral("Secure storage"));
        // Runs calls that were put off until later, so that a popup waiting among them would be
        // recorded before the check.
        runPostedCalls();
        QCOMPARE(navigation.popups, QStringList());
    }
};

// Runs without a GUI application: the event loop and the network are enough, as navigation is
// replaced by a recorder.
QTEST_GUILESS_MAIN(TestAiClient)
#include "tst_ai_client.moc"
