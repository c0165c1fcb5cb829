#pragma once

// Replacing a file the application keeps for the user without ever losing it: the bytes go to a
// hidden temporary file beside it, which is written, flushed to the disk and closed, each step
// checked, and only then renamed over the old file. Any failure removes the temporary file,
// keeps the old file whole and throws an error naming the file and the cause.

#include "errors.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <sys/types.h>

namespace kestrow {

// Writing, reading or probing a user's file failed; the text names the file and the cause.
class FileSystemError : public Error {
public:
    using Error::Error;
};

// The system calls a safe write makes. Each answers like its POSIX call: -1 with errno set on a
// failure. Tests put in a layer that fails, so that a full disk needs no mount.
class FileLayer {
public:
    virtual ~FileLayer() = default;
    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t write(int fd, const void* data, std::size_t size);
    virtual int sync(int fd);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);

    // The layer in use (the system's own unless one is installed).
    static FileLayer& current();
    // Puts `layer` in use (nullptr: the system's again) and returns the one it replaces.
    static FileLayer* install(FileLayer* layer);
};

// Replaces the file at `path` with `bytes`, or throws a FileSystemError and leaves it as it was.
void writeFileSafely(const QString& path, const QByteArray& bytes);

// Whether a name in a folder is a temporary file of a save that never finished: ours (a hidden
// name ending in ".saving") or one left by the save file of earlier builds ("<name>.json." and
// six random letters and digits).
bool isUnfinishedSaveName(const QString& name);

// Removes, directly in `folder`, the temporary files of saves that never finished and that are
// older than this process (a save under way in another instance is newer), each with a console
// line. Returns how many it removed; one it cannot remove is named on the console and left.
int removeUnfinishedSaves(const QString& folder);

} // namespace kestrow
