/*
 * Reads, names and writes strategy files. Reading passes through readStrategyFileBytes(), which
 * applies the size limit, and then the JSON parser. Listing a folder turns a bad entry into a
 * console line and goes on, while a single read throws to its caller. Writing turns the tree into
 * indented text and hands that to the safe write.
 */
#include "strategy_files.h"

#include "platform/console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace kestrow {

namespace {

const QString kForbidden = QStringLiteral("\\/:*?\"<>|");

json::Value readEntry(const QString& path) {
    // The listing takes in folders too, so one named "x.json" gets here and is reported like an
    // unreadable file.
    if (QFileInfo(path).isDir()) throw FileSystemError("is a folder");
    const QByteArray bytes = readStrategyFileBytes(path);
    return json::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void readFolder(const QString& folder, json::Object& into) {
    // Hidden names too: a strategy called ".json" is still one, and no temporary file ends so.
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("*.json")},
                               QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                               QDir::NoSort);
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        try {
            // The key is the relative path, such as "strat_files/a.json". An entry that fails to
            // read throws before set() runs and leaves no key behind.
            into.set(path.toStdString(), readEntry(path));
        } catch (const std::exception& error) {
            consoleLine(QStringLiteral("error loading strat file ") + path + QLatin1Char(' ') +
                        QString::fromUtf8(error.what()));
        }
    }
}

} // namespace

QString fileSizeText(qint64 bytes) {
    // 1,048,575 bytes is still printed in bytes; 1,048,576 becomes "1.0 MB".
    if (bytes < 1024 * 1024) return QString::number(bytes) + QStringLiteral(" bytes");
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

void checkStrategySize(const QString& what, qint64 bytes) {
    if (bytes <= kMaxStrategyFileBytes) return;
    throw FileSystemError(what.toStdString() + " is " + fileSizeText(bytes).toStdString() +
                          ", too large for a strategy (at most " +
                          fileSizeText(kMaxStrategyFileBytes).toStdString() + ")");
}

QByteArray readStrategyFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(path.toStdString() + ": " + file.errorString().toStdString());
    checkStrategySize(path, file.size());
    // Read no more than the limit allows, also when the file grows after the check.
    const QByteArray bytes = file.read(kMaxStrategyFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(path.toStdString() + ": " + file.errorString().toStdString());
    // A file that grew past the limit gives one byte too many and fails here, instead of being
    // parsed cut short.
    checkStrategySize(path, bytes.size());
    return bytes;
}

bool isMyStrategy(const QString& path) {
    return path.toLower().contains(QLatin1String("my_strat_files"));
}

json::Object deep_copy(const json::Object& tree) {
    return json::parse(json::encode(tree)).asObject();
}

json::Array deep_copy(const json::Array& list) {
    return json::parse(json::encode(list)).asArray();
}

QString fileNameFor(const QString& name) {
    QString kept;
    kept.reserve(name.size());
    for (const QChar c : name)
        if (!kForbidden.contains(c)) kept.append(c);
    QByteArray utf8 = kept.toUtf8();
    if (utf8.size() <= kMaxNameBytes) return kept;
    // With three-byte characters, byte 200 is the last byte of the 67th, so the cut moves back to
    // 198 and 66 whole characters stay.
    qsizetype cut = kMaxNameBytes;
    // Back up over continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    utf8.truncate(cut);
    return QString::fromUtf8(utf8);
}

bool fileExists(const QString& path) {
    std::error_code error;
    const bool found = std::filesystem::exists(std::filesystem::path(path.toStdU16String()), error);
    // A missing file is a plain false without an error. When the system cannot tell, answering
    // "absent" could let a new strategy take a name already in use.
    if (error) throw FileSystemError(path.toStdString() + ": " + error.message());
    return found;
}

json::Object readStrategyFolders() {
    json::Object registry;
    // Samples go in first, so they stand ahead of the user's own strategies in the registry.
    readFolder(kSampleFolder, registry);
    readFolder(kOwnFolder, registry);
    return registry;
}

std::string strategyFileText(const json::Object& tree) {
    return json::encodeIndented(tree, 4);
}

void writeStrategyFile(const QString& path, const json::Object& tree) {
    // The whole text is made before the write starts, so a failure while encoding leaves the old
    // file as it was.
    writeFileSafely(path, QByteArray::fromStdString(strategyFileText(tree)));
}

} // namespace kestrow
