/*
 * Checks how the trading key pair is read, saved, chosen against a shared guest pair and moved out
 * of the plain preferences. The calls under test answer through callbacks, so small helpers run
 * the event loop until the answer is there and hand it back as a plain value. The credentials
 * code, the crash reports and the environment are shared by the whole process; init() puts them
 * back before each test and data row. Most tests put an in-memory store behind the secure storage
 * channel, one answers the channel with a failure, and the last one uses the real keychain
 * plug-in.
 */
#include "run/alpaca_credentials.h"

#include "fake_secure_storage.h"
#include "platform/channel_registry.h"
#include "recording_navigation.h"
#include "reports/crash_reports.h"
#include "secure_storage_plugin.h"
#include "test_preferences.h"
#include "posted_calls.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTest>

#include <optional>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Turns a callback-style read into a return value by running the event loop for up to 5 s. On
// time-out the key id is the text "timed out", which matches no expected pair, so the caller's
// QCOMPARE fails and shows the cause.
KeyPair waitFor(void (*ask)(AlpacaCredentials::PairDone)) {
    std::optional<KeyPair> pair;
    ask([&pair](const KeyPair& p) { pair = p; });
    if (!QTest::qWaitFor([&pair] { return pair.has_value(); }, 5000)) return {"timed out", ""};
    return *pair;
}

KeyPair readOwn() { return waitFor(&AlpacaCredentials::own); }
KeyPair readKeys() { return waitFor(&alpacaKeys); }

// True only if the callback came within 5 s and reported success; a refused write and a missing
// answer both give false.
bool save(const QString& keyId, const QString& secret) {
    std::optional<bool> ok;
    AlpacaCredentials::saveOwn(keyId, secret, [&ok](bool result) { ok = result; });
    return QTest::qWaitFor([&ok] { return ok.has_value(); }, 5000) && *ok;
}

// Puts values where the old storage kept them. The cached Preferences object is dropped at the
// end, so the code under test loads the values from the store again instead of sharing this
// helper's instance.
void setLegacy(const QJsonObject& values) {
    bool done = false;
    Preferences::getInstance([&](Preferences* prefs) {
        for (auto it = values.begin(); it != values.end(); ++it)
            prefs->set(it.key(), it.value());
        done = true;
    });
    QVERIFY(QTest::qWaitFor([&done] { return done; }, 5000));
    Preferences::forgetInstance();
}

} // namespace

class TestAlpacaCredentials : public QObject {
    Q_OBJECT
private slots:
    void init() {
        AlpacaCredentials::resetForTests();
        CrashReports::resetForTests();
        prefs_.reset();
        // Set again before every row, because choosesOwnPairOnlyWhenComplete() removes both
        // variables for its last row.
        qputenv("KESTROW_ALPACA_GUEST_KEY_ID", "GUESTKEYID");
        qputenv("KESTROW_ALPACA_GUEST_SECRET", "GUESTSECRET");
    }

    void savesTrimmedAndDeletesEmpty_data() {
        QTest::addColumn<QString>("keyId");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("storedKey");
        QTest::addColumn<QString>("storedSecret");
        QTest::newRow("blanks trimmed") << "  AKID  " << "\tsecret\n" << "AKID" << "secret";
        QTest::newRow("blank secret deletes") << "AKID" << "   " << "AKID" << "<none>";
        QTest::newRow("empty key id deletes") << "" << "secret" << "<none>" << "secret";
        QTest::newRow("both empty delete both") << "" << "" << "<none>" << "<none>";
    }
    void savesTrimmedAndDeletesEmpty() {
        QFETCH(QString, keyId);
        QFETCH(QString, secret);
        QFETCH(QString, storedKey);
        QFETCH(QString, storedSecret);
        FakeSecureStorage store;
        store.items = {{kAlpacaKeyEntry, "OLDKEY"}, {kAlpacaSecretEntry, "OLDSECRET"}};
        QVERIFY(save(keyId, secret));
        // The default text tells a missing entry from one stored as an empty string, which would
        // otherwise look alike.
        auto stored = [&store](const QString& key) {
            return store.items.value(key, QStringLiteral("<none>"));
        };
        QCOMPARE(stored(kAlpacaKeyEntry), storedKey);
        QCOMPARE(stored(kAlpacaSecretEntry), storedSecret);
        // Reading back goes through the public call: an entry that is gone must come out as an
        // empty text, not as an error.
        const KeyPair own = readOwn();
        QCOMPARE(own.keyId, storedKey == "<none>" ? QString() : storedKey);
        QCOMPARE(own.secret, storedSecret == "<none>" ? QString() : storedSecret);
    }

