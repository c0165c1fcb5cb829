#pragma once

// A fresh preferences store in its own settings file, behind the real plug-in and channel.

#include "platform/channel_registry.h"
#include "platform/preferences.h"
#include "preferences_plugin.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace kestrow::testing {

class TestPreferences {
public:
    TestPreferences() { reset(); }

    void reset() {
        folder_.emplace();
        PluginRegistrar registrar(ChannelRegistry::instance(), QStringLiteral("Preferences"));
        PreferencesPlugin::registerWith(registrar, folder_->filePath(QStringLiteral("prefs.ini")));
        Preferences::forgetInstance();
    }

    // What the store holds now, read through the channel as the application reads it at start.
    QJsonObject stored() const {
        std::optional<QJsonObject> values;
        ChannelRegistry::instance().invoke(
            kPreferencesChannel, QStringLiteral("getAll"), {},
            [&values](const ChannelReply& reply) { values = reply.value.toObject(); });
        (void)QTest::qWaitFor([&values] { return values.has_value(); }, 5000);
        return values.value_or(QJsonObject{{QStringLiteral("error"), QStringLiteral("no answer")}});
    }

private:
    std::optional<QTemporaryDir> folder_;
};

} // namespace kestrow::testing
