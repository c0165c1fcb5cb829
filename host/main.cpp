// The program the user starts: it makes the one main window, registers the platform plug-ins and
// hands over to the application code.

#include "startup/main.h"
#include "platform/channel_registry.h"
#include "generated_plugin_registrant.h"
#include "main_app_window.h"
#include "reports/uncaught_errors.h"
#include "screenshot.h"

#include <QQmlEngine>
#include <QQuickView>

#include <cstdio>

// Failures while the window is set up and the application code starts end in exit code 1. The
// event loop runs outside the try block, so the handler below does not cover it.
int main(int argc, char* argv[]) {
    kestrow::GuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kestrow"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrow"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/bundle/assets/icon.PNG")));

    // Declared after app and so destroyed before it: Qt needs the application object to outlive
    // its windows.
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    kestrow::setUpMainWindow(view);
    kestrow::RegisterGeneratedPlugins(kestrow::ChannelRegistry::instance());
    QObject::connect(view.engine(), &QQmlEngine::quit, &app, &QCoreApplication::quit);

    try {
        const std::optional<kestrow::ScreenshotRequest> shot =
            kestrow::screenshotRequestFromEnvironment();
        // Stays an empty function on a normal start.
        std::function<void(kestrow::StartOutcome)> finished;
        if (shot) {
            kestrow::prepareScreenshot(view, *shot);
            // The callback may outlive the try block, so shot is copied; view may be held by
            // reference because it lives until main returns.
            finished = [&view, shot](kestrow::StartOutcome outcome) {
                kestrow::takeScreenshot(view, *shot, outcome);
            };
        }
        view.show();
        kestrow::main(view, finished);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return app.exec();
}