    // The pair is used as a unit: if either half of the user's own pair is missing, both halves
    // come from the guest pair. An own key id with the guest secret would be a pair that belongs
    // to no account.
    void choosesOwnPairOnlyWhenComplete_data() {
        QTest::addColumn<QString>("keyId");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QByteArray>("guestId");
        QTest::addColumn<QString>("usedId");
        QTest::addColumn<QString>("usedSecret");
        QTest::newRow("own pair") << "OWNKEYID" << "OWNSECRET" << QByteArray("GUESTKEYID")
                                  << "OWNKEYID" << "OWNSECRET";
        QTest::newRow("only the key id: guest pair, never mixed")
            << "OWNKEYID" << "" << QByteArray("GUESTKEYID") << "GUESTKEYID" << "GUESTSECRET";
        QTest::newRow("only the secret") << "" << "OWNSECRET" << QByteArray("GUESTKEYID")
                                         << "GUESTKEYID" << "GUESTSECRET";
        QTest::newRow("nothing, no guest pair in the build")
            << "" << "" << QByteArray() << "" << "";
    }
    void choosesOwnPairOnlyWhenComplete() {
        QFETCH(QString, keyId);
        QFETCH(QString, secret);
        QFETCH(QByteArray, guestId);
        QFETCH(QString, usedId);
        QFETCH(QString, usedSecret);
        // An empty guestId marks the row for a build without a guest pair; init() sets the
        // variables again before the next test.
        if (guestId.isEmpty()) {
            qunsetenv("KESTROW_ALPACA_GUEST_KEY_ID");
            qunsetenv("KESTROW_ALPACA_GUEST_SECRET");
        }
        FakeSecureStorage store;
        // A missing half is left out of the store altogether, not stored as an empty text.
        if (!keyId.isEmpty()) store.items[kAlpacaKeyEntry] = keyId;
        if (!secret.isEmpty()) store.items[kAlpacaSecretEntry] = secret;
        QCOMPARE(readKeys(), (KeyPair{usedId, usedSecret}));
        // An empty key id counts as shared too: in the last row usedId is "", and isShared("") is
        // expected to be true.
        QCOMPARE(AlpacaCredentials::isShared(usedId), usedId != "OWNKEYID");
    }

    // A legacy pair is moved only when both halves are there and the key id is not the guest one.
    // In the other rows nothing is stored, yet the old entries must still disappear from the
    // preferences.
    void migratesTheLegacyPairOnce_data() {
        QTest::addColumn<QString>("keyId");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("stored");
        QTest::newRow("own pair moves") << "LEGACYKEYID" << "LEGACYSECRET" << true;
        QTest::newRow("guest key id dropped") << "GUESTKEYID" << "GUESTSECRET" << false;
        QTest::newRow("only a key id dropped") << "LEGACYKEYID" << "" << false;
        QTest::newRow("only a secret dropped") << "" << "LEGACYSECRET" << false;
    }
    void migratesTheLegacyPairOnce() {
        QFETCH(QString, keyId);
        QFETCH(QString, secret);
        QFETCH(bool, stored);
        setLegacy({{kAlpacaKeyEntry, keyId}, {kAlpacaSecretEntry, secret}});
        FakeSecureStorage store;
        // This first read is what sets off the migration, and it already returns the moved pair.
        QCOMPARE(readOwn(), stored ? (KeyPair{keyId, secret}) : KeyPair{});
        const QJsonObject left = prefs_.stored();
        QVERIFY(!left.contains(kAlpacaKeyEntry));
        QVERIFY(!left.contains(kAlpacaSecretEntry));
        // Once per run: a pair that turns up in the preferences afterwards is neither moved nor
        // removed by later reads.
        setLegacy({{kAlpacaKeyEntry, "LATERKEYID"}, {kAlpacaSecretEntry, "LATERSECRET"}});
        // Emptied so that the list below holds the second read alone: two reads and no write or
        // delete show that the migration did not run again.
        store.calls.clear();
        QCOMPARE(readOwn(), stored ? (KeyPair{keyId, secret}) : KeyPair{});
        QCOMPARE(store.calls, QStringList({"read alpaca_api_key", "read alpaca_api_secret"}));
        QCOMPARE(prefs_.stored().value(kAlpacaKeyEntry).toString(), QStringLiteral("LATERKEYID"));
        QCOMPARE(prefs_.stored().value(kAlpacaSecretEntry).toString(), QStringLiteral("LATERSECRET"));
    }

