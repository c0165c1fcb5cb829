// The secure-store client against the real Secret Service of the test session, through the real
// plug-in and channel.

#include "platform/channel_registry.h"
#include "platform/secure_store.h"
#include "reports/crash_reports.h"
#include "secure_storage_plugin.h"

#include <QJsonObject>
#include <QTest>

#include <optional>

using namespace kestrow;

namespace {

// Takes the optional by reference because the callback fills that same object while the event loop
// runs here. Still empty after 10 seconds, it is returned as such.
std::optional<SecureStoreResult> waitFor(std::optional<SecureStoreResult>& result) {
    (void)QTest::qWaitFor([&result] { return result.has_value(); }, 10000);
    return result;
}

// Makes the asynchronous read a plain call. Without an answer in time the result is a failure
// saying "no answer", so a test fails on its ok check and does not hang.
SecureStoreResult readNow(const QString& key) {
    std::optional<SecureStoreResult> result;
    SecureStore::read(key, [&result](const SecureStoreResult& r) { result = r; });
    return waitFor(result).value_or(SecureStoreResult{false, {}, "test", "no answer"});
}

SecureStoreResult writeNow(const QString& key, const QString& value) {
    std::optional<SecureStoreResult> result;
    SecureStore::write(key, value, [&result](const SecureStoreResult& r) { result = r; });
    return waitFor(result).value_or(SecureStoreResult{false, {}, "test", "no answer"});
}

SecureStoreResult removeNow(const QString& key) {
    std::optional<SecureStoreResult> result;
    SecureStore::remove(key, [&result](const SecureStoreResult& r) { result = r; });
    return waitFor(result).value_or(SecureStoreResult{false, {}, "test", "no answer"});
}

} // namespace

