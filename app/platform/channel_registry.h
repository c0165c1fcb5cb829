#pragma once

// Named message channels between the application code and the platform plug-ins: a method name
// and JSON arguments go in, a JSON reply or an error with a code and a message comes back, always
// on the event loop and never inside the call that asked.

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>

namespace kestrow {

// The channels of the platform plug-ins the host registers.
inline const QString kPreferencesChannel = QStringLiteral("kestrow/preferences");
inline const QString kSecureStorageChannel = QStringLiteral("kestrow/secure_storage");
inline const QString kUrlLauncherChannel = QStringLiteral("kestrow/url_launcher");
inline const QString kCloudCoreChannel = QStringLiteral("kestrow/cloud_core");
inline const QString kCloudAuthChannel = QStringLiteral("kestrow/cloud_auth");
inline const QString kCloudDatabaseChannel = QStringLiteral("kestrow/cloud_database");

struct ChannelReply {
    QJsonValue value;
    QString errorCode; // empty on success
    QString errorMessage;

    bool ok() const { return errorCode.isEmpty(); }
    static ChannelReply success(QJsonValue value = {}) { return {std::move(value), {}, {}}; }
    static ChannelReply failure(QString code, QString message) {
        return {QJsonValue(), std::move(code), std::move(message)};
    }
};

using ChannelReplyFn = std::function<void(const ChannelReply&)>;
// A plug-in's side of a channel; it answers through `reply` exactly once, now or later.
using ChannelHandler =
    std::function<void(const QString& method, const QJsonValue& args, ChannelReplyFn reply)>;

class ChannelRegistry : public QObject {
    Q_OBJECT
public:
    // The process's registry: the host fills it before the application code runs.
    static ChannelRegistry& instance();

    // Replaces any handler already on the channel.
    void setHandler(const QString& channel, ChannelHandler handler);
    void removeHandler(const QString& channel);

    // An unknown channel answers with the code "channel-not-found".
    void invoke(const QString& channel, const QString& method, const QJsonValue& args,
                ChannelReplyFn reply);

private:
    QHash<QString, ChannelHandler> handlers_;
};

// What a plug-in registers its channels with; the host hands one to each plug-in.
class PluginRegistrar {
public:
    PluginRegistrar(ChannelRegistry& registry, QString pluginName)
        : registry_(registry), pluginName_(std::move(pluginName)) {}
    const QString& pluginName() const { return pluginName_; }
    void addChannel(const QString& channel, ChannelHandler handler) {
        registry_.setHandler(channel, std::move(handler));
    }

private:
    ChannelRegistry& registry_;
    QString pluginName_;
};

} // namespace kestrow
