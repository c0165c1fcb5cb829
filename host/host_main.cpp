/*
 * Builds the application object, the one window and the plug-ins, then lets the optional hook and
 * the application code run before the event loop takes over. The window is already shown when the
 * application code starts.
 */
#include "host_main.h"

#include "plugin_registration.h"
#include "main_app_window.h"
#include "platform/channel_registry.h"
#include "reports/uncaught_errors.h"

#include <QIcon>
#include <QQmlEngine>
#include <QQuickView>

#include <cstdio>

namespace kestrow {

int runHost(int argc, char* argv[], const BeforeStart& beforeStart) {
    GuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kestrow"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrow"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/bundle/assets/icon.PNG")));

    // Declared after the application object, so it is destroyed first, as Qt requires of windows.
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    setUpMainWindow(view);
    RegisterGeneratedPlugins(ChannelRegistry::instance());
    QObject::connect(view.engine(), &QQmlEngine::quit, &app, &QCoreApplication::quit);

    try {
        std::function<void(StartOutcome)> finished;
        // Without a hook `finished` stays an empty function and is handed on as such.
        if (beforeStart) finished = beforeStart(view);
        view.show();
        main(view, finished);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return app.exec();
}

} // namespace kestrow