    // Without a running Secret Service the write fails: the legacy pair must stay where it is,
    // or the user's keys are gone.
    void aFailedMigrationWriteKeepsTheLegacyPair() {
        // Records the popups, since a failed write has to be shown to the user, unlike the failed
        // read tested further down.
        RecordingNavigation navigation;
        navigation.size = QSize(800, 600);
        setLegacy({{kAlpacaKeyEntry, "LEGACYKEYID"}, {kAlpacaSecretEntry, "LEGACYSECRET"}});
        FakeSecureStorage store;
        // Only the key id's write is set to fail. The secret's write would have succeeded if
        // tried, so its absence from the store shows that a save stops at its first failure.
        store.failWritesOf = kAlpacaKeyEntry;
        QCOMPARE(readOwn(), KeyPair{});
        const QJsonObject left = prefs_.stored();
        QCOMPARE(left.value(kAlpacaKeyEntry).toString(), QStringLiteral("LEGACYKEYID"));
        QCOMPARE(left.value(kAlpacaSecretEntry).toString(), QStringLiteral("LEGACYSECRET"));
        QVERIFY(!store.items.contains(kAlpacaSecretEntry)); // the rest of that write skipped
        QCOMPARE(CrashReports::reports().size(), 1);
        QCOMPARE(CrashReports::reports().first().kind, QStringLiteral("Secure storage"));
        // The popup need not be there when the read returns, so the event loop gets up to 2 s to
        // deliver it.
        QVERIFY(QTest::qWaitFor([&] { return navigation.popups.size() == 1; }, 2000));
    }

    // Three saves are started without waiting, followed by a read. The first fails at its key id
    // and skips its secret, giving one call; the other two give two calls each. The read comes
    // sixth, after those five writes, and so sees the last pair.
    void writesRunInOrderAndReadsSeeTheLast() {
        FakeSecureStorage store;
        std::optional<bool> firstWrite;
        store.failNextWrites = 1;
        AlpacaCredentials::saveOwn("KEYIDAAAA", "SECRETAAAA",
                                   [&firstWrite](bool ok) { firstWrite = ok; });
        AlpacaCredentials::saveOwn("KEYIDBBBB", "SECRETBBBB");
        AlpacaCredentials::saveOwn("KEYIDCCCC", "SECRETCCCC");
        const KeyPair own = readOwn();
        QCOMPARE(firstWrite, std::optional<bool>(false)); // and the chain went on
        QCOMPARE(own, (KeyPair{"KEYIDCCCC", "SECRETCCCC"}));
        QCOMPARE(store.calls.mid(0, 6),
                 QStringList({"write alpaca_api_key", "write alpaca_api_key",
                              "write alpaca_api_secret", "write alpaca_api_key",
                              "write alpaca_api_secret", "read alpaca_api_key"}));
    }

    void aFailedReadGivesEmptyTextsSilently() {
        RecordingNavigation navigation;
        navigation.size = QSize(800, 600);
        ChannelRegistry::instance().setHandler(
            kSecureStorageChannel, [](const QString&, const QJsonValue&, ChannelReplyFn reply) {
                reply(ChannelReply::failure("keychain-error", "locked"));
            });
        QCOMPARE(readOwn(), KeyPair{});
        ChannelRegistry::instance().removeHandler(kSecureStorageChannel);
        QCOMPARE(CrashReports::reports().size(), 1);
        QCOMPARE(CrashReports::reports().first().kind, QStringLiteral("Secure storage"));
        // Runs what is still queued, so that a popup posted by the failed read would show up
        // before the check that there is none.
        runPostedCalls();
        QVERIFY(navigation.popups.isEmpty());
    }

    void roundTripsThroughTheRealKeychain() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a D-Bus session with an unlocked keyring (scripts/test starts one)");
        PluginRegistrar registrar(ChannelRegistry::instance(), QStringLiteral("SecureStorage"));
        // The process id in the service name keeps this run's entries apart from those of another
        // run and of the application itself.
        SecureStoragePlugin::registerWith(
            registrar, QStringLiteral("KestrowTest%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(save(" REALKEYID ", "REALSECRET"));
        QCOMPARE(readOwn(), (KeyPair{"REALKEYID", "REALSECRET"}));
        // Saving two empty texts tests deletion on the real keyring and also leaves no entries of
        // this run behind.
        QVERIFY(save("", ""));
        QCOMPARE(readOwn(), KeyPair{});
        ChannelRegistry::instance().removeHandler(kSecureStorageChannel);
    }

private:
    TestPreferences prefs_;
};

QTEST_GUILESS_MAIN(TestAlpacaCredentials)
#include "tst_alpaca_credentials.moc"
