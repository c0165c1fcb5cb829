// Runs the QML tests under tests/mobile/qml against the application's QML module.

#include "navigation/navigation_service.h"
#include "state/providers.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQuickTest>

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        kestrow::registerStateObjects(kestrow::NavigationService::instance().providers());
    }
};

QUICK_TEST_MAIN_WITH_SETUP(kestrow_mobile, Setup)
#include "tst_mobile_qml.moc"
