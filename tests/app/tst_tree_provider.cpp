// The strategy-file store: the registry over a real folder, file names made from strategy names,
// opening, saving, copying a sample, deleting, the start-up opening and what error reports say.

#include "console_capture.h"
#include "failing_file_layer.h"
#include "reports/crash_reports.h"
#include "store/strategy_files.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "store_fixture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace kestrow;
using namespace kestrow::testing;

// Lets the enum travel in a QVariant, which is how QtTest stores the cells of a data table. It has
// to stand at global scope, ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(FailingFileLayer::Step)

namespace {

QString nameOf(const json::Object& tree) { return QString::fromStdString(json::textOf(tree, "name")); }

// Keeps the registry's own order and does not sort, because that order is itself under test.
QStringList keys(const json::Object& registry) {
    QStringList out;
    for (const auto& [key, value] : registry) out << QString::fromStdString(key);
    return out;
}

// A sample whose only block sits in a pass-through wrapper, and numbers of both kinds.
const QByteArray kWrappedSample = R"({
    "id": "s1",
    "step": "root",
    "name": "Momentum",
    "rebalance-corridor-width": 0.1,
    "children": [
        {
            "step": "wt-cash-equal",
            "children": [
                {
                    "step": "asset",
                    "ticker": "SPY",
                    "cash": 10000.0,
                    "count": 3
                }
            ]
        }
    ]
})";

// Expects at least one child, which must be an object. For the wrapped sample the result tells
// whether the wrapper is still there: "wt-cash-equal" if so, "asset" if not.
json::Object firstChild(const json::Object& tree) {
    return tree.get("children").asArray().at(0).asObject();
}

// A JSON strategy of exactly `size` bytes.
QByteArray strategyOfSize(qint64 size) {
    // The head takes 48 bytes and the tail 2, so a size of 100 is filled with 50 letters x. The
    // size must be at least 50, or the padding length would be negative.
    const QByteArray head = R"({"step": "root", "name": "Big", "description": ")";
    const QByteArray tail = R"("})";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

} // namespace

// Nearly every test builds a StoreFolder, writes strategy files into it, and then drives the
// provider it hands out. Results are checked in several places: the provider's tree and path, the
// bytes on disk, the console lines, and the cloud requests noted by RecordingCloudCopy.
class TestTreeProvider : public QObject {
    Q_OBJECT

private slots:
    // Reports are kept outside the test object, so they are cleared after each test to keep one
    // test's records out of the next.
    void cleanup() { CrashReports::resetForTests(); }

