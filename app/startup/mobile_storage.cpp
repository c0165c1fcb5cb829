/*
 * Fills the writable support folder from a bundle and makes it the current directory, so that
 * relative paths such as "strat_files/x.json" resolve there afterwards. The folders come first,
 * then the clearing of unfinished saves, then the copies. The change of directory is last, so a
 * start that fails on the way leaves the current directory as it was. The first folder or file
 * that fails stops the work with an exception.
 */
#include "mobile_storage.h"

#include "errors.h"
#include "platform/safe_write.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace kestrow {

namespace {

const QStringList kFolders = {QStringLiteral("strat_files"), QStringLiteral("my_strat_files"),
                              QStringLiteral("alpaca_data"), QStringLiteral("lib")};
// The folders whose files are written safely (the price cache keeps its own).
const QStringList kSavedFolders = {QStringLiteral("strat_files"), QStringLiteral("my_strat_files"),
                                   QStringLiteral("lib")};
// Listed by name: a file added to the bundle's lib folder is copied only once it is named here
// too.
const QStringList kLibFiles = {
    QStringLiteral("lib/random_prompts.txt"), QStringLiteral("lib/core_strat.txt"),
    QStringLiteral("lib/func_list.json"), QStringLiteral("lib/generated_func_list.json"),
    QStringLiteral("lib/generated_func_list_docs.json")};

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The key is a relative path used on both sides: "lib/core_strat.txt" is read below the bundle and
// written at the same place below the support folder.
void copyOne(const QDir& bundle, const QDir& support, const QString& key) {
    QFile source(bundle.filePath(key));
    if (!source.open(QIODevice::ReadOnly))
        throw Error(utf8(QStringLiteral("Unable to load asset: ") + key));
    const QByteArray bytes = source.readAll();
    const QString target = support.filePath(key);
    // Samples may sit in subfolders that the support folder does not have yet; mkpath also
    // succeeds when the folder is already there.
    if (!support.mkpath(QFileInfo(target).path()))
        throw Error(utf8(QStringLiteral("Cannot create ") + QFileInfo(target).path()));
    // A failed write keeps the old copy whole and names the cause.
    writeFileSafely(target, bytes);
}

} // namespace

QStringList bundledFilesToCopy(const QString& bundleRoot) {
    const QDir bundle(bundleRoot);
    QStringList keys;
    QDirIterator samples(bundle.filePath(QStringLiteral("strat_files")), QDir::Files,
                         QDirIterator::Subdirectories);
    while (samples.hasNext())
        keys.append(bundle.relativeFilePath(samples.next()));
    // QDirIterator promises no order, so sorting keeps the copy order the same at each start.
    std::sort(keys.begin(), keys.end());
    return keys + kLibFiles;
}

QString prepareMobileStorage(const QString& bundleRoot, const QString& supportFolder) {
    const QString folder = supportFolder.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                               : supportFolder;
    if (folder.isEmpty()) throw Error("No application data folder");
    QDir support(folder);
    for (const QString& name : kFolders) {
        if (!support.mkpath(name))
            throw Error(utf8(QStringLiteral("Cannot create ") + support.filePath(name)));
    }
    // A save killed in an earlier run leaves its temporary file behind.
    for (const QString& name : kSavedFolders)
        removeUnfinishedSaves(support.filePath(name));
    const QDir bundle(bundleRoot);
    // A sample edited under its bundled name is overwritten here, while my_strat_files/ is not
    // among the keys.
    for (const QString& key : bundledFilesToCopy(bundleRoot))
        copyOne(bundle, support, key);
    if (!QDir::setCurrent(support.absolutePath()))
        throw Error(utf8(QStringLiteral("Cannot enter ") + support.absolutePath()));
    return support.absolutePath();
}

} // namespace kestrow
