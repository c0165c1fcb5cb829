// Cloud sync end to end: the application's side, the three cloud plug-ins and a fake of the
// services on 127.0.0.1, with time moved by a fake clock.

#include "cloud/cloud_sync.h"
#include "cloud_auth_plugin.h"
#include "cloud_core_plugin.h"
#include "cloud_database_plugin.h"
#include "console_capture.h"
#include "fake_cloud.h"
#include "fake_scheduler.h"
#include "fake_secure_storage.h"
#include "reports/crash_reports.h"
#include "tables/sample_categories.h"

#include <QTcpServer>
#include "test_preferences.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using fakes::FakeCloud;
using testing::ConsoleCapture;
using testing::FakeSecureStorage;

namespace {

const QString kOwn = QStringLiteral("my_strat_files/Gold Trend.json");
const QString kOther = QStringLiteral("my_strat_files/Other.json");
// The path is made of the user id given by the first anonymous sign-up and the file name without
// its extension, so it fits tests that start without a kept user.
const std::string kOwnDocument = "users/anonymous-1/strategies/Gold Trend";

// A file that cannot be opened gives an empty object instead of stopping here, so a missing
// fixture shows up as a failed check in the test that uses it.
json::Object fixture(const QString& name) {
    QFile file(QStringLiteral(KESTROW_SOURCE_DIR "/tests/fixtures/cloud/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return json::parse(file.readAll().toStdString()).asObject();
}

// The smallest tree that the sync accepts as a strategy: it must not be empty, since empty trees
// are not saved.
json::Object tree(const std::string& name) {
    json::Object root;
    root.set("step", "root");
    root.set("name", name);
    return root;
}

// Counts the writes of one kind that ended with the given status. The default of 200 leaves out
// refused attempts, so a count of 1 means one success however many tries it took.
std::size_t countWrites(const FakeCloud& cloud, const std::string& kind, int status = 200) {
    std::size_t count = 0;
    for (const FakeCloud::Write& write : cloud.writes())
        if (write.kind == kind && write.status == status) ++count;
    return count;
}

QStringList reportKinds() {
    QStringList kinds;
    for (const CrashReport& report : CrashReports::reports())
        kinds << report.kind;
    return kinds;
}

// A support folder of its own, fresh plug-ins, an in-memory secure store, the fake services and
// a fake clock; the sync under test is made last so that it goes first.
class CloudWorld {
public:
    // The clock is installed before the plug-ins and the sync exist, so the timers they start land
    // on it. The current folder is changed because strategy paths such as "strat_files/a.json" are
    // relative to it. Nothing is signed in yet: tests change options or keep a user before they
    // call start().
    CloudWorld() : previous_(QDir::currentPath()) {
        Scheduler::setInstance(&clock);
        CrashReports::resetForTests();
        QDir(folder_.path()).mkpath(QStringLiteral("strat_files"));
        QDir(folder_.path()).mkpath(QStringLiteral("my_strat_files"));
        QDir::setCurrent(folder_.path());
        registerPlugins();
        options.apiKey = QString::fromLatin1(FakeCloud::kApiKey);
        options.storageBucket = QStringLiteral("kestrow-cloud.example");
        // One fake server plays all three services, which are told apart by the request path.
        options.authUrl = options.tokenUrl = options.databaseUrl =
            QString::fromStdString(cloud.baseUrl());
    }
    // The sync goes first, while the clock and the services it uses are still there. The old
    // folder is restored before folder_ is destroyed and its directory removed, and the scheduler
    // pointer is cleared before clock is gone.
    ~CloudWorld() {
        sync.reset();
        QDir::setCurrent(previous_);
        Scheduler::setInstance(nullptr);
    }

    static void registerPlugins() {
        PluginRegistrar registrar(ChannelRegistry::instance(), QStringLiteral("Cloud"));
        CloudCorePlugin::registerWith(registrar);
        CloudDatabasePlugin::registerWith(registrar);
        CloudAuthPlugin::registerWith(registrar);
    }

    // Makes a user who signed in during an earlier run: the service knows the refresh token and
    // the secure store holds the matching record. It has to be called before start(). The JSON is
    // joined from plain text, so neither value may contain quotes or backslashes.
    void keepUser(const std::string& uid, const std::string& refreshToken) {
        cloud.addUser(uid, refreshToken);
        secrets.items.insert(CloudAuthPlugin::kUserKey,
                             QString::fromStdString(R"({"uid":")" + uid + R"(","refreshToken":")" +
                                                    refreshToken + R"("})"));
    }

    // Writes relative to the current folder, which the constructor has set to this world's own.
    void writeSample(const QString& name, const QByteArray& text) const {
        QFile file(QStringLiteral("strat_files/") + name);
        if (file.open(QIODevice::WriteOnly)) file.write(text);
    }

    // Starts a sync; with no kept user the 3 s wait is run through. True once it has settled.
    bool start(bool waitOutTheUserWait = true) {
        // start() may be called again for a second start in the same world. The new object is
        // built first and the assignment then destroys the old one; settled is cleared before
        // init() so that the earlier result is not taken for the new one.
        sync = std::make_unique<CloudSync>();
        settled = false;
        sync->init(options, [this] { settled = true; });
        if (waitOutTheUserWait) {
            // The timer for the user wait is set only after some asynchronous steps. Moving the
            // clock before it is pending would have no effect on it, so this waits for the timer,
            // or for a sync that settled without one.
            if (!QTest::qWaitFor([this] { return settled || clock.pendingCount() == 1; }, 10000))
                return false;
            // A start that failed early, as with a locked keyring, has settled already and needs
            // no time to pass.
            if (!settled) clock.advance(CloudSync::kUserWaitMs);
        }
        return QTest::qWaitFor([this] { return settled; }, 10000);
    }

    // Polls until `done`, moving the clock on by `stepMs` at each poll.
    bool runUntil(const std::function<bool()>& done, int stepMs = 500) {
        return QTest::qWaitFor(
            [&] {
                // The condition is looked at before the clock moves, so no fake time is added once
                // it holds. The 30 s limit is real time; the fake clock may move much further
                // within it.
                if (done()) return true;
                clock.advance(stepMs);
                return false;
            },
            30000);
    }

    // Declared first and therefore destroyed last, after the members that may still have timers on
    // it.
    FakeScheduler clock;
    // Set only by the test that measures how much fake time a save took to give up.
    QDateTime started;
    testing::TestPreferences preferences;
    FakeSecureStorage secrets;
    FakeCloud cloud;
    CloudOptions options;
    std::unique_ptr<CloudSync> sync;
    bool settled = false;

private:
    QString previous_;
    QTemporaryDir folder_;
};

} // namespace

class TestCloudSync : public QObject {
    Q_OBJECT

private slots:
    // The wait for a kept user must last its full length: one millisecond before the end there is
    // still one timer and no sign-in, and the last millisecond brings the sign-up. Results are
    // stored first and checked later because the console is being captured meanwhile.
    void withoutAKeptUserItSignsUpAfterTheThreeSecondWait() {
        CloudWorld world;
        auto console = std::make_optional<ConsoleCapture>();
        world.sync = std::make_unique<CloudSync>();
        world.sync->init(world.options, [&world] { world.settled = true; });
        // init() has to reach its wait before the clock is moved, or the advance would pass before
        // the timer exists.
        QTRY_COMPARE(world.clock.pendingCount(), std::size_t(1));
        world.clock.advance(CloudSync::kUserWaitMs - 1);
        const bool readyEarly = world.sync->ready();
        const std::size_t pendingEarly = world.clock.pendingCount();
        world.clock.advance(1);
        (void)QTest::qWaitFor([&world] { return world.settled; }, 10000);
        const QStringList lines = console->lines();
        console.reset(); // test failures below must reach the log
        QVERIFY(!readyEarly);
        QCOMPARE(pendingEarly, std::size_t(1));
        QVERIFY(world.settled);
        QCOMPARE(world.sync->uid(), std::optional<QString>(QStringLiteral("anonymous-1")));
        QCOMPARE(world.cloud.signUps(), 1);
        // The sign-up carries the key in a header, never in the address.
        const auto signUp = world.cloud.requestsTo("/v1/accounts:signUp");
        QCOMPARE(signUp.size(), std::size_t(1));
        // The exact target is compared, so a query such as "?key=..." added to the address would
        // fail here.
        QCOMPARE(signUp[0].target, std::string("/v1/accounts:signUp"));
        const QJsonObject kept =
            QJsonDocument::fromJson(world.secrets.items.value(CloudAuthPlugin::kUserKey).toUtf8())
                .object();
        // The new user is written to the secure store, which is what lets the next start find it
        // and sign up no one.
        QCOMPARE(kept.value("uid").toString(), QStringLiteral("anonymous-1"));
        QCOMPARE(kept.value("refreshToken").toString(), QStringLiteral("refresh-token-1"));
        // Our own sign-in also ends the wait for a user: that late answer is ignored, so the
        // sync signs in once and checks for an administrator once.
        QCOMPARE(lines.count(QStringLiteral("Cloud sync signed in as anonymous-1")), 1);
        QCOMPARE(world.cloud.requestsTo("admins/anonymous-1").size(), std::size_t(1));
        QVERIFY(CrashReports::reports().isEmpty());
    }

