/*
 * Holds the options of the one default cloud app and turns service answers into failure replies
 * for the cloud plug-ins. initializeApp has to succeed before those plug-ins can send anything:
 * they fetch a copy of the options through defaultApp and answer with noApp when there is none.
 * Registering again clears the options.
 */
#include "cloud_core_plugin.h"

#include "reports/crash_reports.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kestrow {

namespace {

std::optional<CloudAppOptions>& defaultOptions() {
    static std::optional<CloudAppOptions> options;
    return options;
}

// The values must follow the member order of CloudAppOptions: all are strings, so a swapped pair
// would still compile. A missing key gives an empty string.
CloudAppOptions optionsFrom(const QJsonObject& object) {
    auto text = [&object](const char* key) { return object.value(QLatin1String(key)).toString(); };
    return {text("apiKey"),        text("appId"),    text("messagingSenderId"),
            text("projectId"),     text("storageBucket"), text("bundleId"),
            text("authUrl"),       text("tokenUrl"), text("databaseUrl")};
}

} // namespace

void CloudCorePlugin::registerWith(PluginRegistrar& registrar) {
    defaultOptions().reset();
    registrar.addChannel(kCloudCoreChannel, [](const QString& method, const QJsonValue& args,
                                               ChannelReplyFn reply) {
        if (method != QLatin1String("initializeApp")) {
            reply(ChannelReply::failure(QStringLiteral("not-implemented"),
                                        QStringLiteral("Unknown cloud core method ") + method));
            return;
        }
        const QJsonObject object = args.toObject();
        // A call without a name means the default app.
        const QString name = object.value(QStringLiteral("name")).toString(kDefaultApp);
        if (name != kDefaultApp) {
            reply(ChannelReply::failure(QStringLiteral("bad-arguments"),
                                        QStringLiteral("Only the default cloud app is supported")));
            return;
        }
        const CloudAppOptions options = optionsFrom(object.value(QStringLiteral("options")).toObject());
        if (options.apiKey.isEmpty() || options.projectId.isEmpty()) {
            reply(ChannelReply::failure(QStringLiteral("bad-arguments"),
                                        QStringLiteral("A cloud app needs a web API key and a project")));
            return;
        }
        // The web API key rides in a header of every request; it must never show in a report.
        CrashReports::addSecret(options.apiKey);
        // A reference into the registry, so the assignment below changes what defaultApp returns.
        std::optional<CloudAppOptions>& current = defaultOptions();
        // Only the key and the bucket decide whether this is the same app. With both unchanged, a
        // repeated call succeeds and its other options, such as a new databaseUrl, replace the
        // kept ones.
        if (current && (current->apiKey != options.apiKey ||
                        current->storageBucket != options.storageBucket)) {
            reply(ChannelReply::failure(
                QStringLiteral("duplicate-app"),
                QStringLiteral("A cloud app named \"[DEFAULT]\" already exists with other options")));
            return;
        }
        current = options;
        reply(ChannelReply::success(QJsonObject{{QStringLiteral("name"), kDefaultApp}}));
    });
}

std::optional<CloudAppOptions> CloudCorePlugin::defaultApp() {
    return defaultOptions();
}

namespace cloud {

// A 403 whose error message is "Denied" gives the code "permission-denied" and a text ending in
// "answered 403: Denied". A status without its own code, such as 500, gives "failed".
ChannelReply failureOf(const HttpResponse& response, const QString& service) {
    if (!response.answered())
        return ChannelReply::failure(QStringLiteral("unavailable"),
                                     service + QStringLiteral(" did not answer: ") + response.error);
    // Google-style services explain themselves in {"error": {"message": …}}.
    const QJsonObject error =
        QJsonDocument::fromJson(response.body).object().value(QStringLiteral("error")).toObject();
    // Capped at 300 characters because the service decides its length. A body that is not JSON
    // leaves it empty, and the message then ends with the status.
    const QString detail = error.value(QStringLiteral("message")).toString().left(300);
    QString code = QStringLiteral("failed");
    if (response.status == 401) code = QStringLiteral("unauthenticated");
    if (response.status == 403) code = QStringLiteral("permission-denied");
    if (response.status == 404) code = QStringLiteral("not-found");
    QString message = service + QStringLiteral(" answered ") + QString::number(response.status);
    if (!detail.isEmpty()) message += QStringLiteral(": ") + detail;
    // The service's own words may repeat parts of the request, so the finished text is redacted as
    // a whole.
    return ChannelReply::failure(code, redactSecrets(message));
}

ChannelReply noApp() {
    return ChannelReply::failure(QStringLiteral("no-app"),
                                 QStringLiteral("The default cloud app is not initialised"));
}

} // namespace cloud

} // namespace kestrow
