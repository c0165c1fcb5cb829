// The pages' flows against the recording navigation service: opening a strategy (with and
// without unsaved changes), the Library's delete and new-strategy questions, what Settings says
// about the keys in use, and clearing the downloaded prices.

#include "ai/ai_client.h"
#include "fake_secure_storage.h"
#include "create/discover_model.h"
#include "library/library_model.h"
#include "reports/crash_reports.h"
#include "run/alpaca_credentials.h"
#include "run/counter.h"
#include "settings/settings_page.h"
#include "studio/studio_page.h"
#include "state/mobile_nav.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "store_fixture.h"
#include "common/strategy_flows.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Every list model a test makes is checked by a tester for as long as it lives: each change it
// announces must agree with what it then holds.
constexpr auto kChecked = QAbstractItemModelTester::FailureReportingMode::QtTest;

// Both names are read back through name() and quoted in the dialogs, so the tests tell from them
// which tree is live. "First" has no children, "Second" holds one asset block.
const QByteArray kFirst = R"({"step": "root", "name": "First", "children": []})";
const QByteArray kSecond = R"({"step": "root", "name": "Second", "children": [{"step": "asset", "ticker": "SPY"}]})";

// A folder with two own strategies, "first" open, and a window to show dialogs in.
struct OpenFolder : StoreFolder {
    // Leaves first.json open with no backtest pending. The clock is moved 10 ms between the two
    // loads so that anything delayed by the first one has run before the second.
    OpenFolder() {
        navigation.size = QSize(1400, 870);
        write("my_strat_files/first.json", kFirst);
        write("my_strat_files/second.json", kSecond);
        trees().load_strat_file("my_strat_files/first.json");
        clock.advance(10); // the start-up opening
        trees().load_strat_file("my_strat_files/first.json");
        // Opening a strategy asks for a backtest. With that request cleared here, a later
        // needsBacktest() tells what the test's own opening did, not what this set-up did.
        trees().set_needs_backtest(false, false);
    }
    TreeProvider& trees() { return state<TreeProvider>(); }
    Undo& undo() { return state<Undo>(); }
    // Reads the name from the live tree, not from the file, so an edit that was never saved shows
    // here too. The cast is needed because trees() is not const; nothing is changed through it.
    QString name() const {
        return QString::fromStdString(json::textOf(
            const_cast<OpenFolder*>(this)->trees().tree(), "name"));
    }
    // A member is built after the base and before the constructor's body, so the recorder is there
    // when the body loads its files. It keeps requests as text, such as "delete
    // my_strat_files/first.json".
    RecordingCloudCopy cloud;
};

} // namespace