    void aKeptUserSignsInNoOneNew() {
        CloudWorld world;
        world.keepUser("kept-user", "kept-refresh");
        // Passing false leaves the clock alone: with a kept user the sync must settle without the
        // three seconds going by.
        QVERIFY(world.start(false));
        QCOMPARE(world.sync->uid(), std::optional<QString>(QStringLiteral("kept-user")));
        QCOMPARE(world.cloud.signUps(), 0);

        world.sync->save(kOther, tree("Other"));
        QTRY_COMPARE(countWrites(world.cloud, "commit"), std::size_t(1));
        // The document path has to follow the signed-in user's id, here "kept-user", instead of a
        // newly made one.
        QCOMPARE(world.cloud.writes()[0].documents,
                 std::vector<std::string>{"users/kept-user/strategies/Other"});
    }

    // Each text does two jobs: it picks the failure to set up, and it must appear in the error of
    // the one report that results.
    void initFailuresAreRecordedSilentlyAndSaveNothing_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("another default app") << "duplicate-app";
        QTest::newRow("a locked keyring") << "keychain-error";
        QTest::newRow("a refused sign-up") << "API key not valid";
    }
    void initFailuresAreRecordedSilentlyAndSaveNothing() {
        QFETCH(QString, why);
        CloudWorld world;
        if (why == "duplicate-app") {
            // An earlier start made the default app with another bucket and is waiting for a
            // user when it goes.
            CloudOptions first = world.options;
            // The bucket is the only difference between the two sets of options, and it is enough
            // for the second init to be refused, because a default app with other settings is
            // already there.
            first.storageBucket = QStringLiteral("another.example");
            CloudSync earlier;
            // Leaving this block destroys the earlier sync while its wait is still pending; the
            // app it made stays behind in the plug-ins.
            earlier.init(first);
            QTRY_COMPARE(world.clock.pendingCount(), std::size_t(1));
        }
        if (why == "keychain-error") world.secrets.failReads = true;
        if (why == "API key not valid") world.options.apiKey = QStringLiteral("wrong-key");

        // True here means settled, not signed in: the callback also runs after a failure, so the
        // start is not held up. ready() tells the two apart.
        QVERIFY(world.start());
        QVERIFY(!world.sync->ready());
        QCOMPARE(reportKinds(), QStringList{CloudSync::kSyncKind});
        QVERIFY2(CrashReports::reports()[0].error.contains(why),
                 qPrintable(CrashReports::reports()[0].error));
        // An edit after a failed start must not even start the save timer, so the fake clock has
        // nothing pending.
        world.sync->saveSoon(kOwn, tree("A"));
        QCOMPARE(world.clock.pendingCount(), std::size_t(0));
    }

