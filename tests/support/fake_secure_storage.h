#pragma once

// The secure-storage channel answered from memory, so that key-order and migration tests need no
// keyring; reads and writes can be made to fail.

#include "platform/channel_registry.h"

#include <QJsonObject>
#include <QMap>
#include <QStringList>

namespace kestrow::testing {

class FakeSecureStorage {
public:
    FakeSecureStorage() {
        ChannelRegistry::instance().setHandler(
            kSecureStorageChannel,
            [this](const QString& method, const QJsonValue& args, ChannelReplyFn reply) {
                const QString key = args.toObject().value(QStringLiteral("key")).toString();
                calls.append(method + QLatin1Char(' ') + key);
                const bool failing = method == QLatin1String("read") ? failReads : writeFails(key);
                if (failing) {
                    reply(ChannelReply::failure(QStringLiteral("keychain-error"),
                                                QStringLiteral("The keyring is locked")));
                } else if (method == QLatin1String("read")) {
                    reply(ChannelReply::success(items.contains(key) ? QJsonValue(items.value(key))
                                                                    : QJsonValue::Null));
                } else if (method == QLatin1String("write")) {
                    items.insert(key, args.toObject().value(QStringLiteral("value")).toString());
                    reply(ChannelReply::success());
                } else {
                    items.remove(key);
                    reply(ChannelReply::success());
                }
            });
    }
    ~FakeSecureStorage() { ChannelRegistry::instance().removeHandler(kSecureStorageChannel); }
    FakeSecureStorage(const FakeSecureStorage&) = delete;
    FakeSecureStorage& operator=(const FakeSecureStorage&) = delete;

    QMap<QString, QString> items;
    QStringList calls; // "read openai_api_key", "write openai_api_key", …
    bool failReads = false;
    bool failWrites = false; // writes and deletes
    QString failWritesOf;    // a key whose writes and deletes fail
    int failNextWrites = 0;  // how many of the next writes and deletes fail

private:
    bool writeFails(const QString& key) {
        if (failWrites || (!failWritesOf.isEmpty() && key == failWritesOf)) return true;
        return failNextWrites > 0 && failNextWrites--;
    }
};

} // namespace kestrow::testing
