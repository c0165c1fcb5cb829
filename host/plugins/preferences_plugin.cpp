/*
 * Answers preference calls on one channel from a QSettings store. Each call goes through handle,
 * which works inside one settings group and turns values to and from JSON text with the two
 * helpers above it. The store is opened once at registration and shared by all calls, so each call
 * must leave it with no group open. The reply is given before the handler returns.
 */
#include "preferences_plugin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <memory>
#include <optional>

namespace kestrow {

namespace {

constexpr auto kGroup = "preferences";

// The value true is stored as [true] and the list [1,2] as [[1,2]], so there is exactly one outer
// element whatever the type.
QString encodeValue(const QJsonValue& value) {
    // QJsonDocument only holds objects and arrays: wrap the value in a one-element list.
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// Undoes encodeValue: "[5]" gives 5, while "5", "[1,2]" and text that is not JSON give nothing.
std::optional<QJsonValue> decodeValue(const QString& text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray() || doc.array().size() != 1) return std::nullopt;
    return doc.array().at(0);
}

ChannelReply handle(QSettings& settings, const QString& method, const QJsonValue& args) {
    const QString key = args.toObject().value(QStringLiteral("key")).toString();
    settings.beginGroup(QLatin1String(kGroup));
    ChannelReply reply = ChannelReply::success();
    if (method == QLatin1String("getAll")) {
        QJsonObject all;
        for (const QString& k : settings.childKeys()) {
            // A value written by something else than this plug-in is not one of ours.
            if (const auto value = decodeValue(settings.value(k).toString())) all.insert(k, *value);
        }
        reply = ChannelReply::success(all);
    } else if ((method == QLatin1String("set") || method == QLatin1String("remove")) &&
               key.isEmpty()) {
        reply = ChannelReply::failure(QStringLiteral("bad-arguments"),
                                      QStringLiteral("A preference needs a key"));
    } else if (method == QLatin1String("set")) {
        settings.setValue(key, encodeValue(args.toObject().value(QStringLiteral("value"))));
    } else if (method == QLatin1String("remove")) {
        settings.remove(key);
    } else if (method == QLatin1String("clear")) {
        settings.remove(QString());
    } else {
        reply = ChannelReply::failure(QStringLiteral("not-implemented"),
                                      QStringLiteral("Unknown preferences method ") + method);
    }
    // Reached from every branch, the failing ones too. A group left open would nest the next
    // call's keys one level deeper, where getAll would not find them.
    settings.endGroup();
    // Setting or removing a value reports no error by itself, so the change is written out and the
    // status read before success is answered.
    if (reply.ok() && method != QLatin1String("getAll")) {
        settings.sync();
        if (settings.status() != QSettings::NoError)
            reply = ChannelReply::failure(QStringLiteral("write-failed"),
                                          QStringLiteral("The preferences could not be stored"));
    }
    return reply;
}

} // namespace

void PreferencesPlugin::registerWith(PluginRegistrar& registrar, const QString& settingsFile) {
    // The handler shares ownership of the store and so keeps it open after this function returns.
    // A given file is read and written in INI form on every platform.
    auto settings =
        settingsFile.isEmpty()
            ? std::make_shared<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                          QStringLiteral("Kestrow"), QStringLiteral("Kestrow"))
            : std::make_shared<QSettings>(settingsFile, QSettings::IniFormat);
    registrar.addChannel(
        kPreferencesChannel,
        [settings](const QString& method, const QJsonValue& args, ChannelReplyFn reply) {
            reply(handle(*settings, method, args));
        });
}

} // namespace kestrow
