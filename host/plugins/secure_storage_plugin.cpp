/*
 * Turns each channel call into one asynchronous keychain job. The handler in registerWith checks
 * the key and picks the operation; read, write and remove then build a job, connect its finished
 * signal to the reply and start it. They return before the answer is there, so a caller must not
 * expect the reply by then. The jobs are on the heap and delete themselves once finished.
 */
#include "secure_storage_plugin.h"

#include <QJsonObject>
#include <qt6keychain/keychain.h>

namespace kestrow {

namespace {

ChannelReply failureOf(const QKeychain::Job& job) {
    return ChannelReply::failure(QStringLiteral("keychain-error"), job.errorString());
}

void read(const QString& service, const QString& key, ChannelReplyFn reply) {
    auto* job = new QKeychain::ReadPasswordJob(service);
    // The job frees itself after its finished signal, so the handler takes the text and the error
    // out during the signal and keeps no pointer to the job.
    job->setAutoDelete(true);
    job->setKey(key);
    // The reply is captured by value because this function has long returned when the job ends. A
    // missing entry is tested before the general error: it is an answer, null, and differs from a
    // stored empty text.
    QObject::connect(job, &QKeychain::Job::finished, [reply](QKeychain::Job* done) {
        const auto* readJob = static_cast<QKeychain::ReadPasswordJob*>(done);
        if (done->error() == QKeychain::EntryNotFound)
            reply(ChannelReply::success(QJsonValue::Null));
        else if (done->error() != QKeychain::NoError)
            reply(failureOf(*done));
        else
            reply(ChannelReply::success(readJob->textData()));
    });
    // Started last, when the key and the handler are in place, so the result cannot come before
    // there is someone to receive it.
    job->start();
}

void write(const QString& service, const QString& key, const QString& value, ChannelReplyFn reply) {
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(value);
    QObject::connect(job, &QKeychain::Job::finished, [reply](QKeychain::Job* done) {
        reply(done->error() == QKeychain::NoError ? ChannelReply::success() : failureOf(*done));
    });
    job->start();
}

void remove(const QString& service, const QString& key, ChannelReplyFn reply) {
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, [reply](QKeychain::Job* done) {
        // An entry that was not there counts as deleted, so a delete can be repeated without an
        // error.
        const bool gone =
            done->error() == QKeychain::NoError || done->error() == QKeychain::EntryNotFound;
        reply(gone ? ChannelReply::success() : failureOf(*done));
    });
    job->start();
}

} // namespace

void SecureStoragePlugin::registerWith(PluginRegistrar& registrar, const QString& service) {
    registrar.addChannel(kSecureStorageChannel, [service](const QString& method,
                                                          const QJsonValue& args,
                                                          ChannelReplyFn reply) {
        const QJsonObject object = args.toObject();
        const QString key = object.value(QStringLiteral("key")).toString();
        // The key is checked before the method, so a call without a key gets "bad-arguments" even
        // when its method is unknown.
        if (key.isEmpty()) {
            reply(ChannelReply::failure(QStringLiteral("bad-arguments"),
                                        QStringLiteral("A secret needs a key")));
        } else if (method == QLatin1String("read")) {
            read(service, key, std::move(reply));
        } else if (method == QLatin1String("write")) {
            write(service, key, object.value(QStringLiteral("value")).toString(), std::move(reply));
        } else if (method == QLatin1String("delete")) {
            remove(service, key, std::move(reply));
        } else {
            reply(ChannelReply::failure(QStringLiteral("not-implemented"),
                                        QStringLiteral("Unknown secure storage method ") + method));
        }
    });
}

} // namespace kestrow
