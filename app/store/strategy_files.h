#pragma once

// Strategy files on disk: the two folders, the rules that turn a strategy name into a free file
// name, and the atomic four-space write. Paths are relative to the support folder, which is the
// current directory.

#include "json.h"
#include "platform/safe_write.h"

#include <QString>

#include <functional>

namespace kestrow {

inline const QString kSampleFolder = QStringLiteral("strat_files");
inline const QString kOwnFolder = QStringLiteral("my_strat_files");

// Far above any real strategy: a larger file is refused before it is read, so that a stray
// huge file neither stalls the application nor fills its memory.
inline constexpr qint64 kMaxStrategyFileBytes = 4 * 1024 * 1024;

// An own strategy lives under my_strat_files/, in whatever letter case.
bool isMyStrategy(const QString& path);

// A copy that shares nothing, made through the JSON text: a value JSON cannot hold (NaN, an
// infinity) fails here instead of turning up later in a file.
json::Object deep_copy(const json::Object& tree);
json::Array deep_copy(const json::Array& list);

// The name without \ / : * ? " < > |, cut to at most kMaxNameBytes of UTF-8 at a character
// boundary so that the suffixes and ".json" still fit the file system's 255-byte limit.
inline constexpr int kMaxNameBytes = 200;
QString fileNameFor(const QString& name);

// Whether a file or folder exists at the path; a probe the system cannot answer fails.
bool fileExists(const QString& path);

// "812 bytes", "52.4 MB".
QString fileSizeText(qint64 bytes);
// The bytes of a strategy file; one larger than kMaxStrategyFileBytes is refused unread with a
// FileSystemError that names the file and its size.
QByteArray readStrategyFileBytes(const QString& path);
// Refuses a strategy text of more than kMaxStrategyFileBytes before anyone parses it; `what`
// names where it came from.
void checkStrategySize(const QString& what, qint64 bytes);

// Every "*.json" file of strat_files/, then of my_strat_files/, in listing order, decoded as
// JSON under its relative path. Other names (the hidden temporary files of saves among them)
// are not strategies. An entry that cannot be read or decoded is skipped with a console line.
json::Object readStrategyFolders();

// The tree as strategy-file text: four spaces per level, keys in insertion order.
std::string strategyFileText(const json::Object& tree);
// Written safely (writeFileSafely): a failed write keeps the old file whole and throws a
// FileSystemError naming the file and the cause.
void writeStrategyFile(const QString& path, const json::Object& tree);

} // namespace kestrow
