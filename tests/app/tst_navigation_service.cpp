// The snack bars of code without a screen: one shown at a time, the others waiting in turn.

#include "navigation/navigation_service.h"

#include <QTest>

using namespace kestrow;

namespace {

QString shown() {
    NavigationService& service = NavigationService::instance();
    return service.snackBarShown() ? service.snackBarText() : QStringLiteral("<none>");
}

} // namespace

class TestNavigationService : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        while (NavigationService::instance().snackBarShown())
            NavigationService::instance().dismissSnackBar();
    }

    void showSnackBarReplacesTheShownOneAndKeepsThoseWaiting() {
        NavigationService& service = NavigationService::instance();
        service.queueSnackBar(QStringLiteral("first"), 4);
        service.queueSnackBar(QStringLiteral("waiting"), 4);
        showSnackBar(QStringLiteral("now"));
        QCOMPARE(shown(), QStringLiteral("now"));
        QCOMPARE(service.snackBarSeconds(), 3);

        service.dismissSnackBar();
        QCOMPARE(shown(), QStringLiteral("waiting"));
        service.dismissSnackBar();
        QCOMPARE(shown(), QStringLiteral("<none>"));
    }
};

QTEST_GUILESS_MAIN(TestNavigationService)
#include "tst_navigation_service.moc"
