/*
 * Sends an address to the URL launcher channel and turns the reply into a yes or no; a channel
 * error is also printed to the console.
 */
#include "platform/url_launcher.h"

#include "platform/channel_registry.h"
#include "platform/console.h"
#include "reports/error_boundary.h"

#include <QJsonObject>

namespace kestrow {

void launchUrl(const QString& url, std::function<void(bool)> done) {
    ChannelRegistry::instance().invoke(
        kUrlLauncherChannel, QStringLiteral("launch"), QJsonObject{{QStringLiteral("url"), url}},
        [done](const ChannelReply& reply) {
            if (!reply.ok())
                consoleLine(QStringLiteral("Could not open the address: ") + reply.errorMessage);
            // A reply without an error can still carry false, so both have to hold.
            if (done) done(reply.ok() && reply.value.toBool());
        });
}

void UrlLauncher::launch(const QString& url) {
    guardQmlCall([&] { launchUrl(url); });
}

} // namespace kestrow