    // Offline: the sign-up cannot reach the identity service. It is said on the console and
    // recorded nowhere, and nothing is saved.
    void anUnreachableIdentityServiceIsNoErrorReport() {
        CloudWorld world;
        quint16 closed = 0;
        {
            // Listening for a moment makes the system pick a free port; once the server is gone, a
            // connection to that port is refused at once and the test needs no time-out.
            QTcpServer gone;
            QVERIFY(gone.listen(QHostAddress::LocalHost));
            closed = gone.serverPort();
        }
        // Only the sign-up address is replaced. The other services stay within reach, so the
        // failure can come from nowhere else.
        world.options.authUrl = QStringLiteral("http://127.0.0.1:%1").arg(closed);
        ConsoleCapture console;
        QVERIFY(world.start());
        QVERIFY(!world.sync->ready());
        QVERIFY(CrashReports::reports().isEmpty());
        QVERIFY2(console.text().contains(CloudSync::kSyncKind + QStringLiteral(": ")),
                 qPrintable(console.text()));
        world.sync->saveSoon(kOwn, tree("A"));
        QCOMPARE(world.clock.pendingCount(), std::size_t(0));
    }

    // The save delay is counted from the last edit. The edits come at 0, 150 and so on up to 1350
    // ms, and the clock stands at 1500 ms after the loop. The next advance stops 1 ms before the
    // delay counted from 1350 ms ends; a delay counted from the first edit would have run out by
    // then.
    void tenEditsWithinTwoSecondsGiveOneCommitWithTheFinalTree() {
        CloudWorld world;
        QVERIFY(world.start());
        json::Object live = tree("Gold Trend");
        for (int edit = 1; edit <= 10; ++edit) {
            live.set("description", "edit " + std::to_string(edit));
            world.sync->saveSoon(kOwn, live);
            world.clock.advance(150);
        }
        // saveSoon() is not called for this change, yet it must be in the commit: the tree is read
        // when the wait ends, not when the save is asked for.
        live.set("rebalance", "monthly"); // after the last request, before the wait ends
        world.clock.advance(CloudSync::kSaveDelayMs - 150 - 1);
        // Ten requests leave one timer, as each new request for the same strategy replaces the
        // wait of the one before.
        QCOMPARE(world.clock.pendingCount(), std::size_t(1));
        QVERIFY(world.cloud.writes().empty());

        world.clock.advance(1);
        QTRY_COMPARE(countWrites(world.cloud, "commit"), std::size_t(1));
        QCOMPARE(world.cloud.writes().size(), std::size_t(1));
        const auto stored = world.cloud.document(kOwnDocument);
        QVERIFY(stored.has_value());
        QCOMPARE(stored->get("json").asString(), json::encode(live));
        QCOMPARE(stored->get("description").asString(), std::string("edit 10"));
        // The time in the document is the one set by the service, so it does not depend on the
        // clock of the user's computer.
        QCOMPARE(stored->get("updatedAt").asString(), std::string(FakeCloud::kServerTime));
    }

