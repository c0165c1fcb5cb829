/*
 * Reads a picture request from environment variables, prepares the window and stored data before
 * start-up, then drives the running application to the asked state and saves what the window
 * shows. The steps run in a fixed order: the request is parsed, prepareScreenshot writes the
 * preference and cache files that start-up will read, and takeScreenshot runs on start-up's
 * outcome. From there, control moves through frameSwapped signals and single-shot timers on the
 * GUI event loop, so nothing blocks while the scene is drawn. The request is copied into each
 * callback, while the view is held by reference and must outlive them. The event loop's exit code
 * carries the result: 0 after a saved picture, 1 after a failure.
 */
#include "screenshot.h"

#include "json.h"
#include "market_data.h"
#include "navigation/navigation_service.h"
#include "ask_ai/ask_ai_page.h"
#include "common/strategy_flows.h"
#include "editors/ticker_search.h"
#include "platform/preferences.h"
#include "platform/scheduler.h"
#include "run/counter.h"
#include "state/providers.h"
#include "store/tree_provider.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTextStream>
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
// Upper limit on the whole wait, not on one frame; takeScreenshot multiplies it by four when a
// back-test must finish first.
constexpr int kGiveUpMs = 15000;
// After the result is in: the charts' draw-in and the cards' layout.
constexpr int kResultSettleMs = 1500;

// An unset variable and one holding only blanks both come back empty, which callers treat as "not
// asked for".
QString environment(const char* name) { return qEnvironmentVariable(name).trimmed(); }

// exit() only asks the event loop to end and then returns, so a caller with more code below must
// return by itself.
void fail(const QString& message) {
    std::fprintf(stderr, "screenshot: %s\n", qPrintable(message));
    QCoreApplication::exit(1);
}

// Both numbers need two to five digits around a small "x", and the anchors reject extra text:
// "1400x870" gives QSize(1400, 870), while "9x9" or "1400x870px" gives nothing.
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
bool pageShown(const QQuickView& view, const QString& name) {
    // Every link may still be missing while the page is being built; a null anywhere makes the
    // answer false, and the caller looks again at the next frame.
    const QQuickItem* root = view.rootObject();
    const QObject* stack = root ? root->findChild<QObject*>(QStringLiteral("rootNavigator")) : nullptr;
    const QObject* page = root ? root->findChild<QObject*>(name) : nullptr;
    const auto* header = page ? page->property("header").value<QQuickItem*>() : nullptr;
    return stack && !stack->property("busy").toBool() && header && header->isVisible();
}

void pressTabs(QQuickView& view, const ScreenshotRequest& request);

// Tab pressed as often as asked, then the picture a moment later, once the ring has moved.
// Keys go to the active window only: without a window manager nothing activates it.
void pressTabsAndTake(QQuickView& view, const ScreenshotRequest& request) {
    // Start-up's notices (no market-data key, for one) would cover the page.
    NavigationService::instance().dismissSnackBar();
    if (request.tabs > 0 && !view.isActive()) {
        view.requestActivate();
        // The window system activates the window asynchronously, hence the delay. If it is still
        // inactive after 200 ms, a warning is printed and the picture is taken all the same.
        QTimer::singleShot(200, &view, [&view, request] {
            ScreenshotRequest again = request;
            if (!view.isActive()) std::fprintf(stderr, "screenshot: the window is not active\n");
            pressTabs(view, again);
        });
        return;
    }
    pressTabs(view, request);
}

// Also the path for zero tabs: the loop is skipped and only the delayed picture remains. sendEvent
// handles each event before it returns, so the events can live on the stack and each Tab moves the
// focus before the next one is sent.
void pressTabs(QQuickView& view, const ScreenshotRequest& request) {
    for (int i = 0; i < request.tabs; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &release);
    }
    view.update();
    // The ring moves and the notice fades meanwhile.
    QTimer::singleShot(400, &view, [&view, request] {
        // grabWindow returns a null image when it fails. The format is given explicitly, so the
        // file is a PNG whatever its suffix.
        const QImage picture = view.grabWindow();
        if (picture.isNull() || !picture.save(request.file, "PNG")) {
            fail(QStringLiteral("could not write ") + request.file);
            return;
        }
        std::printf("screenshot: wrote %s (%dx%d)\n", qPrintable(request.file), picture.width(),
                    picture.height());
        QCoreApplication::exit(0);
    });
}

