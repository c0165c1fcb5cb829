#include "platform/offline_qml.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>

namespace kestrow {

namespace {

class LocalOnlyNetwork final : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* data) override {
        const QString scheme = request.url().scheme();
        if (scheme == QLatin1String("qrc") || scheme == QLatin1String("file") ||
            scheme == QLatin1String("data"))
            return QNetworkAccessManager::createRequest(op, request, data);
        // A scheme Qt does not know ends at once as a failed reply; its name is what the
        // warning then shows.
        return QNetworkAccessManager::createRequest(
            op, QNetworkRequest(QUrl(QStringLiteral("no-network-from-screens:"))), data);
    }
};

class LocalOnlyFactory final : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override { return new LocalOnlyNetwork(parent); }
};

} // namespace

void keepQmlOffline(QQmlEngine& engine) {
    static LocalOnlyFactory factory; // the engine does not own its factory
    engine.setNetworkAccessManagerFactory(&factory);
}

} // namespace kestrow