// A test builds its folder first and its models after it, so the models are destroyed before the
// store they read. Nothing here waits for a user or for real delays in the dialog flows: the
// navigation service records a dialog as "title | text [buttons]", answerDialog() plays the user's
// reply, and clock.advance() lets delayed work run. Only the key store is waited for, with the
// QTRY macros.
class TestPages : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row. These classes
    // keep their state beyond a single test, and a check such as "exactly one crash report" holds
    // only when the earlier ones are gone.
    void init() {
        CrashReports::resetForTests();
        AlpacaCredentials::resetForTests();
        OpenAiCredentials::resetForTests();
        AiClient::resetForTests();
    }

    void openingWithoutUnsavedChangesLandsOnTheStudio() {
        OpenFolder folder;
        // Starting on the Library makes the later check for the studio tab prove a real change of
        // tab.
        folder.state<MobileNav>().go(MobileTab::library);
        mobileOpenStrategy(this, "my_strat_files/second.json");

        QVERIFY(folder.navigation.dialogs.isEmpty());
        QCOMPARE(folder.state<MobileNav>().tab(), MobileTab::studio);
        QCOMPARE(folder.navigation.routes, QStringList{"pop to first"});
        // The tab and the routes go first; the strategy follows 5 ms later.
        QCOMPARE(folder.name(), QString("First"));
        folder.clock.advance(kOpenDelayMs);
        QCOMPARE(folder.trees().path(), QString("my_strat_files/second.json"));
        QCOMPARE(folder.name(), QString("Second"));
        // The opening also asks for a run, to start at once, and the freshly loaded strategy
        // counts as unchanged.
        QVERIFY(folder.trees().needsBacktest());
        QVERIFY(folder.trees().runNow());
        QVERIFY(!folder.undo().somethingChanged());
    }

    // Cancel and closing the dialog must come to the same result: first.json stays open and its
    // edit stays unsaved. Only the discard row expects second.json.
    void unsavedChangesAreAskedAbout_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("cancel") << "Cancel" << "my_strat_files/first.json" << true;
        QTest::newRow("closed") << "" << "my_strat_files/first.json" << true;
        QTest::newRow("discard") << "Discard" << "my_strat_files/second.json" << false;
    }
    void unsavedChangesAreAskedAbout() {
        QFETCH(QString, button);
        QFETCH(QString, path);
        QFETCH(bool, unsaved);
        OpenFolder folder;
        json::Object live = folder.trees().tree();
        // Copies of a json::Object share one tree, so setting the name on the captured copy
        // changes the tree the provider holds. add_action() runs the first function at once, which
        // is why the dialog below already quotes "Edited"; the second function is its reverse.
        folder.undo().add_action({[live]() mutable { live.set("name", "Edited"); },
                                  [live]() mutable { live.set("name", "First"); }});
        mobileOpenStrategy(this, "my_strat_files/second.json");
        QCOMPARE(folder.navigation.dialogs,
                 QStringList{"Discard unsaved changes? | \u201C" "Edited\u201D has changes that are "
                             "not saved. [Cancel, Discard]"});
        QVERIFY(folder.navigation.answerDialog(button));
        // Time moves on after a refusal too, so that an opening wrongly queued behind the dialog
        // would show in the checks below.
        folder.clock.advance(kOpenDelayMs);

        QCOMPARE(folder.trees().path(), path);
        QCOMPARE(folder.undo().somethingChanged(), unsaved);
        // The tab waits for the answer as well: after Cancel the studio must not have been
        // selected.
        QCOMPARE(folder.state<MobileNav>().tab() == MobileTab::studio, !unsaved);
        QCOMPARE(folder.name(), unsaved ? QString("Edited") : QString("Second"));
    }

    void anUnreadableFileLeavesTheFlagAndAsksForNoRun() {
        OpenFolder folder;
        // This is valid JSON, but its top level is an array where a strategy needs an object, so
        // the file can be read and still not be loaded.
        folder.write("my_strat_files/broken.json", "[1, 2]");
        folder.undo().set_something_changed(true);
        // openInStudio() goes ahead without the question about unsaved changes, so no dialog has
        // to be answered here although the flag is set.
        openInStudio(this, "my_strat_files/broken.json");
        // Set once more after the call, so that the check below depends only on what the delayed
        // load does to the flag. A load that fails must leave it true, because the strategy with
        // those changes is still the open one.
        folder.undo().set_something_changed(true);
        folder.clock.advance(kOpenDelayMs);

        QCOMPARE(folder.trees().path(), QString("my_strat_files/first.json"));
        QVERIFY(folder.undo().somethingChanged());
        QVERIFY(!folder.trees().needsBacktest());
        // The user gets one alert naming the file, and the same failure is kept as one crash
        // report.
        QCOMPARE(folder.navigation.alerts, QStringList{"error loading strat file my_strat_files/broken.json"});
        QCOMPARE(CrashReports::reports().size(), 1);
    }

    void deletingAsksAndDecliningKeepsTheCard() {
        OpenFolder folder;
        MobileLibraryModel library;
        const QAbstractItemModelTester libraryChecked(&library, kChecked);
        QCOMPARE(library.count(), 2);
        // Declining leaves the rows as they were, so no row change tells a view that the question
        // is over. This signal does.
        QSignalSpy declined(&library, &MobileLibraryModel::deleteDeclined);

        library.deleteStrategy("my_strat_files/first.json");
        QCOMPARE(folder.navigation.dialogs,
                 QStringList{"Delete \u201C" "First\u201D? | This can not be undone. [Cancel, Delete]"});
        QVERIFY(folder.navigation.answerDialog("Cancel"));
        QCOMPARE(declined.size(), 1);
        QCOMPARE(library.count(), 2);
        QVERIFY(QFile::exists("my_strat_files/first.json"));

        // Deleting the open strategy keeps it open in the studio under its old path.
        library.deleteStrategy("my_strat_files/first.json");
        // The file and its row go together without a refresh(), and the summary switches to the
        // singular for a count of 1.
        QVERIFY(folder.navigation.answerDialog("Delete"));
        QCOMPARE(library.count(), 1);
        QCOMPARE(library.summary(), QString("1 strategy"));
        QVERIFY(!QFile::exists("my_strat_files/first.json"));
        QCOMPARE(folder.trees().path(), QString("my_strat_files/first.json"));
        // One request in the list means that the declined attempt before it sent nothing to the
        // cloud copy.
        QCOMPARE(folder.cloud.requests, QStringList{"delete my_strat_files/first.json"});
    }

    // The open strategy deleted from the Library or the studio's menu stays open, shown as
    // unsaved; it has nothing left to discard, so opening another asks nothing about it.
    void deletingTheOpenStrategyLeavesNothingToAskAbout_data() {
        // The rows vary where the delete comes from and whether there were edits. The outcome must
        // be the same for all of them, so the test function has no expected column.
        QTest::addColumn<bool>("fromStudio");
        QTest::addColumn<bool>("edited");
        QTest::newRow("library, unsaved edits") << false << true;
        QTest::newRow("studio, unsaved edits") << true << true;
        QTest::newRow("library, no edits") << false << false;
    }
    void deletingTheOpenStrategyLeavesNothingToAskAbout() {
        QFETCH(bool, fromStudio);
        QFETCH(bool, edited);
        OpenFolder folder;
        MobileLibraryModel library;
        const QAbstractItemModelTester libraryChecked(&library, kChecked);
        StudioPage studio;
        // Sets the flag directly instead of making an edit; the question about unsaved changes
        // looks at this flag, not at what differs in the tree.
        folder.undo().set_something_changed(edited);
        if (fromStudio)
            studio.deleteStrategy();
        else
            library.deleteStrategy("my_strat_files/first.json");
        QVERIFY(folder.navigation.answerDialog("Delete"));
        QVERIFY(!QFile::exists("my_strat_files/first.json"));
        QCOMPARE(folder.trees().path(), QString("my_strat_files/first.json"));
        // True in the row without edits too: a strategy whose file is gone counts as unsaved
        // whatever the undo flag says.
        QVERIFY(studio.unsaved());

        mobileOpenStrategy(this, "my_strat_files/second.json");
        QCOMPARE(folder.navigation.dialogs.size(), 1); // the delete question only
        folder.clock.advance(kOpenDelayMs);
        QCOMPARE(folder.trees().path(), QString("my_strat_files/second.json"));
        // The unsaved mark belonged to the deleted file's path. Once second.json is open, it must
        // not carry over.
        QVERIFY(!studio.unsaved());
    }

    void savingTheDeletedOpenStrategyWritesItBack() {
        OpenFolder folder;
        MobileLibraryModel library;
        const QAbstractItemModelTester libraryChecked(&library, kChecked);
        StudioPage studio;
        library.deleteStrategy("my_strat_files/first.json");
        QVERIFY(folder.navigation.answerDialog("Delete"));
        QCOMPARE(library.count(), 1);
        QVERIFY(studio.unsaved());

        // The open strategy kept its old path, so saving needs no new name and creates the same
        // file again. The library takes the row back by itself, going from 1 to 2.
        studio.save();
        QVERIFY(!studio.unsaved());
        QCOMPARE(QFile::exists("my_strat_files/first.json"), true);
        QCOMPARE(library.count(), 2);
        // Stored again, so unsaved edits of it are asked about again.
        folder.undo().set_something_changed(true);
        mobileOpenStrategy(this, "my_strat_files/second.json");
        QCOMPARE(folder.navigation.dialogs.last(),
                 "Discard unsaved changes? | \u201C" "First\u201D has changes that are not saved. [Cancel, Discard]");
    }

    void newStrategyAsksForANameAndAboutUnsavedChanges() {
        OpenFolder folder;
        MobileLibraryModel library;
        const QAbstractItemModelTester libraryChecked(&library, kChecked);
        library.newStrategy();
        QVERIFY(folder.navigation.answerDialog("OK", "   "));
        QCOMPARE(library.count(), 2); // a name of blanks does nothing

        // With the flag set, a valid name is no longer enough: the flow asks for the name first
        // and then about the unsaved changes, and cancelling the second question creates nothing.
        folder.undo().set_something_changed(true);
        library.newStrategy();
        QVERIFY(folder.navigation.answerDialog("OK", "  Fresh idea "));
        folder.clock.advance(0); // the question follows once the name's dialog has gone
        QVERIFY(folder.navigation.answerDialog("Cancel"));
        QCOMPARE(library.count(), 2);

        library.newStrategy();
        QVERIFY(folder.navigation.answerDialog("OK", "Fresh idea"));
        folder.clock.advance(0);
        QVERIFY(folder.navigation.answerDialog("Discard"));
        // mid(1) leaves out the dialog of the blank name. What remains is two rounds of name and
        // then discard question, which also shows that the blank name led to no further dialog.
        QCOMPARE(folder.navigation.dialogs.mid(1),
                 (QStringList{"New strategy | Name [Cancel, OK]",
                              "Discard unsaved changes? | \u201C" "First\u201D has changes that are not saved. [Cancel, Discard]",
                              "New strategy | Name [Cancel, OK]",
                              "Discard unsaved changes? | \u201C" "First\u201D has changes that are not saved. [Cancel, Discard]"}));
        QCOMPARE(folder.trees().path(), QString("my_strat_files/Fresh idea.json"));
        QVERIFY(!folder.undo().somethingChanged());
        QCOMPARE(folder.state<MobileNav>().tab(), MobileTab::studio);
        // The new strategy is listed at once, next to the two the folder started with, so it has
        // been stored and not just opened.
        QCOMPARE(library.count(), 3);
    }

    // The Discover shelves and a shelf's sheet follow the registry as samples come and go, with
    // every change told to their views in a consistent order.
    void discoverShelvesAndASheetFollowTheRegistry() {
        OpenFolder folder;
        const QString samples = QStringLiteral(KESTROW_SOURCE_DIR "/resources/strat_files/");
        // This model is here for its refresh(), which reads the folders again. The shelves and the
        // sheet are never told directly and must follow the registry on their own.
        MobileLibraryModel library;
        MobileDiscoverModel shelves;
        const QAbstractItemModelTester shelvesChecked(&shelves, kChecked);
        MobileShelfSheetModel sheet;
        const QAbstractItemModelTester sheetChecked(&sheet, kChecked);
        // The count is taken before the samples are copied in, so the test does not depend on how
        // many shelves an empty samples folder gives.
        const int withoutSamples = shelves.count();

        for (const char* file : {"bigtechmomentum.json", "holy_grail.json", "beta_hedge.json"})
            QVERIFY(QFile::copy(samples + file, QStringLiteral("strat_files/") + file));
        library.refresh();
        QVERIFY(shelves.count() > withoutSamples);
        const QString shelf = shelves.rows().first().key;
        sheet.setShelf(shelf);
        QVERIFY(sheet.count() > 0);
        QStringList paths;
        for (const auto& row : sheet.rows()) paths << row.key;

        // Another sort order may move rows but not lose, add or double any. Both key lists are
        // therefore sorted before they are compared, which leaves the order itself out of the
        // check.
        sheet.setSort(1);
        QStringList sorted;
        for (const auto& row : sheet.rows()) sorted << row.key;
        QCOMPARE(sorted.size(), paths.size());
        std::sort(paths.begin(), paths.end());
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, paths);

        for (const char* file : {"bigtechmomentum.json", "holy_grail.json", "beta_hedge.json"})
            QVERIFY(QFile::remove(QStringLiteral("strat_files/") + file));
        library.refresh();
        QCOMPARE(shelves.count(), withoutSamples);
        // The sheet still has its shelf set although the samples behind it are gone. It must end
        // up empty instead of keeping old rows.
        QCOMPARE(sheet.count(), 0);
    }

    void refreshReadsTheFilesAgain() {
        OpenFolder folder;
        MobileLibraryModel library;
        const QAbstractItemModelTester libraryChecked(&library, kChecked);
        folder.write("my_strat_files/third.json", R"({"step": "root", "name": "Third"})");
        // A file written behind the store's back is not noticed by itself; the count stays at 2
        // until refresh().
        QCOMPARE(library.count(), 2);
        library.refresh();
        QCOMPARE(library.count(), 3);
        QCOMPARE(library.rows().at(2).key, QString("my_strat_files/third.json"));
    }

    void marketDataTileNamesTheOwnPairOnlyWhenComplete() {
        StoreFolder folder;
        FakeSecureStorage store;
        // Put in before the model exists, because the model loads the stored keys when it starts.
        // That load finishes later, hence the waiting checks on ready() and on the key id.
        store.items.insert(kAlpacaKeyEntry, "stored-id");
        MobileSettingsModel settings;
        QTRY_VERIFY(settings.ready());
        QTRY_COMPARE(settings.alpacaKeyId(), QString("stored-id"));
        const QString guest = "Using the shared guest key, limited to 200 requests a minute for everyone.";
        const QString none = "Add your own key and secret to back-test strategies.";
        QCOMPARE(settings.marketDataTitle(), none); // a key id without its secret, no guest pair
        // The guest pair is read from the environment when the title is asked for, so the same
        // model changes its answer without being told.
        qputenv("KESTROW_ALPACA_GUEST_KEY_ID", "guest-id");
        qputenv("KESTROW_ALPACA_GUEST_SECRET", "guest-secret");
        QCOMPARE(settings.marketDataTitle(), guest);
        // One character is enough to complete the pair, as only presence counts here. The title
        // follows the edit at once and does not wait for the write to the store.
        settings.editAlpacaSecret("s");
        QCOMPARE(settings.marketDataTitle(), QString("Your own key is used for price data."));
        // Without its key id the remaining secret "s" is of no use, so the title falls back to the
        // guest pair, and to the plain invitation once that is unset too.
        settings.editAlpacaKeyId("");
        QCOMPARE(settings.marketDataTitle(), guest);
        qunsetenv("KESTROW_ALPACA_GUEST_KEY_ID");
        qunsetenv("KESTROW_ALPACA_GUEST_SECRET");
        QCOMPARE(settings.marketDataTitle(), none);
        QTRY_COMPARE(store.items.value(kAlpacaSecretEntry), QString("s"));
        // An emptied field removes its entry from the store; it does not leave an empty value
        // there.
        QTRY_VERIFY(!store.items.contains(kAlpacaKeyEntry));
    }

    // Each field saves every keystroke; no report afterwards may hold any part of what was typed.
    void keysTypedInSettingsNeverShowInAReport() {
        StoreFolder folder;
        FakeSecureStorage store;
        MobileSettingsModel settings;
        QTRY_VERIFY(settings.ready());
        const QString keyId = "PKYID7Q2W9E4R1T5Y6U8";                       // 20 characters
        const QString secret = "ETun9dI9wY9hM2fP8iP0dR2rA6qH1nF9qP7bH4oF3j"; // 42 characters
        const QString aiKey = "sk-proj-Kx9Qw2Zr7Lm4Tn8Vb3Hc6Jd1Fg5";
        // Saves prefixes of 1, 2, 3 and more characters in turn, so many shorter forms of each key
        // have been in use by the end. Replacing a short prefix first would leave the rest of the
        // key readable; the expected text has a single [redacted] per key. The two shorter keys
        // stop growing at their full length.
        for (int n = 1; n <= secret.size(); ++n) {
            if (n <= keyId.size()) settings.editAlpacaKeyId(keyId.left(n));
            settings.editAlpacaSecret(secret.left(n));
            if (n <= aiKey.size()) settings.editOpenAiKey(aiKey.left(n));
        }
        // Also before the queued writes have reached the store.
        const QString error = "403 for " + keyId + " / " + secret + "; AI: " + aiKey.mid(3);
        // The same text goes in as error, stack and place, since all three must be redacted. Its
        // AI key lacks the first 3 characters, so looking for the whole key alone would miss it.
        CrashReports::record("Backtest error", error, error, false, error);
        const CrashReport& report = CrashReports::reports().first();
        const QString expected = "403 for [redacted] / [redacted]; AI: [redacted]";
        QCOMPARE(report.error, expected);
        QCOMPARE(report.stack, expected);
        QCOMPARE(report.where, expected);
        // Every queued write lands before the store goes.
        QTRY_COMPARE(store.items.value(kAlpacaSecretEntry), secret);
        QTRY_COMPARE(store.items.value(kOpenAiKeyEntry), aiKey);
        QCOMPARE(store.items.value(kAlpacaKeyEntry), keyId);
        // Asked again once the writes have landed: the result must not depend on whether a key is
        // still queued or already stored.
        QCOMPARE(redactSecrets(error), expected);
    }

    // The rows follow the order in which sources are tried: own key, key file, environment, shared
    // key, none. Blanks around the key in the file do not matter, and a file of blanks counts as
    // no key, so the next source is used. %1 stands for the key file's path, which the test fills
    // in after moving the home folder.
    void aiTileNamesTheKeyInUse_data() {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("shared");
        QTest::addColumn<QString>("title");
        QTest::newRow("own") << "sk-own" << "sk-file" << "sk-env" << "sk-shared"
                             << "Your own key is used for Create and Ask AI.";
        QTest::newRow("key file") << "" << " sk-file\n" << "sk-env" << "sk-shared"
                                  << "The key in %1 is used for Create and Ask AI.";
        QTest::newRow("blank key file") << "" << " \n " << "sk-env" << ""
                                        << "The key in OPENAI_API_KEY is used for Create and Ask AI.";
        QTest::newRow("shared") << "" << "" << "" << "sk-shared"
                                << "Using the shared key, which allows 50 requests a session.";
        QTest::newRow("none") << "" << "" << "" << ""
                              << "Add your own key to use Create and Ask AI.";
    }
    void aiTileNamesTheKeyInUse() {
        QFETCH(QString, own);
        QFETCH(QString, file);
        QFETCH(QString, environment);
        QFETCH(QString, shared);
        QFETCH(QString, title);
        StoreFolder folder;
        FakeSecureStorage store;
        if (!own.isEmpty()) store.items.insert("openai_api_key", own);
        QTemporaryDir home;
        // The key file is looked up under the home folder, so the test points that at a temporary
        // one and keeps the old values to put back after its checks. Otherwise a key file of
        // whoever runs the tests would decide the title.
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldProfile = qgetenv("USERPROFILE");
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("USERPROFILE");
        if (!file.isEmpty()) {
            QDir(home.path()).mkpath(".kestrow");
            // The file object ends with this block, which closes it and puts the text on disk
            // before the model is made.
            QFile key(home.filePath(".kestrow/openai_key"));
            QVERIFY(key.open(QIODevice::WriteOnly));
            key.write(file.toUtf8());
        }
        // Rows without a value set the variable to an empty text instead of removing it; the
        // "shared" row shows that this counts as no key.
        qputenv("OPENAI_API_KEY", environment.toUtf8());
        qputenv("KESTROW_OPENAI_SHARED_KEY", shared.toUtf8());

        MobileSettingsModel settings;
        QTRY_VERIFY(settings.ready());
        QTRY_COMPARE(settings.openAiKey(), own);
        QCOMPARE(settings.aiTitle(), title.arg(AiClient::keyFile()));
        // Only the "own" row gets here, and it also has a key file, which is the next source in
        // line.
        if (!own.isEmpty()) {
            // Emptying the field falls back to the next source at once.
            settings.editOpenAiKey("");
            QCOMPARE(settings.aiTitle(), QString("The key in %1 is used for Create and Ask AI.")
                                             .arg(AiClient::keyFile()));
        }

        qputenv("HOME", oldHome);
        if (!oldProfile.isEmpty()) qputenv("USERPROFILE", oldProfile);
        qunsetenv("OPENAI_API_KEY");
        qunsetenv("KESTROW_OPENAI_SHARED_KEY");
    }

    // An entry goes when it lies directly in the folder and its name starts with "data_": here a
    // file, an empty folder and a link. data_QQQ_v2.json has such a name but lies one level down,
    // so it stays.
    void clearingTakesOnlyDirectDataEntries() {
        namespace fs = std::filesystem;
        QTemporaryDir dir;
        const fs::path root = dir.path().toStdString();
        const fs::path prices = root / "alpaca_data";
        const auto touch = [](const fs::path& file) { QFile f(QString::fromStdString(file.string())); QVERIFY(f.open(QIODevice::WriteOnly)); };
        fs::create_directories(prices / "kept_folder");
        fs::create_directories(prices / "data_empty_folder");
        fs::create_directories(root / "elsewhere");
        touch(prices / "data_SPY_2015-01-01_2025-01-01_v2.json");
        touch(prices / "notes.txt");
        touch(prices / "kept_folder" / "data_QQQ_v2.json");
        touch(root / "elsewhere" / "data_target.json");
        // Removing the link must not reach through it: data_link goes, while the folder it points
        // to keeps data_target.json.
        fs::create_directory_symlink(root / "elsewhere", prices / "data_link");

        clearDownloadedPriceData(prices);

        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            left.push_back(fs::relative(entry.path(), root).string());
        // The iterator gives entries in no particular order, so the list is sorted before it is
        // compared.
        std::sort(left.begin(), left.end());
        QCOMPARE(left, (std::vector<std::string>{
                           "alpaca_data", "alpaca_data/kept_folder",
                           "alpaca_data/kept_folder/data_QQQ_v2.json", "alpaca_data/notes.txt",
                           "elsewhere", "elsewhere/data_target.json"}));
        clearDownloadedPriceData(root / "missing"); // no folder: nothing to do
    }

    void aFolderThatIsNotEmptyStopsTheClearing() {
        StoreFolder folder;
        folder.navigation.size = QSize(500, 800);
        // A folder with something in it can not be removed as a single entry, so the clearing
        // fails here. The test needs data_full to be reached before data_z.json, which then shows
        // that the work stopped.
        QDir().mkpath("alpaca_data/data_full");
        folder.write("alpaca_data/data_full/inner.json", "{}");
        folder.write("alpaca_data/data_z.json", "{}");
        MobileSettingsModel settings;
        settings.clearPriceData();
        QVERIFY(folder.navigation.answerDialog("Cancel"));
        QVERIFY(QFile::exists("alpaca_data/data_z.json"));
        settings.clearPriceData();
        QCOMPARE(folder.navigation.dialogs.last(),
                 QString("Clear price data? | Prices download again on the next backtest. [Cancel, Clear]"));
        QVERIFY(folder.navigation.answerDialog("Clear"));
        QVERIFY(QFile::exists("alpaca_data/data_full/inner.json"));
        QVERIFY(QFile::exists("alpaca_data/data_z.json")); // after the failing entry
        // The failure becomes one crash report, and the message that says OK must not appear.
        QCOMPARE(CrashReports::reports().size(), 1);
        QVERIFY(folder.navigation.snackBars.isEmpty());

        // With the inner file gone the folder is empty and can be removed, so the same request now
        // runs to its end and reports success.
        QFile::remove("alpaca_data/data_full/inner.json");
        settings.clearPriceData();
        QVERIFY(folder.navigation.answerDialog("Clear"));
        QVERIFY(!QFile::exists("alpaca_data/data_z.json"));
        QCOMPARE(folder.navigation.snackBars, QStringList{"OK, price data will be downloaded again. (4 s)"});
    }
};

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
