/*
 * Registers the secure storage, preferences and URL launcher plug-ins with the given registry.
 * Each gets a registrar under its own name, a local object that ends when the function returns.
 */
#include "generated_plugin_registrant.h"

#include "preferences_plugin.h"
#include "secure_storage_plugin.h"
#include "url_launcher_plugin.h"

namespace kestrow {

void RegisterGeneratedPlugins(ChannelRegistry& registry) {
    PluginRegistrar secureStorage(registry, QStringLiteral("SecureStoragePlugin"));
    SecureStoragePlugin::registerWith(secureStorage);
    PluginRegistrar preferences(registry, QStringLiteral("PreferencesPlugin"));
    PreferencesPlugin::registerWith(preferences);
    PluginRegistrar urlLauncher(registry, QStringLiteral("UrlLauncherPlugin"));
    UrlLauncherPlugin::registerWith(urlLauncher);
}

} // namespace kestrow
