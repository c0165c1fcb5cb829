#include "startup/remote_config.h"

#include "startup/analytics.h"
#include "platform/console.h"
#include "json.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace kestrow {

namespace {

json::Object member(const json::Object& object, const char* key) {
    const json::Value* value = object.find(key);
    if (!value) throw FormatError(std::string("the remote configuration has no \"") + key + "\"");
    if (!value->isObject())
        throw FormatError(std::string("\"") + key +
                          "\" of the remote configuration is not an object");
    return value->asObject();
}

QUrl documentAddress(const BuildSettings& settings) {
    QString base = settings.staticHost.contains(QLatin1String("://"))
                       ? settings.staticHost
                       : QStringLiteral("https://") + settings.staticHost;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/kestrow/remote_config_kestrow.json"));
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
    return value->isString() && value->asString() == "false";
}

void checkRemoteConfig(std::function<void(const RemoteConfigOutcome&)> done,
                       const BuildSettings& settings) {
    if (settings.staticHost.isEmpty()) {
        done({});
        return;
    }
    QNetworkRequest request(documentAddress(settings));
    request.setTransferTimeout(kStartRequestTimeoutMs);
    auto* network = new QNetworkAccessManager();
    QNetworkReply* reply = network->get(request);
    QObject::connect(reply, &QNetworkReply::finished, [reply, network, done] {
        reply->deleteLater();
        network->deleteLater();
        RemoteConfigOutcome outcome;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        try {
            // A reply cut off by the time limit may already carry its status; its body is not
            // the document.
            if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError)
                throw Error(reply->errorString().toStdString());
            if (status.toInt() != 200)
                throw Error("http.get error: statusCode= " + std::to_string(status.toInt()));
            outcome.disabled = remoteConfigDisables(reply->readAll());
        } catch (const std::exception& error) {
            outcome.failure = QString::fromStdString(error.what());
            consoleLine(outcome.failure);
        }
        done(outcome);
    });
}

} // namespace kestrow