    // Most of this is about things that must not happen, which can only be shown by what is
    // pending and by a complete list of writes at the end.
    void noWriteForASampleAnEmptyTreeOrBeforeSignIn() {
        CloudWorld world;
        world.sync = std::make_unique<CloudSync>();
        // Called before init(), so there is no user to save for; the edit is dropped and not kept
        // for later, as the final list of two writes shows.
        world.sync->saveSoon(kOwn, tree("before init"));
        world.sync->init(world.options, [&world] { world.settled = true; });
        QTRY_COMPARE(world.clock.pendingCount(), std::size_t(1)); // the wait for a user
        world.sync->saveSoon(kOwn, tree("during sign-in"));
        // The one timer is still the wait for a user; a save timer started during sign-in would
        // make it two.
        QCOMPARE(world.clock.pendingCount(), std::size_t(1));
        world.clock.advance(CloudSync::kUserWaitMs);
        QTRY_VERIFY(world.settled);

        world.sync->saveSoon(QStringLiteral("strat_files/bigtechmomentum.json"), tree("sample"));
        world.sync->saveSoon(kOwn, json::Object());
        world.sync->saveSoon(QString(), tree("no path"));
        // None of the three requests set a timer: a path in the samples folder, an empty tree and
        // an empty path are all turned away at once.
        QCOMPARE(world.clock.pendingCount(), std::size_t(0));

        // Nor does deleting a sample touch the own strategy whose document has its id.
        world.sync->remove(QStringLiteral("strat_files/Other.json"));

        // A save and a delete that do go out show that nothing was held back before them.
        world.sync->saveSoon(kOther, tree("Other"));
        world.clock.advance(CloudSync::kSaveDelayMs);
        QTRY_COMPARE(countWrites(world.cloud, "commit"), std::size_t(1));
        world.sync->remove(kOther);
        QTRY_COMPARE(countWrites(world.cloud, "delete"), std::size_t(1));
        const std::vector<std::string> other{"users/anonymous-1/strategies/Other"};
        // Two writes in all. If removing the sample had gone out, it would have been a further
        // delete of "Other", since a document id is taken from the file name without its folder.
        QCOMPARE(world.cloud.writes().size(), std::size_t(2));
        QCOMPARE(world.cloud.writes()[0].kind, std::string("commit"));
        QCOMPARE(world.cloud.writes()[0].documents, other);
        QCOMPARE(world.cloud.writes()[1].documents, other);
    }

