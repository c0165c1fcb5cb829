#include "mobile_storage.h"

#include "errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace kestrow {

namespace {

const QStringList kFolders = {QStringLiteral("strat_files"), QStringLiteral("my_strat_files"),
                              QStringLiteral("alpaca_data"), QStringLiteral("lib")};
const QStringList kLibFiles = {
    QStringLiteral("lib/random_prompts.txt"), QStringLiteral("lib/core_strat.txt"),
    QStringLiteral("lib/func_list.json"), QStringLiteral("lib/generated_func_list.json"),
    QStringLiteral("lib/generated_func_list_docs.json")};

std::string utf8(const QString& text) {
    return text.toStdString();
}

void copyOne(const QDir& bundle, const QDir& support, const QString& key) {
    QFile source(bundle.filePath(key));
    if (!source.open(QIODevice::ReadOnly))
        throw Error(utf8(QStringLiteral("Unable to load asset: ") + key));
    const QByteArray bytes = source.readAll();
    // A temporary file renamed over the old copy: a failed write never leaves half a file.
    QSaveFile target(support.filePath(key));
    if (!support.mkpath(QFileInfo(target.fileName()).path()) ||
        !target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() ||
        !target.commit())
        throw Error(utf8(QStringLiteral("Cannot write ") + target.fileName()));
}

} // namespace

QStringList bundledFilesToCopy(const QString& bundleRoot) {
    const QDir bundle(bundleRoot);
    QStringList keys;
    QDirIterator samples(bundle.filePath(QStringLiteral("strat_files")), QDir::Files,
                         QDirIterator::Subdirectories);
    while (samples.hasNext())
        keys.append(bundle.relativeFilePath(samples.next()));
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
    const QDir bundle(bundleRoot);
    for (const QString& key : bundledFilesToCopy(bundleRoot))
        copyOne(bundle, support, key);
    if (!QDir::setCurrent(support.absolutePath()))
        throw Error(utf8(QStringLiteral("Cannot enter ") + support.absolutePath()));
    return support.absolutePath();
}

} // namespace kestrow
