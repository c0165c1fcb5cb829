/*
 * Replaces a file by writing the new bytes to a randomly named sibling and renaming that over the
 * target, and clears away the siblings that interrupted saves left. writeFileSafely makes its
 * open, write, sync, close, rename and unlink calls through FileLayer::current(), so an installed
 * layer sees them; the permission copy and the folder sync go straight to the system.
 * temporaryPathFor and isUnfinishedSaveName describe the same name pattern and must change
 * together, or leftovers would no longer be recognised.
 */
#include "platform/safe_write.h"

#include "platform/console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kestrow {

namespace {

// Taken when the library is loaded, which is when the process starts.
const std::filesystem::file_time_type kProcessStart = std::filesystem::file_time_type::clock::now();

FileLayer& systemLayer() {
    static FileLayer layer;
    return layer;
}

// Returned by reference so that install can assign the pointer; null stands for the system layer.
FileLayer*& installed() {
    static FileLayer* layer = nullptr;
    return layer;
}

std::string causeOf(int error) {
    return std::generic_category().message(error);
}

QString randomPart() {
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString part;
    for (int i = 0; i < 6; ++i)
        part.append(letters.at(QRandomGenerator::global()->bounded(int(letters.size()))));
    return part;
}

// Hidden, and not ending in ".json": no folder reader takes it for a strategy.
QString temporaryPathFor(const QString& path) {
    // "/data/Mine.json" gives "/data/.Mine.json.aB3dE9.saving". The same folder means the same
    // file system, which rename needs to swap the files in one step.
    const QFileInfo target(path);
    const QString name = QLatin1Char('.') + target.fileName() + QLatin1Char('.') + randomPart() +
                         QStringLiteral(".saving");
    return target.path() + QLatin1Char('/') + name;
}

// Makes the rename itself durable; a file system that cannot sync a folder is not an error.
void syncFolderOf(const QString& path) {
    // Called after the rename: the new file is already in place, so a failure here has nothing to
    // undo.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

int FileLayer::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileLayer::write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}
int FileLayer::sync(int fd) { return ::fsync(fd); }
int FileLayer::close(int fd) { return ::close(fd); }
int FileLayer::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileLayer::unlink(const char* path) { return ::unlink(path); }

FileLayer& FileLayer::current() {
    FileLayer* layer = installed();
    return layer ? *layer : systemLayer();
}

FileLayer* FileLayer::install(FileLayer* layer) {
    FileLayer* before = installed();
    installed() = layer;
    return before;
}

void writeFileSafely(const QString& path, const QByteArray& bytes) {
    FileLayer& layer = FileLayer::current();
    const auto fail = [&path](int error) {
        return FileSystemError("Could not save " + path.toStdString() + ": " + causeOf(error));
    };
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary;
    int fd = -1;
    // O_EXCL refuses a name that exists instead of overwriting it. Only that refusal draws a new
    // name, 16 tries at most; another error, such as a missing folder, ends the loop at once.
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = QFile::encodeName(temporaryPathFor(path));
        fd = layer.open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw fail(errno);
    // The replacement keeps the old file's permissions.
    struct stat old {};
    // fchmod is not subject to the umask, so the old mode is copied exactly. Without an old file
    // the new one keeps 0666 less the umask.
    if (::stat(target.constData(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    // The error comes in as a value because close and unlink may change errno before the exception
    // is built.
    const auto abandon = [&](int error) {
        if (fd >= 0) layer.close(fd);
        layer.unlink(temporary.constData());
        throw fail(error);
    };
    // A write may take only part of the bytes: of 10, if 4 are taken, the next call starts at
    // offset 4 with 6 left. Empty input skips the loop and saves an empty file.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = layer.write(fd, bytes.constData() + done,
                                      static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno and would repeat for ever, so it counts as an
        // input/output error.
        if (n <= 0) abandon(n < 0 ? errno : EIO);
        done += n;
    }
    // The bytes must be on the disk before the rename, or a power cut could leave the target's
    // name on an incomplete file.
    if (layer.sync(fd) != 0) abandon(errno);
    const int closed = layer.close(fd);
    // The descriptor is given up even when close failed; closing its number again could hit a file
    // opened since by another thread.
    fd = -1;
    if (closed != 0) abandon(errno);
    if (layer.rename(temporary.constData(), target.constData()) != 0) abandon(errno);
    syncFolderOf(path);
}

bool isUnfinishedSaveName(const QString& name) {
    static const QRegularExpression ours(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}\\.saving$"));
    // The earlier ending is six random letters and digits; six lower-case letters are far more
    // likely a word the user chose ("Mine.json.backup").
    static const QRegularExpression earlier(QStringLiteral("^[^.].*\\.json\\.[A-Za-z0-9]{6}$"));
    static const QRegularExpression word(QStringLiteral("\\.[a-z]{6}$"));
    return ours.match(name).hasMatch() ||
           (earlier.match(name).hasMatch() && !word.match(name).hasMatch());
}

int removeUnfinishedSaves(const QString& folder) {
    int removed = 0;
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        if (!isUnfinishedSaveName(name)) continue;
        const QString path = folder + QLatin1Char('/') + name;
        std::error_code error;
        const std::filesystem::path file(path.toStdU16String());
        const auto modified = std::filesystem::last_write_time(file, error);
        // A file whose time cannot be read is left alone, like one changed since this process
        // started.
        if (error || modified >= kProcessStart) continue;
        if (std::filesystem::remove(file, error) && !error) {
            consoleLine(QStringLiteral("removed the leftover of an unfinished save: ") + path);
            ++removed;
        } else {
            consoleLine(QStringLiteral("could not remove the leftover of an unfinished save ") +
                        path + QStringLiteral(": ") + QString::fromStdString(error.message()));
        }
    }
    return removed;
}

} // namespace kestrow