    void theRegistryTakesEveryReadableStrategyFileAndSkipsTheRest() {
        StoreFolder folder;
        folder.write("strat_files/a.json", R"({"step": "root", "name": "A"})");
        // A folder whose name ends in .json must be reported as unreadable and not searched:
        // inner.json may not appear in the registry.
        QDir().mkpath("strat_files/sub.json");
        folder.write("strat_files/sub.json/inner.json", R"({"step": "root"})");
        // The single byte E9 is é in Latin-1 but an incomplete sequence in UTF-8, so the file
        // fails on its encoding although its JSON structure is sound.
        folder.write("my_strat_files/latin1.json", "{\"name\": \"caf\xe9\"}");
        folder.write("my_strat_files/broken.json", R"({"step": )");
        folder.write("my_strat_files/notes.txt", R"({"step": "root", "name": "Notes"})");
        // Complete leftovers of saves that were killed before their rename, in both namings.
        folder.write("my_strat_files/.Mine.json.Ab12Cd.saving", R"({"step": "root", "name": "Mine"})");
        // Both leftovers hold a complete strategy, so only their names can keep them out: neither
        // ends in .json. If one were taken, the user would see "Mine" twice.
        folder.write("my_strat_files/Mine.json.Xy34Zw", R"({"step": "root", "name": "Mine"})");
        folder.write("my_strat_files/Mine.json", R"({"step": "root", "name": "Mine"})");

        // Capturing starts after the files are written, so the lines come from the reading alone.
        ConsoleCapture console;
        const json::Object registry = TreeProvider::_readStrategyFiles();
        const QStringList lines = console.lines();

        // The samples' folder comes first and the user's second; alphabetical order would be the
        // other way round.
        QCOMPARE(keys(registry), (QStringList{"strat_files/a.json", "my_strat_files/Mine.json"}));
        QCOMPARE(nameOf(registry.get("my_strat_files/Mine.json").asObject()), QString("Mine"));
        // The blank at the end of each path is where the file name stops and the reason begins, so
        // a longer name cannot match by accident.
        for (const QString skipped : {"strat_files/sub.json ", "my_strat_files/latin1.json ",
                                      "my_strat_files/broken.json "}) {
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&](const QString& line) {
                                     return line.startsWith("error loading strat file " + skipped);
                                 }),
                     qPrintable(lines.join('\n')));
        }
        // One line for each of the three unreadable entries. The text file and the two leftovers
        // are passed over without a message.
        QCOMPARE(lines.size(), 3);
    }

    void aFileTooLargeToBeAStrategyIsRefusedUnread_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("refusal"); // empty: read as usual
        // The limit is inclusive: a file of exactly this size is still read.
        QTest::newRow("at the limit") << kMaxStrategyFileBytes << QString();
        // One extra byte vanishes in rounding to a single decimal, so the message shows 4.0 MB for
        // both the file and the limit.
        QTest::newRow("one byte over")
            << kMaxStrategyFileBytes + 1
            << "my_strat_files/Big.json is 4.0 MB, too large for a strategy (at most 4.0 MB)";
        QTest::newRow("50 MB") << qint64(50) * 1024 * 1024
                               << "my_strat_files/Big.json is 50.0 MB, too large for a strategy "
                                  "(at most 4.0 MB)";
    }

    void aFileTooLargeToBeAStrategyIsRefusedUnread() {
        QFETCH(qint64, size);
        QFETCH(QString, refusal);
        StoreFolder folder;
        folder.write("my_strat_files/Big.json", strategyOfSize(size));
        // A small file beside the large one shows that a refusal does not stop the rest of the
        // folder from being read.
        folder.write("my_strat_files/Small.json", R"({"step": "root", "name": "Small"})");

        ConsoleCapture console;
        const json::Object registry = TreeProvider::_readStrategyFiles();
        const QStringList expected = refusal.isEmpty()
                                         ? QStringList{"my_strat_files/Big.json", "my_strat_files/Small.json"}
                                         : QStringList{"my_strat_files/Small.json"};
        QStringList found = keys(registry);
        // Sorted because this test is about which files are accepted, not about the order in which
        // the folder lists them.
        found.sort();
        QCOMPARE(found, expected);
        QCOMPARE(console.lines(),
                 refusal.isEmpty()
                     ? QStringList{}
                     : QStringList{"error loading strat file my_strat_files/Big.json " + refusal});

        // Opening it directly is refused the same way, and the open strategy stays.
        TreeProvider& provider = folder.state<TreeProvider>();
        // A strategy has to be open first, so that the refusal below has something to leave in
        // place.
        provider.load_strat_file("my_strat_files/Small.json");
        if (refusal.isEmpty()) {
            provider.load_strat_file("my_strat_files/Big.json");
            QCOMPARE(nameOf(provider.tree()), QString("Big"));
            return;
        }
        // Caught by hand so that the message can be compared. It is the bare refusal; the "error
        // loading strat file" prefix belongs to the registry's console line.
        try {
            provider.load_strat_file("my_strat_files/Big.json");
            QFAIL("the large file was opened");
        } catch (const FileSystemError& error) {
            QCOMPARE(QString::fromStdString(error.message()), refusal);
        }
        QCOMPARE(nameOf(provider.tree()), QString("Small"));
        QCOMPARE(provider.path(), QString("my_strat_files/Small.json"));
    }

    void theStartUpOpeningFallsBackInOrder_data() {
        QTest::addColumn<QStringList>("registered");
        QTest::addColumn<QString>("lastStrat"); // empty: the preference is not set
        QTest::addColumn<QString>("opened");
        const QString first = TreeProvider::kFirstStrategy;
        const QString sample = TreeProvider::kDefaultSample;
        QTest::newRow("last strategy registered")
            << QStringList{sample, first, "my_strat_files/x.json"} << "my_strat_files/x.json"
            << "my_strat_files/x.json";
        // The remembered path is no longer registered, so it is ignored and the choice goes on to
        // kFirstStrategy.
        QTest::newRow("last strategy deleted") << QStringList{sample, first} << "my_strat_files/gone.json"
                                               << first;
        QTest::newRow("no preference") << QStringList{sample, first} << "" << first;
        // The default sample wins although z.json stands before it in the registry.
        QTest::newRow("only the default sample") << QStringList{"strat_files/z.json", sample} << ""
                                                 << sample;
        // With neither default present the first entry of the registry is taken. The names run
        // against the alphabet so that a sorted choice would give y.json and fail.
        QTest::newRow("neither default") << QStringList{"strat_files/z.json", "strat_files/y.json"}
                                         << "" << "strat_files/z.json";
        // With nothing registered the answer is still a path, kFirstStrategy, so the caller always
        // has something to try.
        QTest::newRow("empty registry") << QStringList{} << "my_strat_files/gone.json" << first;
    }
    void theStartUpOpeningFallsBackInOrder() {
        QFETCH(QStringList, registered);
        QFETCH(QString, lastStrat);
        QFETCH(QString, opened);
        json::Object registry;
        // Only the keys matter for the choice, so empty objects stand for the strategies and no
        // file is needed.
        for (const QString& path : registered) registry.set(path.toStdString(), json::Object());
        const std::optional<QString> last =
            lastStrat.isEmpty() ? std::nullopt : std::optional<QString>(lastStrat);
        QCOMPARE(TreeProvider::startupPath(registry, last), opened);
    }

    // Whoever creates the object attaches its listeners before the first strategy opens.
    void theStartUpOpeningRunsAfterTheCreatorAttachedItsListeners() {
        StoreFolder folder;
        folder.write("strat_files/bigtechmomentum.json", R"({"step": "root", "name": "Big"})");
        folder.write("my_strat_files/Last.json", R"({"step": "root", "name": "Last"})");
        folder.preferences.reset();
        bool stored = false;
        Preferences::getInstance([&](Preferences* preferences) {
            QVERIFY(preferences);
            preferences->setString("last_strat", "my_strat_files/Last.json",
                                   [&](bool ok) { stored = ok; });
        });
        // The preference has to be written before the provider is created, because the start-up
        // opening depends on it.
        QTRY_VERIFY(stored);
        Preferences::forgetInstance();

        TreeProvider& provider = folder.state<TreeProvider>();
        QSignalSpy changed(&provider, &TreeProvider::changed);
        // The path is still empty: creating the provider only schedules the opening, which leaves
        // room to attach the spy. Had the constructor opened the strategy, its change signal would
        // have been missed.
        QCOMPARE(provider.path(), QString());
        QVERIFY(provider.needsBacktest() && provider.runNow());
        // Advancing by zero moves no time but runs what is already due, which releases the
        // scheduled opening.
        folder.clock.advance(0);
        QTRY_COMPARE(provider.path(), QString("my_strat_files/Last.json"));
        QCOMPARE(nameOf(provider.tree()), QString("Last"));
        // Only a lower bound: the test needs the listener to have heard the opening, not a fixed
        // number of signals.
        QVERIFY(changed.count() >= 1);
    }

    void fileNamesComeFromTheStrategyName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path"); // a pattern when it starts with "^"
        // Every forbidden character is dropped and none is replaced, so only a, b, c and d remain.
        QTest::newRow("forbidden characters") << "a/b:\"c\"*?<>|\\d" << "my_strat_files/abcd.json";
        // "Mine.json" and "Mine 2.json" are on disk, so the first free number is 3.
        QTest::newRow("taken by a file") << "Mine" << "my_strat_files/Mine 3.json";
        // No such file exists on disk; the registry entry alone makes the name taken, so numbering
        // starts at 2.
        QTest::newRow("taken in the registry only") << "Listed" << "my_strat_files/Listed 2.json";
        // Removing the slashes leaves blanks at both ends, which must be trimmed from the file
        // name.
        QTest::newRow("blanks left by removed characters") << " / Spaced / " << "my_strat_files/Spaced.json";
        // Nothing is left of this name, so a made-up one takes its place: two lower-case words and
        // four hexadecimal digits, as in "word-word-0a1f".
        QTest::newRow("only forbidden characters")
            << "\\/:*?\"<>|" << "^my_strat_files/[a-z]+-[a-z]+-[0-9a-f]{4}\\.json$";
        // 301 bytes of UTF-8; the cut at 200 bytes falls inside an "é" and backs up before it.
        QTest::newRow("a 301-byte name")
            << "x" + QString(150, QChar(0xE9)) << "my_strat_files/x" + QString(99, QChar(0xE9)) + ".json";
    }
    // The file name is a cleaned form of the strategy's name, while the tree keeps the name as
    // typed. In the long row x takes 1 byte and each é takes 2: 99 of them end at byte 199, and
    // the hundredth would end at 201, past the limit of 200.
    void fileNamesComeFromTheStrategyName() {
        QFETCH(QString, name);
        QFETCH(QString, path);
        StoreFolder folder;
        // The content is not JSON, so the name counts as taken because the file exists, not
        // because it can be read.
        folder.write("my_strat_files/Mine.json", "untouched");
        folder.write("my_strat_files/Mine 2.json", "untouched");
        TreeProvider& provider = folder.state<TreeProvider>();
        provider.all_strats().set("my_strat_files/Listed.json", json::Object());
        RecordingCloudCopy cloud;

        provider.new_strat_file(name);

        if (path.startsWith('^'))
            QVERIFY2(QRegularExpression(path).match(provider.path()).hasMatch(),
                     qPrintable(provider.path()));
        else
            QCOMPARE(provider.path(), path);
        QCOMPARE(nameOf(provider.tree()), name);
        // The registry must hold the very object that is open, not an equal copy, so that the two
        // cannot drift apart.
        QVERIFY(provider.all_strats().get(provider.path().toStdString()).asObject().same(provider.tree()));
        const QByteArray written = folder.read(provider.path());
        QCOMPARE(written, QByteArray::fromStdString(strategyFileText(provider.tree())));
        QVERIFY(written.startsWith("{\n    \"id\": \"mFye1tuBkZZt3sf9T3br\",\n    \"step\": \"root\""));
        QCOMPARE(folder.read("my_strat_files/Mine.json"), QByteArray("untouched"));
        QCOMPARE(cloud.requests, QStringList{"save " + provider.path()});
    }

    void savingASampleMakesTheUsersOwnCopy_data() {
        QTest::addColumn<QByteArray>("sample");
        QTest::addColumn<QString>("copyPath");
        QTest::addColumn<QString>("copyName");
        // The blanks around the name are trimmed. "Momentum (copy)" is registered already, so the
        // number goes inside the brackets, in the file name and in the strategy's own name alike.
        QTest::newRow("first copy name taken")
            << QByteArray(R"({"step": "root", "name": " Momentum "})")
            << "my_strat_files/Momentum (copy 2).json" << "Momentum (copy 2)";
        // Without a name in the tree, the copy is called after the sample's file, nameless.json.
        QTest::newRow("no name") << QByteArray(R"({"step": "root"})")
                                 << "my_strat_files/nameless (copy).json" << "nameless (copy)";
        // The slash is dropped from the file name only; the name inside the tree keeps it.
        QTest::newRow("forbidden characters in the name")
            << QByteArray(R"({"step": "root", "name": "A/B"})") << "my_strat_files/AB (copy).json"
            << "A/B (copy)";
    }
    void savingASampleMakesTheUsersOwnCopy() {
        QFETCH(QByteArray, sample);
        QFETCH(QString, copyPath);
        QFETCH(QString, copyName);
        StoreFolder folder;
        folder.write("strat_files/nameless.json", sample);
        TreeProvider& provider = folder.state<TreeProvider>();
        provider.all_strats().set("my_strat_files/Momentum (copy).json", json::Object());
        provider.load_strat_file("strat_files/nameless.json");
        RecordingCloudCopy cloud;
        // Attached after the opening, so the count of 1 covers the copy alone.
        QSignalSpy changed(&provider, &TreeProvider::changed);

        // True reports that a copy was made and the provider now works on another path.
        QVERIFY(provider.save_strat_file());
        QCOMPARE(provider.path(), copyPath);
        QCOMPARE(nameOf(provider.tree()), copyName);
        QCOMPARE(changed.count(), 1);
        QVERIFY(provider.all_strats().get(copyPath.toStdString()).asObject().same(provider.tree()));
        QCOMPARE(folder.read("strat_files/nameless.json"), sample);
        // The sample must keep a tree of its own in the registry; sharing the copy's tree would
        // let later edits change the sample too.
        QVERIFY(!provider.all_strats().get("strat_files/nameless.json").asObject().same(provider.tree()));

        // The open path is now the user's own, so this save overwrites it in place, returns false
        // and does not make a copy of the copy.
        QVERIFY(!provider.save_strat_file());
        QCOMPARE(provider.path(), copyPath);
        QCOMPARE(folder.read(copyPath), QByteArray::fromStdString(strategyFileText(provider.tree())));
        QCOMPARE(cloud.requests, (QStringList{"save " + copyPath, "save " + copyPath}));
    }

    void samplesOpenUnwrappedAndOwnFilesExactlyAsWritten() {
        StoreFolder folder;
        folder.write("strat_files/wrapped.json", kWrappedSample);
        folder.write("my_strat_files/wrapped.json", kWrappedSample);
        TreeProvider& provider = folder.state<TreeProvider>();
        Undo& undo = folder.state<Undo>();
        // Adding an action and undoing it leaves an entry that could be redone. Opening a strategy
        // has to drop it, since it belongs to the previous tree.
        undo.add_action({[] {}, [] {}});
        undo.undo_action();
        ConsoleCapture console;

        provider.load_strat_file("strat_files/wrapped.json");
        // Opening the sample removed the pass-through wrapper, so the asset block now sits
        // directly under the root.
        QCOMPARE(json::textOf(firstChild(provider.tree()), "step"), std::string("asset"));
        QVERIFY(!undo.canUndo() && !undo.canRedo());
        QCOMPARE(console.lines(),
                 (QStringList{"loading strat file strat_files/wrapped.json", "SETTING TREE"}));
        // The preference is stored some time after the opening, so the check retries until it
        // lands.
        QTRY_COMPARE(folder.preferences.stored().value("last_strat").toString(),
                     QString("strat_files/wrapped.json"));

        provider.load_strat_file("my_strat_files/wrapped.json");
        QCOMPARE(json::textOf(firstChild(provider.tree()), "step"), std::string("wt-cash-equal"));
        // The round trip must be exact to the byte. The sample holds 10000.0 beside 3, so a reader
        // that treated all numbers alike would lose the ".0" or add one.
        QCOMPARE(QByteArray::fromStdString(strategyFileText(provider.tree())), kWrappedSample);
        QVERIFY(!provider.save_strat_file());
        QCOMPARE(folder.read("my_strat_files/wrapped.json"), kWrappedSample);
        // Saving one's own file may not create a copy beside it.
        QCOMPARE(QDir("my_strat_files").entryList(QDir::Files), QStringList{"wrapped.json"});
    }

    void aFailedOpeningKeepsTreePathAndHistory_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("not JSON") << QByteArray("{\"step\": ") << true << true;
        QTest::newRow("a JSON list") << QByteArray("[1, 2]") << true << true;
        QTest::newRow("not UTF-8") << QByteArray("{\"name\": \"\xff\"}") << true << true;
        // A missing file is the quiet case: no exception and no dialog, yet the open strategy must
        // stay just the same.
        QTest::newRow("missing") << QByteArray() << false << false;
    }
    void aFailedOpeningKeepsTreePathAndHistory() {
        QFETCH(QByteArray, content);
        QFETCH(bool, throws);
        QFETCH(bool, dialog);
        StoreFolder folder;
        folder.write("my_strat_files/good.json", R"({"step": "root", "name": "Good"})");
        if (!content.isEmpty()) folder.write("my_strat_files/bad.json", content);
        TreeProvider& provider = folder.state<TreeProvider>();
        Undo& undo = folder.state<Undo>();
        provider.load_strat_file("my_strat_files/good.json");
        // Waiting for this write to land matters: a late one could otherwise cover up a wrong
        // write caused by the failed opening.
        QTRY_COMPARE(folder.preferences.stored().value("last_strat").toString(),
                     QString("my_strat_files/good.json"));
        const json::Object before = provider.tree();
        // Added after the good file is open, because opening clears the history. The entry must
        // survive the failed attempt, which shows that nothing is reset before the new file has
        // been read.
        undo.add_action({[] {}, [] {}});
        QSignalSpy changed(&provider, &TreeProvider::changed);

        bool threw = false;
        // The rows fail for different reasons, so the common base class is caught and only the
        // fact of throwing is compared.
        try {
            provider.load_strat_file("my_strat_files/bad.json");
        } catch (const std::exception&) {
            threw = true;
        }
        QCOMPARE(threw, throws);
        QCOMPARE(provider.path(), QString("my_strat_files/good.json"));
        // Checks for the same object, not equal content: even a reload of the good file would fail
        // here.
        QVERIFY(provider.tree().same(before));
        QCOMPARE(undo.undoStack().size(), std::size_t(1));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(folder.navigation.alerts,
                 dialog ? QStringList{"error loading strat file my_strat_files/bad.json"} : QStringList{});
        // Saving now writes the open strategy back to its own file, never over the bad one.
        provider.save_strat_file();
        QCOMPARE(nameOf(json::parse(folder.read("my_strat_files/good.json").toStdString()).asObject()),
                 QString("Good"));
        if (!content.isEmpty()) QCOMPARE(folder.read("my_strat_files/bad.json"), content);
        QTest::qWait(50); // a stray write of the preference would land by now
        QCOMPARE(folder.preferences.stored().value("last_strat").toString(),
                 QString("my_strat_files/good.json"));
    }

    void aFailedWriteAsksForNoCloudCopy() {
        StoreFolder folder;
        TreeProvider& provider = folder.state<TreeProvider>();
        provider.new_strat_file("Blocked");
        // Something that cannot be replaced by a file now sits at the strategy's path.
        QVERIFY(QFile::remove("my_strat_files/Blocked.json"));
        // The folder is given a child so that it is not empty, and a rename cannot replace it with
        // a file.
        QVERIFY(QDir().mkpath("my_strat_files/Blocked.json/inside"));
        // Created after new_strat_file(), whose own save request would otherwise be counted.
        RecordingCloudCopy cloud;
        QVERIFY_THROWS_EXCEPTION(FileSystemError, provider.save_strat_file());
        QCOMPARE(cloud.requests, QStringList{});
        // Hidden files are listed as well, since a temporary file may start with a dot. The
        // blocking folder itself does not count as a file.
        QCOMPARE(QDir("my_strat_files").entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    void aFailedWriteKeepsTheOldFileWholeAndNamesTheCause_data() {
        QTest::addColumn<FailingFileLayer::Step>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("writable"); // bytes a failing write takes first
        QTest::addColumn<QString>("cause");
        using Step = FailingFileLayer::Step;
        QTest::newRow("full before the first byte")
            << Step::write << ENOSPC << 0 << "No space left on device";
        // The write takes 40 bytes and then fails, leaving a partial temporary file that must
        // neither reach the strategy's path nor stay behind.
        QTest::newRow("full half-way") << Step::write << ENOSPC << 40 << "No space left on device";
        // Here the bytes were accepted and only the flush fails. Renaming anyway could put a file
        // in place whose content never reached the disk.
        QTest::newRow("flush to the disk") << Step::sync << EIO << 0 << "Input/output error";
        QTest::newRow("close") << Step::close << ENOSPC << 0 << "No space left on device";
        // The new content is complete by now and only the last step fails, so this row checks that
        // a finished temporary file is cleaned up too.
        QTest::newRow("rename") << Step::rename << EACCES << 0 << "Permission denied";
        QTest::newRow("no temporary file") << Step::open << EROFS << 0 << "Read-only file system";
    }

    void aFailedWriteKeepsTheOldFileWholeAndNamesTheCause() {
        QFETCH(FailingFileLayer::Step, step);
        QFETCH(int, error);
        QFETCH(int, writable);
        QFETCH(QString, cause);
        StoreFolder folder;
        const QString path = "my_strat_files/Mine.json";
        folder.write(path, kWrappedSample);
        TreeProvider& provider = folder.state<TreeProvider>();
        provider.load_strat_file(path);
        // The edit goes into a deep copy, and the changed tree differs from the file. Without a
        // difference, the later comparison could not tell an untouched file from a rewritten one.
        json::Object changed = deep_copy(provider.tree());
        changed.set("name", "Changed");
        provider.setTree(changed);
        RecordingCloudCopy cloud;
        {
            // The fault lasts as long as this object. The enclosing braces end it, so the save
            // further down meets a working disk.
            FailingFileLayer layer(step, error, static_cast<std::size_t>(writable));
            try {
                provider.save_strat_file();
                QFAIL("the failed save reported success");
            } catch (const FileSystemError& failure) {
                QCOMPARE(QString::fromStdString(failure.message()),
                         "Could not save " + path + ": " + cause);
            }
        }
        // The old content must be there to the last byte, not truncated and not mixed with the
        // new.
        QCOMPARE(folder.read(path), kWrappedSample);
        QCOMPARE(QDir("my_strat_files").entryList(QDir::Files | QDir::Hidden), QStringList{"Mine.json"});
        QCOMPARE(cloud.requests, QStringList{});

        // Once the disk takes the bytes, the same save goes through.
        provider.save_strat_file();
        QCOMPARE(folder.read(path), QByteArray::fromStdString(strategyFileText(provider.tree())));
        QCOMPARE(QDir("my_strat_files").entryList(QDir::Files | QDir::Hidden), QStringList{"Mine.json"});
        // One request in all: it comes from the save that succeeded, and the failed one asked for
        // nothing.
        QCOMPARE(cloud.requests, QStringList{"save " + path});
    }

    void deletingLeavesTheOpenStrategyOpen() {
        StoreFolder folder;
        folder.write("my_strat_files/Doomed.json", R"({"step": "root", "name": "Doomed"})");
        TreeProvider& provider = folder.state<TreeProvider>();
        // Fills the registry from the folder, so that the deletion has an entry to remove.
        provider.all_strats() = TreeProvider::_readStrategyFiles();
        provider.load_strat_file("my_strat_files/Doomed.json");
        const json::Object open = provider.tree();
        RecordingCloudCopy cloud;
        QSignalSpy changed(&provider, &TreeProvider::changed);
        ConsoleCapture console;

        // Without an argument the open strategy's file is deleted. The second call names a file
        // that never existed, which must pass without an exception.
        provider.delete_strat_file_if_exists();
        provider.delete_strat_file_if_exists(QString("my_strat_files/Never.json"));

        QVERIFY(!QFile::exists("my_strat_files/Doomed.json"));
        QVERIFY(!provider.all_strats().contains("my_strat_files/Doomed.json"));
        // Only the file and the registry entry go; path, tree and listeners are left alone, so the
        // user keeps working on what is open.
        QCOMPARE(provider.path(), QString("my_strat_files/Doomed.json"));
        QVERIFY(provider.tree().same(open));
        QCOMPARE(changed.count(), 0);
        // The cloud copy is asked to delete in both cases, even where no local file was found.
        QCOMPARE(cloud.requests,
                 (QStringList{"delete my_strat_files/Doomed.json", "delete my_strat_files/Never.json"}));
        // The first two lines come from the deletion that found its file, the third from the one
        // that did not.
        QCOMPARE(console.lines(),
                 (QStringList{"File is existing.", "File is deleted.", "File is not existing."}));
    }

    void deepCopiesShareNothingAndRefuseWhatJsonCannotHold() {
        json::Object node;
        node.set("children", json::Array{json::Object()});
        const json::Object copy = deep_copy(node);
        QVERIFY(json::Value(copy) == json::Value(node));
        // Equal content is not enough. A shallow copy would pass the comparison above but share
        // this nested list, and an edit to one tree would then change the other.
        QVERIFY(!copy.get("children").asArray().same(node.get("children").asArray()));
        // JSON has no way to write NaN, so the copy is refused with an exception and does not
        // alter the value.
        node.set("weight", std::numeric_limits<double>::quiet_NaN());
        QVERIFY_THROWS_EXCEPTION(UnsupportedError, deep_copy(node));
        // The folder test ignores upper and lower case, so a path typed in another case still
        // counts as the user's own.
        QVERIFY(isMyStrategy("My_Strat_Files/x.json") && !isMyStrategy("strat_files/x.json"));
    }

    void errorReportsCarryTheOpenStrategyAndItsPeriod() {
        StoreFolder folder;
        folder.write("my_strat_files/s.json", R"({"name": "S", "children": []})");
        TreeProvider& provider = folder.state<TreeProvider>();
        provider.load_strat_file("my_strat_files/s.json");
        folder.navigation.size = QSize(1200, 870);

        CrashReports::record("Backtest error", "before any run", {}, false);
        // The newest report stands at the front, so each check reads the one just recorded. The
        // strategy is written with one blank per level, not the four used in files, and has no
        // period line until a period is known.
        QCOMPARE(CrashReports::reports().front().strategy.value_or("(none)"),
                 QString("{\n \"name\": \"S\",\n \"children\": []\n}"));

        // The provider is given a function, not two dates, so the period is asked for when a
        // report is made and follows the latest run.
        provider.setRunPeriod([] { return std::pair(QDate(2015, 1, 1), QDate(2025, 6, 27)); });
        CrashReports::record("Backtest error", "after a run", {}, false);
        QCOMPARE(CrashReports::reports().front().strategy.value_or("(none)"),
                 QString("Backtest period: 2015-01-01 to 2025-06-27\n"
                         "{\n \"name\": \"S\",\n \"children\": []\n}"));

        // A failure while collecting the strategy may not cost the report itself: it is still
        // recorded, with the reason in place of the whole strategy text.
        provider.setRunPeriod([]() -> std::pair<QDate, QDate> { throw StateError("no dates"); });
        CrashReports::record("Backtest error", "unreadable", {}, false);
        QCOMPARE(CrashReports::reports().front().strategy.value_or("(none)"),
                 QString("(could not read the strategy: no dates)"));
    }
};

QTEST_MAIN(TestTreeProvider)
#include "tst_tree_provider.moc"
