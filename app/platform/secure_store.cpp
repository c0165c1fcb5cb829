/*
 * Puts the calls on each key in a queue and sends one at a time through the secure-storage
 * channel. enqueue starts a queue that was empty; after that each reply takes its call off the
 * front and sends the next, so a key has one call under way while different keys run side by side.
 * A key's entry in the map exists only while calls wait on it.
 */
#include "platform/secure_store.h"

#include "platform/channel_registry.h"
#include "reports/crash_reports.h"

#include <QHash>
#include <QJsonObject>

#include <deque>

namespace kestrow {

namespace {

struct Call {
    QString method;
    QJsonObject args;
    SecureStore::Done done;
};

// The calls waiting on each key; the first of each is the one under way.
QHash<QString, std::deque<Call>>& queues() {
    static QHash<QString, std::deque<Call>> waiting;
    return waiting;
}

SecureStoreResult resultOf(const QString& key, const ChannelReply& reply) {
    SecureStoreResult result;
    result.ok = reply.ok();
    result.errorCode = reply.errorCode;
    result.errorMessage = reply.errorMessage;
    // An ok reply without a text leaves the value unset, which is how a read tells "nothing
    // stored" from a failure.
    if (reply.ok() && reply.value.isString()) {
        result.value = reply.value.toString();
        CrashReports::addSecret(*result.value, key);
    }
    return result;
}

void sendFirst(const QString& key) {
    const Call& call = queues()[key].front();
    ChannelRegistry::instance().invoke(kSecureStorageChannel, call.method, call.args,
                                       [key](const ChannelReply& reply) {
                                           std::deque<Call>& waiting = queues()[key];
                                           // Moved out before the pop destroys the element, since
                                           // its callback is still needed below.
                                           const Call finished = std::move(waiting.front());
                                           waiting.pop_front();
                                           if (waiting.empty())
                                               queues().remove(key);
                                           else
                                               sendFirst(key);
                                           // Runs last, when the queue is already consistent: a
                                           // callback that makes another call on this key either
                                           // starts a new queue or joins behind the waiting calls.
                                           if (finished.done) finished.done(resultOf(key, reply));
                                       });
}

void enqueue(const QString& key, Call call) {
    std::deque<Call>& waiting = queues()[key];
    waiting.push_back(std::move(call));
    // A size of 1 means nothing was under way; otherwise the reply to an earlier call sends this
    // one.
    if (waiting.size() == 1) sendFirst(key);
}

} // namespace

void SecureStore::read(const QString& key, Done done) {
    enqueue(key, {QStringLiteral("read"), {{QStringLiteral("key"), key}}, std::move(done)});
}

void SecureStore::write(const QString& key, const QString& value, Done done) {
    // Registered before it is sent: a failure report about this write must not show it.
    CrashReports::addSecret(value, key);
    enqueue(key, {QStringLiteral("write"),
                  {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}},
                  std::move(done)});
}

void SecureStore::remove(const QString& key, Done done) {
    enqueue(key, {QStringLiteral("delete"), {{QStringLiteral("key"), key}}, std::move(done)});
}

} // namespace kestrow
