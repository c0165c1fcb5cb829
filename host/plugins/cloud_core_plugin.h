#pragma once

#include "platform/channel_registry.h"
#include "platform/http_client.h"

#include <QString>

#include <optional>

namespace kestrow {

// What the application code hands over when it initialises a cloud app: the project's options
// and the base addresses of the three services behind it.
struct CloudAppOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    QString bundleId;
    QString authUrl;     // the identity service (anonymous sign-up)
    QString tokenUrl;    // the token service (refreshing an id token)
    QString databaseUrl; // the document database
};

// The cloud app registry. Only the default app is kept; the authentication and document plug-ins
// work for it.
//
// Methods: "initializeApp" {name, options: {apiKey, appId, messagingSenderId, projectId,
// storageBucket, bundleId, authUrl, tokenUrl, databaseUrl}} → {name}. Initialising the default
// app again with another web API key or storage bucket fails with "duplicate-app".
class CloudCorePlugin {
public:
    static inline const QString kDefaultApp = QStringLiteral("[DEFAULT]");

    // A fresh registry: no app is initialised.
    static void registerWith(PluginRegistrar& registrar);
    static std::optional<CloudAppOptions> defaultApp();
};

// What the cloud plug-ins share about talking to the services.
namespace cloud {

// Each attempt of a cloud request ends by then: a service that never answers holds up nothing
// but its own call.
inline constexpr int kDeadlineMs = 20'000;

// The failure reply for an answer that is not a success: "unavailable" when no answer came,
// "unauthenticated", "permission-denied", "not-found" or "failed" by status, with the service's
// own message. Error texts are redacted; no request address or token is part of them.
ChannelReply failureOf(const HttpResponse& response, const QString& service);

ChannelReply noApp();

} // namespace cloud

} // namespace kestrow
