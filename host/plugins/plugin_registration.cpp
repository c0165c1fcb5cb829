/*
 * Registers the three cloud plug-ins first, then secure storage, preferences and the URL launcher,
 * all with the one registry passed in.
 */
#include "plugin_registration.h"

#include "cloud_auth_plugin.h"
#include "cloud_core_plugin.h"
#include "cloud_database_plugin.h"
#include "preferences_plugin.h"
#include "secure_storage_plugin.h"
#include "url_launcher_plugin.h"

namespace kestrow {

void RegisterGeneratedPlugins(ChannelRegistry& registry) {
    // The pattern for each plug-in is a named registrar followed by the plug-in's own
    // `registerWith`. The names differ from one another, and the registrars are locals, gone once
    // this function returns.
    PluginRegistrar cloudCore(registry, QStringLiteral("CloudCorePlugin"));
    CloudCorePlugin::registerWith(cloudCore);
    PluginRegistrar cloudDatabase(registry, QStringLiteral("CloudDatabasePlugin"));
    CloudDatabasePlugin::registerWith(cloudDatabase);
    PluginRegistrar cloudAuth(registry, QStringLiteral("CloudAuthPlugin"));
    CloudAuthPlugin::registerWith(cloudAuth);
    PluginRegistrar secureStorage(registry, QStringLiteral("SecureStoragePlugin"));
    SecureStoragePlugin::registerWith(secureStorage);
    PluginRegistrar preferences(registry, QStringLiteral("PreferencesPlugin"));
    PreferencesPlugin::registerWith(preferences);
    PluginRegistrar urlLauncher(registry, QStringLiteral("UrlLauncherPlugin"));
    UrlLauncherPlugin::registerWith(urlLauncher);
}

} // namespace kestrow
