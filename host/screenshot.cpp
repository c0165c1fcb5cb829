/*
 * Takes one picture of the main window and ends the program with an exit code. The request is read
 * from environment variables, then applied in two steps: before start-up the pointer, the window
 * size and the strategy to open are set, and after start-up the tab or Settings page is chosen.
 * From then on each drawn frame checks whether the requested state is on screen, and the picture
 * is saved once it has settled. A timer bounds the wait, so a run that never gets there ends with
 * code 1.
 */
#include "screenshot.h"

#include "navigation/navigation_service.h"
#include "common/strategy_opening.h"
#include "platform/preferences.h"
#include "store/tree_provider.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace kestrow {

namespace {

// Frames drawn after the last change before the picture is taken: the first may still show the
// state before the tab switch.
constexpr int kSettleFrames = 2;
// Covers the whole wait after start-up: drawing, opening the strategy and the push of the Settings
// page.
constexpr int kGiveUpMs = 15000;

// An unset variable and a blank one both give an empty text, which the callers take as not
// requested.
QString environment(const char* name) { return qEnvironmentVariable(name).trimmed(); }

// QCoreApplication::exit has an effect only while the event loop runs, so this is for callbacks;
// code that runs before the loop throws instead.
void fail(const QString& message) {
    std::fprintf(stderr, "screenshot: %s\n", qPrintable(message));
    QCoreApplication::exit(1);
}

// Two to five digits on each side of a small x: "1400x870" gives 1400 by 870, while "9x9" and
// "1400X870" give nothing.
std::optional<QSize> parseSize(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

std::optional<MobileTab> parseTab(const QString& text) {
    if (text == QLatin1String("create")) return MobileTab::create;
    if (text == QLatin1String("studio")) return MobileTab::studio;
    if (text == QLatin1String("library")) return MobileTab::library;
    return std::nullopt;
}

// The Settings page is up once its push has ended and it has its preferences: until then it
// shows only a spinner without its title bar.
bool settingsShown(const QQuickView& view) {
    const QQuickItem* root = view.rootObject();
    const QObject* stack = root ? root->findChild<QObject*>(QStringLiteral("rootNavigator")) : nullptr;
    const QObject* page = root ? root->findChild<QObject*>(QStringLiteral("settingsPage")) : nullptr;
    const auto* header = page ? page->property("header").value<QQuickItem*>() : nullptr;
    return stack && !stack->property("busy").toBool() && header && header->isVisible();
}

// Makes the asynchronous store look synchronous by waiting in a local event loop, which is why the
// callbacks may capture locals by reference. Missing preferences leave `stored` false, so they end
// in the same exception as a failed write.
void storeLastStrategy(const QString& path) {
    QEventLoop wait;
    bool stored = false;
    Preferences::getInstance([&](Preferences* preferences) {
        if (!preferences) {
            wait.quit();
            return;
        }
        preferences->setString(QStringLiteral("last_strat"), path, [&](bool ok) {
            stored = ok;
            wait.quit();
        });
    });
    wait.exec();
    if (!stored) throw std::runtime_error("the last strategy could not be stored");
}

} // namespace

std::optional<ScreenshotRequest> screenshotRequestFromEnvironment() {
    const QString file = environment("KESTROW_SCREENSHOT");
    if (file.isEmpty()) return std::nullopt;
    ScreenshotRequest request;
    request.file = QFileInfo(file).absoluteFilePath();
    if (const QString size = environment("KESTROW_SCREENSHOT_SIZE"); !size.isEmpty()) {
        request.size = parseSize(size);
        if (!request.size)
            throw std::invalid_argument("KESTROW_SCREENSHOT_SIZE must look like 1400x870");
    }
    if (const QString tab = environment("KESTROW_SCREENSHOT_TAB"); !tab.isEmpty()) {
        request.settings = tab == QLatin1String("settings");
        // Settings is a page opened over a tab, so "settings" selects the create tab beneath it
        // and sets the flag. An unknown name leaves the tab empty and is refused below.
        request.tab = request.settings ? MobileTab::create : parseTab(tab);
        if (!request.tab)
            throw std::invalid_argument(
                "KESTROW_SCREENSHOT_TAB must be create, studio, library or settings");
    }
    request.strategy = environment("KESTROW_SCREENSHOT_STRATEGY");
    return request;
}

void prepareScreenshot(QQuickView& view, const ScreenshotRequest& request) {
    // The pointer in a corner of the screen, outside the window: no control is hovered.
    if (QScreen* screen = view.screen())
        QCursor::setPos(screen, screen->geometry().bottomRight());
    // Resizing keeps the top left corner, so the window is centred again on the screen's available
    // area.
    if (request.size) {
        view.resize(*request.size);
        if (QScreen* screen = view.screen()) {
            QRect frame(view.geometry());
            frame.moveCenter(screen->availableGeometry().center());
            view.setGeometry(frame);
        }
    }
    if (!request.strategy.isEmpty()) storeLastStrategy(request.strategy);
}

void takeScreenshot(QQuickView& view, const ScreenshotRequest& request, StartOutcome outcome) {
    if (outcome == StartOutcome::failed) return; // start-up has said why and ends the run
    if (outcome == StartOutcome::rootShown && request.tab)
        NavigationService::instance().providers().read<MobileNav>().go(*request.tab);
    if (outcome == StartOutcome::rootShown && request.settings) openMobileSettings();

    // Shared because the handler runs long after this function has returned. It needs the
    // connection to disconnect itself, and the connection exists only after the handler has been
    // made.
    auto frames = std::make_shared<int>(0);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&view, &QQuickWindow::frameSwapped, &view,
                                   [&view, request, frames, connection] {
        // A requested strategy is opened after the first frames: wait for it.
        const TreeProvider* tree = NavigationService::instance().providers().existing<TreeProvider>();
        const bool opened = request.strategy.isEmpty() || (tree && tree->path() == request.strategy);
        const bool pageUp = !request.settings || settingsShown(view);
        // The order matters: the counter goes up only when the strategy and the page are ready.
        // With two settle frames, the first ready frame counts 1 and asks for another, and the
        // second counts 2 and goes on to the picture. Without update() an idle window might draw
        // no further frame and the handler would not run again.
        if (!opened || !pageUp || ++*frames < kSettleFrames) {
            view.update();
            return;
        }
        // Disconnected before the grab, so that no later frame starts a second picture.
        QObject::disconnect(*connection);
        const QImage picture = view.grabWindow();
        if (picture.isNull() || !picture.save(request.file, "PNG")) {
            fail(QStringLiteral("could not write ") + request.file);
            return;
        }
        std::printf("screenshot: wrote %s (%dx%d)\n", qPrintable(request.file), picture.width(),
                    picture.height());
        QCoreApplication::exit(0);
    });
    view.update();
    QTimer::singleShot(kGiveUpMs, &view, [] { fail(QStringLiteral("the window was never drawn")); });
}

} // namespace kestrow