// Turns the two nested callbacks into one blocking call by running a local event loop until either
// of them quits it. The lambdas capture locals by reference, which holds because the function
// stays in exec() until they are done. Missing preferences and a failed write both leave `stored`
// false and end in the exception.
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

// Each <SYMBOL>.csv of the folder as the cache file of the run's period, from the earliest start
// to today, in the market-data service's bar form.
void seedPriceCache(const QString& folder) {
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString cache = support + QStringLiteral("/alpaca_data");
    QDir().mkpath(cache);
    // Both dates go into cachePath below, so they must match the period the run asks for, or its
    // lookup misses these files.
    const std::string from = "2015-01-01";
    const std::string to =
        Scheduler::instance().now().toLocalTime().date().toString(Qt::ISODate).toStdString();
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.csv")}, QDir::Files)) {
        QFile in(dir.filePath(name));
        if (!in.open(QIODevice::ReadOnly)) continue;
        QTextStream lines(&in);
        lines.readLine(); // the column names
        json::Array bars;
        while (!lines.atEnd()) {
            const QStringList cells = lines.readLine().split(QLatin1Char(','));
            // Needs the date and four prices; a shorter row, such as a blank last line, which
            // splits into one cell, is skipped.
            if (cells.size() < 5) continue;
            json::Object bar;
            bar.set("t", cells[0].toStdString() + "T05:00:00Z");
            bar.set("o", cells[1].toDouble());
            bar.set("h", cells[2].toDouble());
            bar.set("l", cells[3].toDouble());
            bar.set("c", cells[4].toDouble());
            // A fixed volume for every bar: the file's own volume column is not read.
            bar.set("v", 1000000);
            bars.push_back(bar);
        }
        // Drops only the last suffix, so a symbol with a dot survives: "BRK.B.csv" gives "BRK.B".
        const std::string symbol = QFileInfo(name).completeBaseName().toStdString();
        QFile out(QString::fromStdString(cachePath(symbol, from, to, cache.toStdString())));
        if (out.open(QIODevice::WriteOnly)) out.write(QByteArray::fromStdString(json::encode(bars)));
    }
}

// An error counts as shown too, so a failed run is pictured at once instead of waiting for the
// time limit. Before the counter exists the answer is false.
bool resultShown() {
    const Counter* counter = Providers::app().existing<Counter>();
    return counter && !counter->loading() && (counter->resultCount() > 0 || counter->lastError());
}

// The results sheet opened and the results column scrolled as asked.
void placeResults(QQuickView& view, const ScreenshotRequest& request) {
    QQuickItem* root = view.rootObject();
    if (!root) return;
    // Without a requested size the sheet keeps its own; the scroll position below is always set,
    // to 0 by default.
    if (request.sheet)
        for (QObject* sheet : root->findChildren<QObject*>(QStringLiteral("resultsBottomSheet")))
            sheet->setProperty("size", *request.sheet);
    for (QObject* column : root->findChildren<QObject*>(QStringLiteral("resultsFlick")))
        column->setProperty("contentY", request.scroll);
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
        request.askAi = tab == QLatin1String("askai");
        request.tickers = tab == QLatin1String("tickers");
        // The page names also choose the tab beneath them: "settings" lies over create, "askai"
        // and "tickers" over studio. Other text goes through parseTab, and an unknown word leaves
        // the tab empty, which is rejected next.
        request.tab = request.settings                   ? MobileTab::create
                      : request.askAi || request.tickers ? MobileTab::studio
                                       : parseTab(tab);
        if (!request.tab)
            throw std::invalid_argument(
                "KESTROW_SCREENSHOT_TAB must be create, studio, library, settings, askai or tickers");
    }
    request.strategy = environment("KESTROW_SCREENSHOT_STRATEGY");
    request.prices = environment("KESTROW_SCREENSHOT_PRICES");
    if (const QString sheet = environment("KESTROW_SCREENSHOT_SHEET"); !sheet.isEmpty()) {
        bool ok = false;
        request.sheet = sheet.toDouble(&ok);
        if (!ok) throw std::invalid_argument("KESTROW_SCREENSHOT_SHEET must be a fraction such as 0.94");
    }
    request.scroll = environment("KESTROW_SCREENSHOT_SCROLL").toDouble();
    if (const QString tabs = environment("KESTROW_SCREENSHOT_TABS"); !tabs.isEmpty()) {
        bool ok = false;
        request.tabs = tabs.toInt(&ok);
        if (!ok || request.tabs < 0)
            throw std::invalid_argument("KESTROW_SCREENSHOT_TABS must be a count such as 3");
    }
    return request;
}