// Talks to a real keyring, so each test uses a key of its own and deletes it afterwards.
class TestSecureStore : public QObject {
    Q_OBJECT

private slots:
    // A skip in initTestCase() skips the tests of the whole class, so no call is made where no
    // store could answer.
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a D-Bus session with an unlocked keyring (scripts/test starts one)");
    }

    void init() {
        // Registered anew for each test, as some replace the channel's handler with their own.
        registerPlugin();
        key_ = QStringLiteral("key_%1").arg(++count_);
    }

    void cleanup() {
        // A test may have left its own handler on the channel, one that holds references to its
        // locals or refuses every call. The real plug-in has to be back before the key can be
        // deleted.
        registerPlugin();
        (void)removeNow(key_);
    }

    void readsWritesOverwritesAndDeletes() {
        SecureStoreResult missing = readNow(key_);
        // A key that holds nothing is a successful read with no value, not an error; callers must
        // look at value as well as ok.
        QVERIFY2(missing.ok, qPrintable(missing.errorMessage));
        QCOMPARE(missing.value, std::nullopt);

        QVERIFY(writeNow(key_, QStringLiteral("first-secret ünï")).ok);
        QCOMPARE(readNow(key_).value, QStringLiteral("first-secret ünï"));
        QVERIFY(writeNow(key_, QStringLiteral("second-secret")).ok);
        QCOMPARE(readNow(key_).value, QStringLiteral("second-secret"));

        QVERIFY(removeNow(key_).ok);
        QCOMPARE(readNow(key_).value, std::nullopt);
        QVERIFY2(removeNow(key_).ok, "deleting a key that holds nothing succeeds");
    }

    void callsOnOneKeyRunInTheOrderMade() {
        // The real plug-in behind a handler that notes when each call reaches it and when the
        // store answers it.
        ChannelRegistry plugins;
        // The real plug-in goes into a second registry, so that the noting handler on the shared
        // one can pass calls on without calling itself.
        registerPlugin(plugins);
        QStringList events;
        ChannelRegistry::instance().setHandler(
            kSecureStorageChannel,
            [&](const QString& method, const QJsonValue& args, ChannelReplyFn reply) {
                // Read and delete carry no value, which gives an empty text; trimming later
                // removes the blank left after the method's name.
                const QString what =
                    method + QLatin1Char(' ') + args[QStringLiteral("value")].toString();
                events.append(QStringLiteral("sent ") + what.trimmed());
                // The answer is noted first and only then handed to the client, since handing it
                // over may send the next call and its "sent" entry must come after.
                plugins.invoke(kSecureStorageChannel, method, args,
                               [&events, what, reply](const ChannelReply& answer) {
                                   events.append(QStringLiteral("answered ") + what.trimmed());
                                   reply(answer);
                               });
            });

        std::optional<QString> seen;
        // None of these calls waits for the one before, so any order in the events is the client's
        // own doing.
        for (int i = 1; i <= 3; ++i)
            SecureStore::write(key_, QStringLiteral("value-number-%1").arg(i));
        SecureStore::read(key_, [&](const SecureStoreResult& r) { seen = r.value; });
        SecureStore::remove(key_);
        // Five calls with a "sent" and an "answered" each make 10 events.
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 10, 10000);
        // Each "sent" follows the "answered" of the call before it: the client holds back a call
        // until the previous one on that key is done.
        QCOMPARE(events,
                 QStringList({"sent write value-number-1", "answered write value-number-1",
                              "sent write value-number-2", "answered write value-number-2",
                              "sent write value-number-3", "answered write value-number-3",
                              "sent read", "answered read", "sent delete", "answered delete"}));
        // The read was made after the third write and before the delete, and it sees exactly that
        // state.
        QCOMPARE(seen, QStringLiteral("value-number-3"));
    }

    void everyValueSeenIsRedacted() {
        // The count makes the value differ from those of other tests, as redaction remembers what
        // it has seen for longer than one test.
        const QString written = QStringLiteral("sk-written-%1").arg(count_);
        QVERIFY(writeNow(key_, written).ok);
        QCOMPARE(redactSecrets(QStringLiteral("key ") + written), QStringLiteral("key [redacted]"));

        // Stored by someone else: the client learns it only by reading it.
        const QString stored = QStringLiteral("stored-elsewhere-%1").arg(count_);
        std::optional<ChannelReply> reply;
        // Goes straight to the channel, past SecureStore, so the client does not get to see this
        // value.
        ChannelRegistry::instance().invoke(
            kSecureStorageChannel, QStringLiteral("write"),
            QJsonObject({{QStringLiteral("key"), key_}, {QStringLiteral("value"), stored}}),
            [&reply](const ChannelReply& r) { reply = r; });
        QTRY_VERIFY_WITH_TIMEOUT(reply.has_value(), 10000);
        QVERIFY(reply->ok());
        // Still unchanged here; the read on the next line is what teaches the redaction this
        // value, as the last check shows.
        QCOMPARE(redactSecrets(stored), stored);
        QCOMPARE(readNow(key_).value, stored);
        QCOMPARE(redactSecrets(stored), QStringLiteral("[redacted]"));
    }

    void failuresGoBackToTheCaller() {
        // Refuses every method at once, so reading, writing and deleting all take the same failure
        // path.
        ChannelRegistry::instance().setHandler(
            kSecureStorageChannel, [](const QString&, const QJsonValue&, ChannelReplyFn reply) {
                reply(ChannelReply::failure(QStringLiteral("keychain-error"),
                                            QStringLiteral("The store is locked")));
            });
        const int reportsBefore = CrashReports::reports().size();
        // The three calls run one after the other while the list is built, and each must hand on
        // the code and message unaltered, with no value.
        for (const SecureStoreResult& result :
             {readNow(key_), writeNow(key_, QStringLiteral("never-stored")), removeNow(key_)}) {
            QVERIFY(!result.ok);
            QCOMPARE(result.errorCode, QStringLiteral("keychain-error"));
            QCOMPARE(result.errorMessage, QStringLiteral("The store is locked"));
            QCOMPARE(result.value, std::nullopt);
        }
        QCOMPARE(CrashReports::reports().size(), reportsBefore); // the caller decides
    }

private:
    // A service of its own, so that runs never meet each other's or the user's secrets.
    static void registerPlugin(ChannelRegistry& registry = ChannelRegistry::instance()) {
        // The process number in the service name separates runs going on at the same time. The
        // registry is a parameter so that the ordering test can register with its own.
        PluginRegistrar registrar(registry, QStringLiteral("SecureStorage"));
        SecureStoragePlugin::registerWith(
            registrar, QStringLiteral("KestrowTest-%1").arg(QCoreApplication::applicationPid()));
    }

    QString key_;
    // Raised by init() before each test, so the keys run key_1, key_2 and so on within one run.
    int count_ = 0;
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
