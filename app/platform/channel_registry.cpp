/*
 * Routes a call to the handler registered under its channel name and sends the answer back through
 * the application's event loop. An unknown channel is answered with a failure by the same path.
 */
#include "platform/channel_registry.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kestrow {

ChannelRegistry& ChannelRegistry::instance() {
    static ChannelRegistry registry;
    return registry;
}

void ChannelRegistry::setHandler(const QString& channel, ChannelHandler handler) {
    // A second handler for a channel replaces the first.
    handlers_.insert(channel, std::move(handler));
}

void ChannelRegistry::removeHandler(const QString& channel) {
    handlers_.remove(channel);
}

void ChannelRegistry::invoke(const QString& channel, const QString& method, const QJsonValue& args,
                             ChannelReplyFn reply) {
    // Replies are delivered from the event loop so that callers never see their callback run
    // before the call returns, whichever plug-in answers.
    auto deliver = [reply = std::move(reply)](const ChannelReply& answer) {
        // The queued call holds its own copies of callback and answer, since both may be gone from
        // the caller by the time it runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [reply, answer] { reply(answer); }, Qt::QueuedConnection);
    };
    const auto found = handlers_.constFind(channel);
    if (found == handlers_.constEnd()) {
        deliver(ChannelReply::failure(QStringLiteral("channel-not-found"),
                                      QStringLiteral("No plug-in answers on ") + channel));
        return;
    }
    // Copied out of the table, so a handler may remove or replace itself while it runs.
    const ChannelHandler handler = found.value();
    handler(method, args, deliver);
}

} // namespace kestrow
