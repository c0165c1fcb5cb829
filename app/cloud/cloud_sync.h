#pragma once

// The one-way mirror of the user's own strategies in the cloud document database, under an
// anonymous cloud account: a strategy's document is written whole 2 s after it stops changing
// and deleted with its file. Nothing is ever read back. An administrator's start also uploads
// the built-in samples. Every failure becomes an error report without a popup.

#include "json.h"
#include "platform/channel_registry.h"
#include "platform/scheduler.h"
#include "store/cloud_copy.h"

#include <QJsonArray>

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kestrow {

// The cloud project and the services' base addresses, each from its environment variable;
// empty unless set, but for the project's own identifier.
struct CloudOptions {
    QString apiKey;            // KESTROW_CLOUD_API_KEY: the project's web API key
    QString appId;             // KESTROW_CLOUD_APP_ID
    QString messagingSenderId; // KESTROW_CLOUD_SENDER_ID
    QString projectId = QStringLiteral("kestrow-cloud"); // KESTROW_CLOUD_PROJECT_ID
    QString storageBucket;     // KESTROW_CLOUD_STORAGE_BUCKET
    QString bundleId;          // KESTROW_CLOUD_BUNDLE_ID
    QString authUrl;           // KESTROW_CLOUD_AUTH_URL: the identity service
    QString tokenUrl;          // KESTROW_CLOUD_TOKEN_URL: the token service
    QString databaseUrl;       // KESTROW_CLOUD_DATABASE_URL: the document database

    static CloudOptions fromEnvironment();
    // The variables that sync cannot do without and that are empty.
    QStringList missing() const;
};

class CloudSync final : public CloudCopy {
public:
    static constexpr int kSaveDelayMs = 2000;
    static constexpr int kUserWaitMs = 3000;
    static inline const QString kAppBuild = QStringLiteral("23");
    static inline const QString kSyncKind = QStringLiteral("Cloud sync");
    static inline const QString kUploadKind = QStringLiteral("Sample upload");
    static inline const QString kSaveKind = QStringLiteral("Cloud save");
    static inline const QString kDeleteKind = QStringLiteral("Cloud delete");

    // Installs itself as the cloud copy that the store and the undo history ask for.
    CloudSync();
    ~CloudSync() override;
    CloudSync(const CloudSync&) = delete;
    CloudSync& operator=(const CloudSync&) = delete;

    // Initialises the cloud app, takes the kept user, else waits up to 3 s for one, else signs
    // in anonymously; then uploads the samples when the user is an administrator. `settled` runs
    // once sign-in and the upload are both over, however they ended.
    void init(const CloudOptions& options, std::function<void()> settled = {});

    bool ready() const { return ready_; }
    // The signed-in user's id once sign-in has finished.
    std::optional<QString> uid() const;

    // The cloud copy of an own strategy 2 s from now; each request for a path starts its wait
    // again. The tree is read when the copy is written, not now.
    void saveSoon(const QString& path, const json::Object& tree) override;
    void save(const QString& path, const json::Object& tree);
    // Drops a pending copy of the path and deletes its document ("delete" is taken by C++).
    void remove(const QString& path) override;

    static QString docId(const QString& path);
    // "name", "description", "json", "tickers", "updatedAt" (the server's time), "appBuild".
    static json::Object _fields(const json::Object& tree);
    // What stands for the server's time of a write in document fields.
    static json::Object serverTimestamp();

private:
    struct Pending {
        Scheduler* scheduler;
        Scheduler::Handle handle;
    };

    void call(const QString& channel, const QString& method, const QJsonValue& args,
              std::function<void(const ChannelReply&)> then);
    void waitForUser(std::function<void()> settled);
    void signedIn(const QString& uid, std::function<void()> settled);
    void failed(const QString& kind, const QString& what, std::function<void()> settled);
    void failed(const QString& kind, const ChannelReply& reply, std::function<void()> settled);
    void _uploadSamplesIfAdmin(std::function<void()> done);
    void uploadChangedSamples(const QJsonArray& stored, std::function<void()> done);
    void cancelPending(const QString& path);

    bool ready_ = false;
    QString uid_;
    std::map<QString, Pending> _pending;
    std::unique_ptr<Timer> userWait_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Start-up's cloud step: the run's cloud sync begins in the background when a cloud project is
// configured; otherwise one console line says why it stays off.
void startCloudSync(const CloudOptions& options = CloudOptions::fromEnvironment());

} // namespace kestrow