    // Deleting a strategy has to cancel its waiting save; otherwise the commit would come after
    // the delete and bring the document back.
    void aDeleteOneSecondAfterAnEditGivesNoCommitAndOneDelete() {
        CloudWorld world;
        QVERIFY(world.start());
        // The document exists beforehand, so its absence at the end is the work of the delete.
        world.cloud.putDocument(kOwnDocument, {});
        world.sync->saveSoon(kOwn, tree("Gold Trend"));
        world.clock.advance(1000);
        world.sync->remove(kOwn);
        QTRY_COMPARE(countWrites(world.cloud, "delete"), std::size_t(1));
        // Goes past the moment at which the cancelled save would have run.
        world.clock.advance(CloudSync::kSaveDelayMs);

        // A save of another strategy closes the test: once its commit has arrived, a stray commit
        // of the deleted one would have had its chance to appear in the list.
        world.sync->save(kOther, tree("Other"));
        QTRY_COMPARE(countWrites(world.cloud, "commit"), std::size_t(1));
        const auto writes = world.cloud.writes();
        QCOMPARE(writes.size(), std::size_t(2));
        QCOMPARE(writes[0].documents, std::vector<std::string>{kOwnDocument});
        QVERIFY(!world.cloud.document(kOwnDocument).has_value());
    }

    // After revokeIdTokens() a renewed token works; after refuseEveryIdToken() the renewed one is
    // refused too. The second row guards against renewing and retrying without end.
    void aRefusedTokenIsRenewedOnceAndTheWriteTriedAgain_data() {
        QTest::addColumn<bool>("refusedForGood");
        QTest::newRow("revoked token") << false;
        QTest::newRow("every token refused") << true;
    }
    void aRefusedTokenIsRenewedOnceAndTheWriteTriedAgain() {
        QFETCH(bool, refusedForGood);
        CloudWorld world;
        QVERIFY(world.start());
        if (refusedForGood)
            world.cloud.refuseEveryIdToken();
        else
            world.cloud.revokeIdTokens();

        world.sync->save(kOwn, tree("Gold Trend"));
        if (refusedForGood) {
            QTRY_COMPARE(reportKinds(), QStringList{CloudSync::kSaveKind});
            QVERIFY(CrashReports::reports()[0].error.contains(QStringLiteral("unauthenticated")));
        } else {
            QTRY_VERIFY(world.cloud.document(kOwnDocument).has_value());
            QVERIFY(CrashReports::reports().isEmpty());
        }
        // Both rows expect the same traffic: a refused commit, one renewal and one more commit.
        // They differ in the outcome alone, which is a stored document or a single report.
        QCOMPARE(world.cloud.refreshes(), 1);
        QCOMPARE(world.cloud.requestsTo("documents:commit").size(), std::size_t(2));
    }

    // Compares the complete request body with a stored example, so a field that is added, lost or
    // given another type shows up. Both sides are parsed first, so spacing does not matter.
    void theCommitBodyOfAStrategy() {
        CloudWorld world;
        QVERIFY(world.start());
        world.sync->save(kOwn, fixture(QStringLiteral("gold_trend.json")));
        QTRY_COMPARE(world.cloud.writes().size(), std::size_t(1));
        QCOMPARE(json::parse(world.cloud.writes()[0].body),
                 json::Value(fixture(QStringLiteral("commit_body.json"))));
    }

    // A name or description that is missing or null is the empty text, never "null".
    void nameAndDescriptionTexts_data() {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("texts") << R"({"name":"A","description":"B"})" << "A" << "B";
        QTest::newRow("missing") << "{}" << "" << "";
        QTest::newRow("null") << R"({"name":null,"description":null})" << "" << "";
        // Values of other types are turned into their text, so the stored fields are texts
        // whatever the file holds: 12 becomes "12" and true becomes "true".
        QTest::newRow("a number") << R"({"name":12,"description":true})" << "12" << "true";
    }
    void nameAndDescriptionTexts() {
        QFETCH(QString, tree);
        QFETCH(QString, name);
        QFETCH(QString, description);
        // _fields() is called directly on the tree, so this test needs no sign-in and no services.
        const json::Object fields = CloudSync::_fields(json::parse(tree.toStdString()).asObject());
        QCOMPARE(QString::fromStdString(fields.get("name").asString()), name);
        QCOMPARE(QString::fromStdString(fields.get("description").asString()), description);
    }

