#pragma once

// The values of the cards and tiles that list strategies (library cards, sample cards, discover
// tiles), by the role names their QML delegates read. Figures come from the cached results.

#include "json.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace kestrow {

// Every card and tile has these roles.
QList<QByteArray> strategyCardRoles();

QVariantMap libraryCard(const QString& path, const json::Object& tree, bool open);
QVariantMap sampleCard(const QString& path, const json::Object& tree, bool open);
QVariantMap discoverTile(const QString& path, const json::Object& tree);

} // namespace kestrow
