// Storage preparation: folders, the bundled files copied over old copies, the current folder.

#include "console_capture.h"
#include "errors.h"
#include "failing_file_layer.h"
#include "startup/mobile_storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// The order counts too, since the list of files to copy is compared with this one as a whole.
const QStringList kLib = {"lib/random_prompts.txt", "lib/core_strat.txt", "lib/func_list.json",
                          "lib/generated_func_list.json", "lib/generated_func_list_docs.json"};

// Creates the folders above the file as needed. An existing file is emptied first, so no tail of a
// longer old content stays behind.
bool write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The marker tells a file that cannot be opened from an empty one. A copy that was never made
// therefore differs from its bundled source, which exists.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestMobileStorage : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // emplace removes the folders of the test before and creates new ones, so every test and
        // every data row starts with an empty support folder.
        bundle_.emplace();
        support_.emplace();
        // Each file holds its own name, so a copy that landed under the wrong name would be
        // noticed.
        for (const QString& key : kLib)
            QVERIFY(write(bundle_->filePath(key), key.toUtf8()));
        // b is written before a, so the expected order a, b cannot simply come from the order of
        // creation.
        QVERIFY(write(bundle_->filePath("strat_files/b.json"), R"({"step":"root","name":"B"})"));
        QVERIFY(write(bundle_->filePath("strat_files/a.json"), R"({"step":"root","name":"A"})"));
        // Only the five named lib files are copied.
        QVERIFY(write(bundle_->filePath("lib/unlisted.txt"), "x"));
        QVERIFY(write(bundle_->filePath("assets/icon.PNG"), "png"));
        previous_ = QDir::currentPath();
    }

    // prepareMobileStorage makes the support folder the current one. The process has to leave it
    // before the next emplace deletes it.
    void cleanup() { QDir::setCurrent(previous_); }

    void listsTheSamplesThenTheFiveLibFiles() {
        QCOMPARE(bundledFilesToCopy(bundle_->path()),
                 QStringList({"strat_files/a.json", "strat_files/b.json"}) + kLib);
    }

    void createsTheFoldersCopiesTheFilesAndEntersTheFolder() {
        const QString folder = prepareMobileStorage(bundle_->path(), support_->path());
        const QDir support(support_->path());
        QCOMPARE(folder, support.absolutePath());
        // Nothing in the bundle belongs to my_strat_files or alpaca_data, so these two exist only
        // if they are created for their own sake and not as a side effect of copying.
        for (const char* name : {"strat_files", "my_strat_files", "alpaca_data", "lib"})
            QVERIFY2(QFileInfo(support.filePath(name)).isDir(), name);
        for (const QString& key : bundledFilesToCopy(bundle_->path()))
            QCOMPARE(read(support.filePath(key)), read(bundle_->filePath(key)));
        QVERIFY(!QFile::exists(support.filePath("lib/unlisted.txt")));
        QVERIFY(!QFile::exists(support.filePath("assets/icon.PNG")));
        QCOMPARE(QDir::currentPath(), support.absolutePath());
        // Later relative paths land in the support folder.
        QVERIFY(QFile::exists("strat_files/a.json"));
    }

    void restoresAChangedSampleAndLeavesOwnFilesAlone() {
        prepareMobileStorage(bundle_->path(), support_->path());
        const QDir support(support_->path());
        QVERIFY(write(support.filePath("strat_files/a.json"), "edited by hand"));
        QVERIFY(write(support.filePath("my_strat_files/Mine.json"), "my own"));
        QVERIFY(
            write(support.filePath("alpaca_data/data_SPY_2020-01-01_2020-12-31_v2.json"), "[]"));

        // Stands for the next start of the app. Bundled names are overwritten every time, so an
        // edited sample goes back to its bundled text, while files the bundle does not name stay
        // as they are.
        prepareMobileStorage(bundle_->path(), support_->path());
        QCOMPARE(read(support.filePath("strat_files/a.json")),
                 QByteArray(R"({"step":"root","name":"A"})"));
        QCOMPARE(read(support.filePath("my_strat_files/Mine.json")), QByteArray("my own"));
        QCOMPARE(read(support.filePath("alpaca_data/data_SPY_2020-01-01_2020-12-31_v2.json")),
                 QByteArray("[]"));
    }

    void worksWithoutAnySample() {
        QVERIFY(QDir(bundle_->filePath("strat_files")).removeRecursively());
        // A missing sample folder counts as no samples, unlike a missing lib file, which is an
        // error.
        QCOMPARE(bundledFilesToCopy(bundle_->path()), kLib);
        prepareMobileStorage(bundle_->path(), support_->path());
        QVERIFY(QFileInfo(QDir(support_->path()).filePath("strat_files")).isDir());
    }

    void aMissingLibFileEndsStartUp() {
        QVERIFY(QFile::remove(bundle_->filePath("lib/func_list.json")));
        try {
            prepareMobileStorage(bundle_->path(), support_->path());
            QFAIL("a missing resource must fail");
        } catch (const Error& error) {
            QCOMPARE(QString::fromStdString(error.message()),
                     QStringLiteral("Unable to load asset: lib/func_list.json"));
        }
        // The support folder is entered only after the copying has worked, so a failed start
        // leaves the process where it was.
        QCOMPARE(QDir::currentPath(), previous_);
    }

    void aFailedCopyKeepsTheOldCopyAndNamesTheCause() {
        prepareMobileStorage(bundle_->path(), support_->path());
        const QDir support(support_->path());
        // Differs from the bundled text, so the check at the end can tell the kept old copy from a
        // new one.
        QVERIFY(write(support.filePath("strat_files/a.json"), "the copy of the last start"));
        try {
            // Lives only inside the try block: the exception destroys it on the way out, and the
            // checks below use the normal file functions again. ENOSPC is where "No space left on
            // device" in the expected message comes from. a.json is the first file in the copying
            // order, so it is the one named.
            FailingFileLayer full(FailingFileLayer::Step::write, ENOSPC, 5);
            prepareMobileStorage(bundle_->path(), support_->path());
            QFAIL("a failed copy must end start-up");
        } catch (const Error& error) {
            QCOMPARE(QString::fromStdString(error.message()),
                     "Could not save " + support.filePath("strat_files/a.json") +
                         ": No space left on device");
        }
        QCOMPARE(read(support.filePath("strat_files/a.json")), QByteArray("the copy of the last start"));
        // Hidden files are listed as well, because an unfinished save has a name such as
        // .a.json.Qq11Rr.saving and would otherwise go unnoticed.
        QCOMPARE(QDir(support.filePath("strat_files")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"a.json", "b.json"}));
    }

    void leftoversOfUnfinishedSavesAreRemovedAtStart_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("ageSeconds"); // negative: written after this process started
        QTest::addColumn<bool>("removed");
        // Two shapes count as leftovers: a hidden name made of the file's name, six characters and
        // .saving, and in the next row the file's name followed by just six characters.
        QTest::newRow("ours") << "my_strat_files/.Mine.json.Ab12Cd.saving" << 60 << true;
        QTest::newRow("the earlier save file's") << "my_strat_files/Mine.json.Xy34Zw" << 60 << true;
        QTest::newRow("a sample's") << "strat_files/.a.json.Qq11Rr.saving" << 60 << true;
        QTest::newRow("a lib file's") << "lib/.core_strat.txt.Zz99Yy.saving" << 60 << true;
        // The same name as in the first row, so only the time of writing decides that it stays.
        QTest::newRow("another instance saving now")
            << "my_strat_files/.Mine.json.Ab12Cd.saving" << -60 << false;
        QTest::newRow("a strategy") << "my_strat_files/Mine.json" << 60 << false;
        // "backup" has six characters, just like "Xy34Zw" above, so the length of the ending alone
        // must not mark a file as a leftover.
        QTest::newRow("a file of the user's") << "my_strat_files/Mine.json.backup" << 60 << false;
        QTest::newRow("a hidden file of the user's") << "my_strat_files/.notes" << 60 << false;
    }

    void leftoversOfUnfinishedSavesAreRemovedAtStart() {
        QFETCH(QString, name);
        QFETCH(int, ageSeconds);
        QFETCH(bool, removed);
        const QString path = QDir(support_->path()).filePath(name);
        // The content is the same valid strategy in every row, so only name and time can make the
        // difference.
        QVERIFY(write(path, R"({"step":"root","name":"Mine"})"));
        QFile file(path);
        // ReadWrite keeps the content, where WriteOnly would empty the file. The file has to be
        // open for its time to be set.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The sign is turned round: 60 gives a time one minute ago, -60 one a minute ahead.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
        file.close();

        ConsoleCapture console;
        prepareMobileStorage(bundle_->path(), support_->path());
        QCOMPARE(QFile::exists(path), !removed);
        // Each removal is reported in one line with the full path, and a file that stays is not
        // mentioned at all.
        QCOMPARE(console.lines(),
                 removed ? QStringList{"removed the leftover of an unfinished save: " + path}
                         : QStringList{});
    }

private:
    // Optional, so that init can replace the folder for each test. QTemporaryDir deletes its
    // folder when it is destroyed.
    std::optional<QTemporaryDir> bundle_;
    std::optional<QTemporaryDir> support_;
    QString previous_;
};

QTEST_GUILESS_MAIN(TestMobileStorage)
#include "tst_mobile_storage.moc"
