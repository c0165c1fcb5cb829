#include "startup/main.h"

#include "startup/analytics.h"
#include "cloud/cloud_sync.h"
#include "platform/console.h"
#include "platform/offline_qml.h"
#include "reports/crash_reports.h"
#include "startup/mobile_storage.h"
#include "navigation/navigation_service.h"
#include "state/providers.h"
#include "startup/remote_config.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMetaObject>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickView>

namespace kestrow {

namespace {

const QUrl kMyApp(QStringLiteral("qrc:/qt/qml/Kestrow/shell/MyApp.qml"));
const QUrl kDisabledBuild(QStringLiteral("qrc:/qt/qml/Kestrow/shell/DisabledBuild.qml"));
const QUrl kStartupScreen(QStringLiteral("qrc:/qt/qml/Kestrow/shell/StartupScreen.qml"));

void initialiseBindings(QQuickView& view) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (QQuickStyle::name() != QLatin1String("Material"))
        QQuickStyle::setStyle(QStringLiteral("Material"));
    // Qt 6.4 does not search the module folder of compiled-in QML by default.
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Texts from strategy files, the AI and the cloud are shown; none of them may make a request.
    keepQmlOffline(*view.engine());
}

void showDisabledBuild(QQuickView& view) {
    view.setTitle(QString());
    view.setSource(kDisabledBuild);
}

// The window is the host's; here it gets its normal frame and is shown and focused once the
// event loop runs, which may be before or after the first frame.
void showAndFocusWhenReady(QQuickView& view) {
    view.setFlags((view.flags() & ~Qt::WindowType_Mask) | Qt::Window);
    QMetaObject::invokeMethod(
        &view,
        [&view] {
            view.show();
            view.requestActivate();
        },
        Qt::QueuedConnection);
}

// False when the root screen could not be made; its errors are printed by then.
bool showRoot(QQuickView& view) {
    registerStateObjects(Providers::app());
    view.setTitle(QStringLiteral("Kestrow"));
    view.setSource(kMyApp);
    return view.status() == QQuickView::Ready && view.rootObject();
}

} // namespace

void main(QQuickView& view, std::function<void(StartOutcome)> finished) {
    auto finish = [finished](StartOutcome outcome) {
        if (finished) finished(outcome);
    };
    initialiseBindings(view);
    // Drawn from the first frame, so that the window is never blank while start-up runs.
    view.setSource(kStartupScreen);
    CrashReports::install([&view, finish] {
        CrashReports::watchQmlEngine(*view.engine());
        try {
            prepareMobileStorage();
        } catch (const std::exception& error) {
            consoleLine(QString::fromStdString(error.what()));
            finish(StartOutcome::failed);
            QCoreApplication::exit(1);
            return;
        }
        // In the background: neither holds up the first screen, which waits only for the
        // remote switch and its own time limit.
        startCloudSync();
        send_ga_event(QStringLiteral("page_view"));
        checkRemoteConfig([&view, finish](const RemoteConfigOutcome& remote) {
            if (remote.disabled) {
                showDisabledBuild(view);
                finish(StartOutcome::disabledBuildShown);
                return;
            }
            showAndFocusWhenReady(view);
            if (!showRoot(view)) {
                finish(StartOutcome::failed);
                QCoreApplication::exit(1);
                return;
            }
            finish(StartOutcome::rootShown);
        });
    });
}

} // namespace kestrow
