#pragma once

// What the strategy store and the undo history ask of the cloud mirror of the user's own
// strategies. Until cloud sync installs itself with setInstance, the requests go nowhere.

#include "json.h"

#include <QString>

namespace kestrow {

class CloudCopy {
public:
    virtual ~CloudCopy() = default;

    // The installed mirror, or one that ignores every request.
    static CloudCopy& instance();
    // nullptr puts the one that ignores requests back.
    static void setInstance(CloudCopy* mirror);

    // Write the cloud copy of this strategy a little later; the mirror decides which paths it
    // keeps (own strategies only) and reads the tree when it writes.
    virtual void saveSoon(const QString& path, const json::Object& tree) = 0;
    // Drop a pending copy of the path and delete the stored one.
    virtual void remove(const QString& path) = 0;
};

} // namespace kestrow
