#pragma once

// Strategy files on disk: the two folders, the rules that turn a strategy name into a free file
// name, and the atomic four-space write. Paths are relative to the support folder, which is the
// current directory.

#include "errors.h"
#include "json.h"

#include <QString>

#include <functional>

namespace kestrow {

inline const QString kSampleFolder = QStringLiteral("strat_files");
inline const QString kOwnFolder = QStringLiteral("my_strat_files");

// Reading, writing or probing a strategy file failed.
class FileSystemError : public Error {
public:
    using Error::Error;
};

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

// Every entry of strat_files/, then of my_strat_files/, in listing order, decoded as JSON under
// its relative path. An entry that cannot be read or decoded is skipped with a console line.
json::Object readStrategyFolders();

// The tree as strategy-file text: four spaces per level, keys in insertion order.
std::string strategyFileText(const json::Object& tree);
// Written to a temporary file beside the target, then renamed over it, so that a crash or a
// full disk never leaves half a strategy behind.
void writeStrategyFile(const QString& path, const json::Object& tree);

} // namespace kestrow
