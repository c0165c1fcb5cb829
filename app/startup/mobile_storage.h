#pragma once

#include <QString>
#include <QStringList>

namespace kestrow {

inline const QString kResourceBundle = QStringLiteral(":/bundle");

// The files copied from the resource bundle at every start, by their keys: every sample under
// "strat_files/", then the five "lib/" files.
QStringList bundledFilesToCopy(const QString& bundleRoot = kResourceBundle);

// Makes the support folder (the application's data folder when `supportFolder` is empty) with
// its four folders, copies the bundled files over the old copies and makes it the current
// directory. A file that cannot be loaded or written is an Error. Returns the folder.
QString prepareMobileStorage(const QString& bundleRoot = kResourceBundle,
                             const QString& supportFolder = {});

} // namespace kestrow
