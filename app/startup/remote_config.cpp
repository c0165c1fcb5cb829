/*
 * Fetches a JSON document and walks it key by key to the one text that decides whether the build
 * is disabled. A missing answer, a status other than 200 and an error thrown while decoding all
 * become a failure text with disabled left at false, so trouble with the network or the document
 * does not stop the application. Start-up shows nothing until done is called.
 */
#include "startup/remote_config.h"

#include "startup/analytics.h"
#include "platform/console.h"
#include "platform/http_client.h"
#include "json.h"

#include <QUrl>

namespace kestrow {

namespace {

// Returns a copy, so that the nested calls in remoteConfigDisables leave no reference into a
// temporary object.
json::Object member(const json::Object& object, const char* key) {
    const json::Value* value = object.find(key);
    if (!value) throw FormatError(std::string("the remote configuration has no \"") + key + "\"");
    if (!value->isObject())
        throw FormatError(std::string("\"") + key +
                          "\" of the remote configuration is not an object");
    return value->asObject();
}

} // namespace

bool remoteConfigDisables(const QByteArray& body) {
    const json::Value document = json::parse(std::string_view(body.constData(), body.size()));
    if (!document.isObject()) throw FormatError("the remote configuration is not a JSON object");
    consoleLine(QString::fromStdString(json::encode(document)));
    const json::Object flag = member(member(document.asObject(), "parameters"), "BUILD_1_ENABLED");
    const json::Object defaultValue = member(flag, "defaultValue");
    const json::Value* value = defaultValue.find("value");
    if (!value) throw FormatError("the remote configuration has no \"value\"");
    // The type is checked before the text, so a JSON boolean false leaves the build enabled, as
    // does "False" in another letter case.
    return value->isString() && value->asString() == "false";
}

void checkRemoteConfig(std::function<void(const RemoteConfigOutcome&)> done,
                       const BuildSettings& settings) {
    // Here done runs before checkRemoteConfig returns, with the default outcome: not disabled and
    // no failure.
    if (settings.staticHost.isEmpty()) {
        done({});
        return;
    }
    HttpRequest request;
    request.url = QUrl(
        serviceAddress(settings.staticHost, QStringLiteral("/kestrow/remote_config_kestrow.json")));
    request.deadlineMs = kStartRequestTimeoutMs;
    sendHttp(std::move(request), [done](const HttpResponse& response) {
        RemoteConfigOutcome outcome;
        try {
            if (!response.answered()) throw Error(response.error.toStdString());
            if (response.status != 200)
                throw Error("http.get error: statusCode= " + std::to_string(response.status));
            outcome.disabled = remoteConfigDisables(response.body);
        } catch (const std::exception& error) {
            outcome.failure = QString::fromStdString(error.what());
            consoleLine(outcome.failure);
        }
        // Called outside the try block, so that an exception thrown by done is not mistaken for a
        // failed check.
        done(outcome);
    });
}

} // namespace kestrow
