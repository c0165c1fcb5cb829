// The screens' QML engine fetches nothing: a rich text's image and an Image whose address points
// at a local server make no request once the engine is kept offline; without that they do, which
// shows that the check can see one.

#include "fake_http_server.h"
#include "platform/offline_qml.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace kestrow;

class TestOfflineQml : public QObject {
    Q_OBJECT

private slots:
    void noAddressInATextOrAnImageIsFetched_data() {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("kept offline") << true << false;
        QTest::newRow("as Qt comes") << false << true;
    }

    void noAddressInATextOrAnImageIsFetched() {
        QFETCH(bool, offline);
        QFETCH(bool, fetched);
        fakes::FakeHttpServer server([](const fakes::RecordedRequest&) {
            return fakes::FakeResponse{404, "", "text/plain"};
        });
        const QString address = QString::fromStdString(server.baseUrl());
        QQmlEngine engine;
        if (offline) keepQmlOffline(engine);
        QQmlComponent component(&engine);
        component.setData(QStringLiteral(R"(
            import QtQuick
            Item {
                width: 200; height: 200
                property string address
                Text { textFormat: Text.RichText; text: '<img src="' + address + '/text.png">x' }
                Image { source: address + "/image.png" }
            })").toUtf8(), QUrl(QStringLiteral("qrc:/offline_test.qml")));
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({{QStringLiteral("address"), address}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        QQuickWindow window;
        qobject_cast<QQuickItem*>(root.get())->setParentItem(window.contentItem());
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (fetched)
            QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() >= 2, 5000);
        else {
            QTest::qWait(500); // long enough for both requests to arrive
            QCOMPARE(server.requests().size(), std::size_t(0));
        }
    }
};

QTEST_MAIN(TestOfflineQml)
#include "tst_offline_qml.moc"