void prepareScreenshot(QQuickView& view, const ScreenshotRequest& request) {
    // The pointer in a corner of the screen, outside the window: no control is hovered.
    if (QScreen* screen = view.screen())
        QCursor::setPos(screen, screen->geometry().bottomRight());
    if (request.size) {
        view.resize(*request.size);
        if (QScreen* screen = view.screen()) {
            // Centred after the resize, because the position depends on the new size.
            QRect frame(view.geometry());
            frame.moveCenter(screen->availableGeometry().center());
            view.setGeometry(frame);
        }
    }
    // Both must be on disk before start-up, which opens the stored strategy and runs it on the
    // cached bars.
    if (!request.strategy.isEmpty()) storeLastStrategy(request.strategy);
    if (!request.prices.isEmpty()) seedPriceCache(request.prices);
}

void takeScreenshot(QQuickView& view, const ScreenshotRequest& request, StartOutcome outcome) {
    if (outcome == StartOutcome::failed) return; // start-up has said why and ends the run
    // The tab is switched first, so that a requested page opens on top of it. For an outcome other
    // than rootShown these steps are skipped, but the picture is still taken.
    if (outcome == StartOutcome::rootShown && request.tab)
        Providers::app().read<MobileNav>().go(*request.tab);
    if (outcome == StartOutcome::rootShown && request.settings) openMobileSettings();
    if (outcome == StartOutcome::rootShown && request.askAi) openAskAi(false);
    if (outcome == StartOutcome::rootShown && request.tickers)
        NavigationService::instance().pick(kTickerSearchPage, {}, [](const QVariant&) {});

    // The frame count and the connection outlive this function, so the callback shares their
    // ownership. The connection needs its own object because the lambda is built before connect()
    // returns the value it later disconnects.
    auto frames = std::make_shared<int>(0);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&view, &QQuickWindow::frameSwapped, &view,
                                   [&view, request, frames, connection] {
        // A requested strategy is opened after the first frames: wait for it.
        const TreeProvider* tree = Providers::app().existing<TreeProvider>();
        const bool opened = request.strategy.isEmpty() || (tree && tree->path() == request.strategy);
        const bool pageUp = (!request.settings || pageShown(view, QStringLiteral("settingsPage"))) &&
                            (!request.askAi || pageShown(view, QStringLiteral("askAiPage"))) &&
                            (!request.tickers || pageShown(view, QStringLiteral("tickerSearchPage")));
        // The count grows only when the first two tests pass, since || stops early. With two
        // settle frames, the first ready frame makes it 1 and asks for another; the second makes
        // it 2 and goes on. Without update() an idle window would draw no further frame, and this
        // callback would not run again.
        if (!opened || !pageUp || ++*frames < kSettleFrames) {
            view.update();
            return;
        }
        if (!request.prices.isEmpty()) {
            // Frames are reported from the render thread, so a few may still be queued.
            if (*frames < 0) return;
            if (!resultShown()) {
                view.update();
                return;
            }
            QObject::disconnect(*connection);
            *frames = -1;
            placeResults(view, request);
            // The run's notices would cover the cards.
            NavigationService::instance().dismissSnackBar();
            QTimer::singleShot(kResultSettleMs, &view, [&view, request] {
                NavigationService::instance().dismissSnackBar();
                // Placed a second time because the layout may have changed while the charts and
                // cards settled. From the result to the picture this takes about 1500 + 100 + 400
                // = 2000 ms, plus 200 when the window must first be activated.
                placeResults(view, request);
                view.update();
                QTimer::singleShot(100, &view, [&view, request] { pressTabsAndTake(view, request); });
            });
            return;
        }
        // Disconnected first, or the frames drawn during the key presses would start a second
        // picture.
        QObject::disconnect(*connection);
        pressTabsAndTake(view, request);
    });
    view.update();
    // 15 seconds, or 60 with a price folder. It covers every wait above, including a strategy,
    // page or result that does not appear; a picture written earlier ends the event loop before it
    // fires.
    QTimer::singleShot(request.prices.isEmpty() ? kGiveUpMs : 4 * kGiveUpMs, &view,
                       [] { fail(QStringLiteral("the window was never drawn")); });
}

} // namespace kestrow
