/*
 * Keeps the one Preferences object in a shared Store and fills it from the preferences channel on
 * first demand. getInstance answers from the loaded object or joins the callers waiting for the
 * load under way; set and remove change the values in memory first and then send the change over
 * the channel. The Store's generation number ties a pending answer to the object it was meant for.
 */
#include "platform/preferences.h"

#include "platform/channel_registry.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kestrow {

namespace {

struct Store {
    std::unique_ptr<Preferences> instance;
    std::vector<Preferences::Ready> waiting;
    int generation = 0; // a load answered after forgetInstance is dropped
};

Store& store() {
    static Store s;
    return s;
}

// Queued even though the store is at hand, so ready runs after getInstance has returned, just as
// it does after a load.
void later(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void writeThrough(const QString& method, const QJsonObject& args, const Preferences::Done& done) {
    ChannelRegistry::instance().invoke(kPreferencesChannel, method, args,
                                       [done](const ChannelReply& reply) {
                                           if (done) done(reply.ok());
                                       });
}

} // namespace

void Preferences::getInstance(Ready ready) {
    Store& s = store();
    if (s.instance) {
        // A store forgotten before the call runs is gone: the caller gets none.
        later([ready = std::move(ready), generation = s.generation] {
            // A call made at generation 0 that runs after forgetInstance finds 1 and hands over
            // nullptr, even if a new store has loaded meanwhile.
            ready(generation == store().generation ? store().instance.get() : nullptr);
        });
        return;
    }
    s.waiting.push_back(std::move(ready));
    if (s.waiting.size() > 1) return; // a load is under way
    const int generation = s.generation;
    ChannelRegistry::instance().invoke(kPreferencesChannel, QStringLiteral("getAll"), QJsonValue(),
                                       [generation](const ChannelReply& reply) {
                                           Store& s = store();
                                           if (generation != s.generation) return;
                                           if (reply.ok() && reply.value.isObject())
                                               s.instance.reset(
                                                   new Preferences(reply.value.toObject()));
                                           // The list is emptied before the callbacks run, since
                                           // one of them may call getInstance again. After a
                                           // failed first load instance is still null, so such a
                                           // call starts a new load.
                                           const auto waiting = std::move(s.waiting);
                                           s.waiting.clear();
                                           for (const Ready& fn : waiting)
                                               fn(s.instance.get());
                                       });
}

// Destroys the Preferences object, so a pointer received earlier must not be used after this call.
void Preferences::forgetInstance() {
    Store& s = store();
    s.instance.reset();
    s.waiting.clear();
    ++s.generation;
}

std::optional<QJsonValue> Preferences::get(const QString& key) const {
    const auto found = values_.constFind(key);
    // A stored null comes back as a value; nullopt is kept for a key that is absent.
    if (found == values_.constEnd()) return std::nullopt;
    return found.value();
}

std::optional<QString> Preferences::getString(const QString& key) const {
    const auto value = get(key);
    if (!value || !value->isString()) return std::nullopt;
    return value->toString();
}

std::optional<bool> Preferences::getBool(const QString& key) const {
    const auto value = get(key);
    if (!value || !value->isBool()) return std::nullopt;
    return value->toBool();
}

void Preferences::set(const QString& key, const QJsonValue& value, Done done) {
    // Readers see the new value at once; a failed write reaches done as false and leaves the value
    // in memory.
    values_.insert(key, value);
    writeThrough(QStringLiteral("set"),
                 {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}}, done);
}

void Preferences::setString(const QString& key, const QString& value, Done done) {
    set(key, value, std::move(done));
}

void Preferences::remove(const QString& key, Done done) {
    values_.remove(key);
    writeThrough(QStringLiteral("remove"), {{QStringLiteral("key"), key}}, done);
}

} // namespace kestrow
