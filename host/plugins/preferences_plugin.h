#pragma once

#include "platform/channel_registry.h"

#include <QString>

namespace kestrow {

// Typed preference values by key over QSettings. Each value is kept as its JSON text, so that a
// boolean, a number, a text and a list read back as what was stored (the settings file itself
// keeps only texts).
//
// Methods: "getAll" → {key: value}; "set" {key, value}; "remove" {key}; "clear".
class PreferencesPlugin {
public:
    // `settingsFile` empty: the user's settings file of this application.
    static void registerWith(PluginRegistrar& registrar, const QString& settingsFile = {});
};

} // namespace kestrow
