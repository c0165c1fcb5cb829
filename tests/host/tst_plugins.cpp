// The platform plug-ins as the application code reaches them: through their channels.

#include "platform/channel_registry.h"
#include "plugin_registration.h"
#include "preferences_plugin.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>

using namespace kestrow;

namespace {

// Turns the asynchronous invoke into a plain call by running the event loop until the reply
// arrives, for at most ten seconds. No reply in that time gives a failure with the code "timeout",
// so a silent channel fails the test and does not hang it.
ChannelReply call(const QString& channel, const QString& method, const QJsonValue& args = {}) {
    std::optional<ChannelReply> reply;
    // Still false while invoke is running. A callback that fires at that point adds a note to the
    // error message, which channelsRefuseWhatTheyDoNotKnow looks for.
    bool returned = false;
    ChannelRegistry::instance().invoke(channel, method, args, [&](const ChannelReply& r) {
        reply = r;
        // Replies come from the event loop, never inside the call.
        reply->errorMessage += returned ? QString() : QStringLiteral(" (answered inside the call)");
    });
    returned = true;
    (void)QTest::qWaitFor([&reply] { return reply.has_value(); }, 10000);
    return reply.value_or(ChannelReply::failure(QStringLiteral("timeout"), QStringLiteral("none")));
}

QJsonObject args(std::initializer_list<std::pair<QString, QJsonValue>> pairs) {
    QJsonObject object;
    for (const auto& [key, value] : pairs)
        object.insert(key, value);
    return object;
}

// Stands in for the desktop's address handler. QDesktopServices finds the slot by its name at run
// time, so "open" must stay a slot that takes a QUrl.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase before the
// others, and a slot ending in _data supplies the rows for the one it is named after. The registry
// is shared by the whole process, so plug-ins registered by one test are still there for the next.
class TestPlugins : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterGeneratedPlugins(ChannelRegistry::instance()); }

    void preferencesKeepEachValueKindAcrossARestart() {
        // The folder is deleted when the test ends, and the explicit file keeps the test away from
        // the user's own preferences.
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("prefs.ini"));
        PluginRegistrar registrar(ChannelRegistry::instance(), QStringLiteral("Preferences"));
        PreferencesPlugin::registerWith(registrar, file);

        // Some values invite a wrong guess when read back from a file: the text "true" must not
        // return as a boolean, nor the text holding JSON as an array.
        const QJsonObject values{{"flag", true},
                                 {"count", 3},
                                 {"ratio", 0.25},
                                 {"name", "true"},
                                 {"list", QJsonArray{1, "a"}},
                                 {"json", R"([{"a":1}])"}};
        for (auto it = values.begin(); it != values.end(); ++it)
            QVERIFY(
                call(kPreferencesChannel, "set", args({{"key", it.key()}, {"value", *it}})).ok());
        // Removing a key before the restart shows that the removal reaches the file as well.
        QVERIFY(call(kPreferencesChannel, "remove", args({{"key", "count"}})).ok());

        // A new plug-in over the same file reads what the first one wrote.
        PreferencesPlugin::registerWith(registrar, file);
        const ChannelReply all = call(kPreferencesChannel, "getAll");
        QVERIFY(all.ok());
        QJsonObject expected = values;
        expected.remove("count");
        QCOMPARE(all.value.toObject(), expected);

        QVERIFY(call(kPreferencesChannel, "clear").ok());
        QCOMPARE(call(kPreferencesChannel, "getAll").value.toObject(), QJsonObject());
    }

    void channelsRefuseWhatTheyDoNotKnow_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QJsonObject>("arguments");
        QTest::addColumn<QString>("code");
        QTest::newRow("no such channel") << "kestrow/nothing"
                                         << "get" << QJsonObject() << "channel-not-found";
        QTest::newRow("preferences method")
            << kPreferencesChannel << "fly" << QJsonObject() << "not-implemented";
        QTest::newRow("preference without key")
            << kPreferencesChannel << "set" << args({{"value", 1}}) << "bad-arguments";
        QTest::newRow("secret without key")
            << kSecureStorageChannel << "read" << QJsonObject() << "bad-arguments";
        QTest::newRow("launcher method")
            << kUrlLauncherChannel << "close" << QJsonObject() << "not-implemented";
        QTest::newRow("not an address")
            << kUrlLauncherChannel << "launch" << args({{"url", "::"}}) << "bad-arguments";
        QTest::newRow("cloud app without a key")
            << kCloudCoreChannel << "initializeApp" << args({{"options", QJsonObject()}})
            << "bad-arguments";
        QTest::newRow("sign-in method") << kCloudAuthChannel << "signOut" << QJsonObject()
                                        << "not-implemented";
        // The path is well formed, so the call gets as far as looking for an app. It relies on no
        // app having been set up earlier in the run; the initializeApp row above is refused. The
        // rows below expect "bad-arguments" with no app either, so the path must be checked first.
        QTest::newRow("documents before the app")
            << kCloudDatabaseChannel << "get" << args({{"path", QJsonArray{"admins", "x"}}})
            << "no-app";
        // A path segment that could step out of its place never reaches an address.
        for (const QJsonValue segment : {QJsonValue(".."), QJsonValue("a/b"), QJsonValue("")})
            QTest::addRow("document path segment \"%s\"", qPrintable(segment.toString()))
                << kCloudDatabaseChannel << "delete"
                << args({{"path", QJsonArray{"users", segment}}}) << "bad-arguments";
    }

    void channelsRefuseWhatTheyDoNotKnow() {
        QFETCH(QString, channel);
        QFETCH(QString, method);
        QFETCH(QJsonObject, arguments);
        QFETCH(QString, code);
        const ChannelReply reply = call(channel, method, arguments);
        QCOMPARE(reply.errorCode, code);
        // Refusals too must arrive through the event loop; the text is the note that call() adds.
        QVERIFY(!reply.errorMessage.contains(QStringLiteral("inside the call")));
    }

    void theUrlOpenerHandsTheAddressToTheDesktop() {
        UrlCatcher catcher;
        // Takes over https addresses for this process, so no browser opens during the test.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        const ChannelReply reply =
            call(kUrlLauncherChannel, "launch", args({{"url", "https://www.example.com/a?b=c"}}));
        // Must come before the checks: a failing QVERIFY returns from the function at once, and
        // the handler would go on pointing at a destroyed catcher.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QVERIFY(reply.ok());
        QCOMPARE(reply.value, QJsonValue(true));
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl("https://www.example.com/a?b=c")});
    }

    void secretsRoundTripThroughTheSecretService() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a D-Bus session with an unlocked keyring (scripts/test starts one)");
        // The process id in the key keeps runs that go on at the same time from touching each
        // other's entry.
        const QString key = QStringLiteral("test_key_%1").arg(QCoreApplication::applicationPid());
        // Deleting a key that is not there must succeed too, and reading it then gives null.
        QVERIFY(call(kSecureStorageChannel, "delete", args({{"key", key}})).ok());
        QCOMPARE(call(kSecureStorageChannel, "read", args({{"key", key}})).value, QJsonValue());

        // The letters outside ASCII show that the text is encoded and decoded the same way.
        const ChannelReply written =
            call(kSecureStorageChannel, "write", args({{"key", key}, {"value", "s3cr3t ünï"}}));
        QVERIFY2(written.ok(), qPrintable(written.errorMessage));
        QCOMPARE(call(kSecureStorageChannel, "read", args({{"key", key}})).value,
                 QJsonValue("s3cr3t ünï"));

        // Tests deletion of a stored secret and leaves the keyring without the test entry.
        QVERIFY(call(kSecureStorageChannel, "delete", args({{"key", key}})).ok());
        QCOMPARE(call(kSecureStorageChannel, "read", args({{"key", key}})).value, QJsonValue());
    }
};

// Supplies main() with an application object, which the event loop in call() needs. The moc file
// has to be included here because classes with Q_OBJECT are defined in this source file and not in
// a header.
QTEST_MAIN(TestPlugins)
#include "tst_plugins.moc"
