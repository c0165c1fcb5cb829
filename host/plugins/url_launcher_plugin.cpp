/*
 * Checks the address of a "launch" call and passes it to the desktop, answering each call exactly
 * once before the handler returns.
 */
#include "url_launcher_plugin.h"

#include <QDesktopServices>
#include <QJsonObject>
#include <QUrl>

namespace kestrow {

void UrlLauncherPlugin::registerWith(PluginRegistrar& registrar) {
    registrar.addChannel(kUrlLauncherChannel, [](const QString& method, const QJsonValue& args,
                                                 ChannelReplyFn reply) {
        if (method != QLatin1String("launch")) {
            reply(ChannelReply::failure(QStringLiteral("not-implemented"),
                                        QStringLiteral("Unknown URL launcher method ") + method));
            return;
        }
        // A text such as "example.com" parses as a valid relative path, so validity alone is not
        // enough and a scheme is required as well.
        const QUrl url(args.toObject().value(QStringLiteral("url")).toString(), QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty()) {
            reply(ChannelReply::failure(QStringLiteral("bad-arguments"),
                                        QStringLiteral("Not a web address")));
            return;
        }
        // A desktop that does not take the address gives a successful reply holding false;
        // failures are kept for bad calls.
        reply(ChannelReply::success(QDesktopServices::openUrl(url)));
    });
}

} // namespace kestrow