    // A document id is the file name without folder and ".json", cleaned and trimmed. Names that
    // cannot serve as an id are replaced by "_" and a number worked out from the name, so the same
    // file gets the same id at every start.
    void documentIds_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("id");
        // Works the number out separately from the code under test: each byte is mixed in by xor
        // and then a multiplication that wraps at 64 bits. For the empty name the loop does not
        // run and the start value itself is the result. Another formula would give files with such
        // names other ids than before.
        const auto hashed = [](const char* name) {
            std::uint64_t hash = 14695981039346656037ull;
            for (const char* c = name; *c; ++c)
                hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
            return QStringLiteral("_") + QString::number(hash);
        };
        QTest::newRow("own file") << "my_strat_files/Gold Trend.json" << "Gold Trend";
        // Both kinds of slash separate folders, and the extension is removed in any letter case.
        QTest::newRow("backslashes") << "C:\\support\\my_strat_files\\a.JSON" << "a";
        // Only ".json" is cut off; another extension stays part of the id.
        QTest::newRow("other extension") << "my_strat_files/notes.txt" << "notes.txt";
        QTest::newRow("control characters") << "my_strat_files/a\tb\nc.json" << "a_b_c";
        // Shows where the replaced range ends: characters 0 and 31 become "_", while 32, the
        // blank, and 127 are kept. The text is put together from QChar values because a zero
        // character would end a plain literal.
        QTest::newRow("ends of the control range")
            << QStringLiteral("my_strat_files/a") + QChar(0) + "b" + QChar(31) + "c" + QChar(32) +
                   "d" + QChar(127) + ".json"
            << QStringLiteral("a_b_c d") + QChar(127);
        // Blanks are trimmed after the extension is gone, so those just before ".json" disappear
        // as well.
        QTest::newRow("blanks around") << "my_strat_files/  spaced  .json" << "spaced";
        QTest::newRow("only .json") << "my_strat_files/.json" << hashed("");
        // Cutting ".json" from "..json" leaves ".", and the next row leaves "..". Both would have
        // a special meaning as a part of a path, so they are replaced.
        QTest::newRow("dot") << "my_strat_files/..json" << hashed(".");
        QTest::newRow("dot dot") << "my_strat_files/...json" << hashed("..");
        // A name is replaced when it has two underscores at both ends; with them only at the
        // start, as in the next row, it is kept.
        QTest::newRow("reserved") << "my_strat_files/__id__.json" << hashed("__id__");
        QTest::newRow("half reserved") << "my_strat_files/__id.json" << "__id";
        // One character above the limit: 1501 characters are replaced by the number, while 1500
        // are kept. The row at the limit also shows that a path with neither folder nor extension
        // is taken as it is.
        const QString longName(1501, QLatin1Char('x'));
        QTest::newRow("too long") << "my_strat_files/" + longName + ".json"
                                  << hashed(longName.toLatin1().constData());
        QTest::newRow("at the limit") << QString(1500, QLatin1Char('y')) << QString(1500, QLatin1Char('y'));
    }
    void documentIds() {
        QFETCH(QString, path);
        QFETCH(QString, id);
        QCOMPARE(CloudSync::docId(path), id);
    }

    void anAdministratorUploadsOnlyChangedSamples() {
        CloudWorld world;
        world.keepUser("admin", "admin-refresh");
        // The mere existence of this document makes the user an administrator; it has no fields.
        world.cloud.putDocument("admins/admin", {});
        world.cloud.setPageSize(1); // the stored samples come in several pages
        const QString listed = QString::fromUtf8(sampleCategories()[0].files[0].data());
        const QString category = QString::fromUtf8(sampleCategories()[0].title.data());
        // The file has blanks after its colons and commas while the stored copy below has none.
        // The sample must still count as unchanged, so the comparison is made on the encoded tree
        // and not on the bytes of the file.
        const QByteArray listedText = R"({"name": "Listed", "children": [{"ticker": "SPY"}]})";
        world.writeSample(listed, listedText);
        world.writeSample(QStringLiteral("unlisted.json"), R"({"name": "Unlisted"})");
        // The extension is read in any letter case.
        world.writeSample(QStringLiteral("changed.JSON"), R"({"name": "Changed"})");
        // Neither this file nor the folder named like a strategy on the next line may be uploaded
        // or cause an error.
        world.writeSample(QStringLiteral("notes.txt"), "not a strategy");
        QDir().mkpath(QStringLiteral("strat_files/folder.json"));

        json::Object unchanged;
        unchanged.set("json", R"({"name":"Listed","children":[{"ticker":"SPY"}]})");
        unchanged.set("category", category.toStdString());
        world.cloud.putDocument("samples/" + CloudSync::docId(listed).toStdString(), unchanged);
        json::Object recategorised;
        recategorised.set("json", R"({"name":"Unlisted"})");
        // The JSON is the same as in the file and only the category differs. That alone must lead
        // to an upload, as a file missing from the category list belongs to "Other".
        recategorised.set("category", "Classic portfolios");
        world.cloud.putDocument("samples/unlisted", recategorised);

        auto console = std::make_optional<ConsoleCapture>();
        const bool settled = world.start(false);
        const QStringList lines = console->lines();
        console.reset();
        QVERIFY(settled);
        QVERIFY2(CrashReports::reports().isEmpty(), qPrintable(reportKinds().join(", ")));
        // The two samples that need writing go out together in a single commit.
        QCOMPARE(countWrites(world.cloud, "commit"), std::size_t(1));
        std::vector<std::string> written = world.cloud.writes()[0].documents;
        // Sorted because the order in which the samples are written is not part of what is tested.
        std::sort(written.begin(), written.end());
        QCOMPARE(written, (std::vector<std::string>{"samples/changed", "samples/unlisted"}));
        const auto changed = world.cloud.document("samples/changed");
        QCOMPARE(changed->get("category").asString(), std::string("Other"));
        QCOMPARE(changed->get("file").asString(), std::string("changed.JSON"));
        QCOMPARE(changed->get("json").asString(), std::string(R"({"name":"Changed"})"));
        // The two counts are separate: "changed" and "unlisted" were written, while "Listed" and
        // "unlisted" were stored before. A replaced sample is in both.
        QVERIFY(lines.contains(QStringLiteral("Sample upload: 2 documents written, 2 there before")));

        // The next start finds every sample as it is.
        QVERIFY(world.start(false));
        // Still the one commit of the first start, so what was uploaded then compares as equal
        // when it is read back.
        QCOMPARE(countWrites(world.cloud, "commit"), std::size_t(1));
        QVERIFY(CrashReports::reports().isEmpty());
    }

    // The upload is all or nothing. The rows break it at its successive steps: the administrator
    // check, the list of stored samples, the reading of the files and the commit.
    void aFailedUploadWritesNoSample_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("administrator marker unreadable") << "admins";
        QTest::newRow("stored samples unreadable") << "samples";
        QTest::newRow("a sample that is not an object") << "bad file";
        QTest::newRow("commit refused") << "commit";
    }
    void aFailedUploadWritesNoSample() {
        QFETCH(QString, failure);
        CloudWorld world;
        world.keepUser("admin", "admin-refresh");
        world.cloud.putDocument("admins/admin", {});
        // Two good samples are present in every row, so an upload that carried on past the failure
        // would leave documents behind.
        world.writeSample(QStringLiteral("a.json"), R"({"name": "A"})");
        world.writeSample(QStringLiteral("b.json"), R"({"name": "B"})");
        // Statuses that are not tried again, so that no pause needs the clock.
        if (failure == "admins") world.cloud.fail("GET", "admins", 403);
        if (failure == "samples") world.cloud.fail("GET", "samples", 400);
        // Valid JSON, but a list at the top instead of an object. It must hold back the two good
        // files as well.
        if (failure == "bad file") world.writeSample(QStringLiteral("broken.json"), "[1, 2]");
        if (failure == "commit") world.cloud.fail("POST", "", 409);

        QVERIFY(world.start(false));
        QCOMPARE(reportKinds(), QStringList{CloudSync::kUploadKind});
        QCOMPARE(countWrites(world.cloud, "commit"), std::size_t(0));
        // Looks through everything the service holds, so a sample written in some other way than
        // by a commit would be found too.
        for (const std::string& path : world.cloud.documentPaths())
            QVERIFY2(path.rfind("samples/", 0) != 0, path.c_str());
        QVERIFY(world.sync->ready()); // own strategies are still mirrored
    }

    // Follows the secrets through a whole session: a sign-in and a save that work, then a save and
    // a delete that are refused and so produce error texts.
    void noTokenOrKeyReachesAConsoleLineOrAReport() {
        CloudWorld world;
        auto console = std::make_optional<ConsoleCapture>();
        const bool settled = world.start();
        world.sync->save(kOwn, tree("Gold Trend"));
        (void)QTest::qWaitFor([&world] { return countWrites(world.cloud, "commit") == 1; }, 10000);
        // Refused only from here on, so the first save succeeds and exactly two reports follow,
        // one for each later request.
        world.cloud.refuseEveryIdToken();
        world.sync->save(kOther, tree("Other"));
        world.sync->remove(kOwn);
        (void)QTest::qWaitFor([] { return CrashReports::reports().size() == 2; }, 10000);
        QStringList seen = console->lines();
        console.reset();
        QVERIFY(settled);
        QCOMPARE(countWrites(world.cloud, "commit"), std::size_t(1));
        QCOMPARE(CrashReports::reports().size(), qsizetype(2));
        // The reports are added in their full text form, so every part of a report is searched and
        // not just its error.
        for (const CrashReport& report : CrashReports::reports())
            seen << report.toText();
        // The token prefixes are enough to find any token of the fake service, including renewed
        // ones whose numbers the test does not know.
        for (const QString& text : seen)
            for (const char* secret : {FakeCloud::kApiKey, "id-token-", "refresh-token-"})
                QVERIFY2(!text.contains(QLatin1String(secret)), qPrintable(text));
        // The service's refusal, which echoes the token and the key, is shown without them.
        for (const CrashReport& report : CrashReports::reports())
            QVERIFY2(report.error.contains(QStringLiteral("invalid authentication credentials: "
                                                          "[redacted] for project key [redacted]")),
                     qPrintable(report.error));
        // The save and the delete concern different documents and may fail in either order, so the
        // kinds are sorted before they are compared.
        QStringList kinds = reportKinds();
        kinds.sort();
        QCOMPARE(kinds, (QStringList{CloudSync::kDeleteKind, CloudSync::kSaveKind}));
    }

    void aServiceThatNeverAnswersHoldsUpOnlyItsOwnCopy() {
        CloudWorld world;
        QVERIFY(world.start());
        world.started = world.clock.now();
        // Holds up the commits, which are sent by POST; the delete uses another method and is
        // still answered.
        world.cloud.hang("POST", "");
        world.cloud.putDocument("users/anonymous-1/strategies/Other", {});
        world.sync->save(kOwn, tree("Gold Trend"));
        world.sync->remove(kOther);
        // The delete was asked for second and finishes while the save is still waiting, so the
        // copies of two strategies do not queue behind each other.
        QTRY_COMPARE(countWrites(world.cloud, "delete"), std::size_t(1));

        // Each attempt ends at its deadline, and the second follows a pause: time moves on in
        // small steps while the test polls. A service out of reach is said on the console and
        // is no error report.
        ConsoleCapture console;
        // The line is printed once, after the last attempt. A line for each attempt would make it
        // two, and the condition would then not hold at the end.
        const auto saveGaveUp = [&console] {
            return console.lines().filter(CloudSync::kSaveKind + QStringLiteral(": ")).size() == 1;
        };
        QVERIFY(world.runUntil(saveGaveUp));
        QVERIFY(CrashReports::reports().isEmpty());
        QCOMPARE(world.cloud.requestsTo("documents:commit").size(), std::size_t(2));
        // The fake time covers two full deadlines and a pause of at least 1000 ms between them, so
        // the second attempt neither followed at once nor got a shorter limit.
        QVERIFY(world.clock.now() >= world.started.addMSecs(2 * cloud::kDeadlineMs + 1000));
        QVERIFY(console.lines().filter(CloudSync::kSaveKind).join('\n').contains("timed out"));
    }

    // With nothing set the line just says that no project is configured. As soon as one setting is
    // there, the line names the ones still missing, so a half-finished configuration can be put
    // right.
    void withoutACloudProjectSyncStaysOff_data() {
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing set") << ""
                                     << "Cloud sync is off: no cloud project is configured";
        QTest::newRow("only the key") << "key"
                                      << "Cloud sync is off: not set: KESTROW_CLOUD_AUTH_URL, "
                                         "KESTROW_CLOUD_TOKEN_URL, KESTROW_CLOUD_DATABASE_URL";
    }
    void withoutACloudProjectSyncStaysOff() {
        QFETCH(QString, apiKey);
        QFETCH(QString, line);
        // There is no CloudWorld in this test to clear the reports of the tests before it.
        CrashReports::resetForTests();
        CloudOptions options;
        options.apiKey = apiKey;
        auto console = std::make_optional<ConsoleCapture>();
        startCloudSync(options);
        const QStringList lines = console->lines();
        console.reset();
        QCOMPARE(lines, QStringList{line});
        // The shared copy must not have become a CloudSync, and the missing configuration is a
        // normal state that leaves no crash report.
        QVERIFY(!dynamic_cast<CloudSync*>(&CloudCopy::instance()));
        QVERIFY(CrashReports::reports().isEmpty());
    }
};

QTEST_MAIN(TestCloudSync)
#include "tst_cloud_sync.moc"
