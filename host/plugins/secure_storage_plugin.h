#pragma once

#include "platform/channel_registry.h"

#include <QString>

namespace kestrow {

// Secrets by key in the desktop's Secret Service (through QtKeychain), never in a plain file.
//
// Methods: "read" {key} → the text, or null when nothing is stored; "write" {key, value};
// "delete" {key} (deleting a missing key succeeds). A store that cannot be reached answers with
// the code "keychain-error" and the store's own message.
class SecureStoragePlugin {
public:
    static void registerWith(PluginRegistrar& registrar,
                             const QString& service = QStringLiteral("Kestrow"));
};

} // namespace kestrow
