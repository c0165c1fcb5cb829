#pragma once

// The screenshot tool's request, for looking at the screens while developing them
// (scripts/screenshot). KESTROW_SCREENSHOT names the PNG to write;
//   KESTROW_SCREENSHOT_SIZE      the window's content size, "1400x870" (else the usual size),
//   KESTROW_SCREENSHOT_TAB       "create", "studio" or "library": the tab shown; "settings":
//                                the Settings page over the shell; "askai": the Ask-AI page
//                                over the studio; "tickers": the ticker search over the studio,
//   KESTROW_SCREENSHOT_STRATEGY  a strategy path such as "strat_files/holy_grail.json", stored as
//                                the last strategy so that start-up opens it.
//   KESTROW_SCREENSHOT_PRICES    a folder of daily-bar files (<SYMBOL>.csv: date, open, high,
//                                low, close, ...): they become the market-data cache of the run's
//                                period, and the picture waits for the back-test's result;
//   KESTROW_SCREENSHOT_SHEET     the results sheet's size, a fraction of the height ("0.94");
//   KESTROW_SCREENSHOT_SCROLL    how far the results column is scrolled, in pixels;
//   KESTROW_SCREENSHOT_TABS      how many times Tab is pressed before the picture, so that it
//                                shows the focus ring.
// The program writes the picture once the first screen is drawn and quits.

#include "startup/main.h"
#include "state/mobile_nav.h"

#include <QSize>
#include <QString>

#include <optional>
#include <stdexcept>

class QQuickView;

namespace kestrow {

struct ScreenshotRequest {
    QString file; // absolute: start-up changes the current folder
    std::optional<QSize> size;
    std::optional<MobileTab> tab;
    bool settings = false;
    bool askAi = false;
    bool tickers = false;
    int tabs = 0;
    QString strategy;
    QString prices;
    std::optional<double> sheet;
    double scroll = 0;
};

// Nothing when the mode is off; a bad value is a std::invalid_argument naming it.
std::optional<ScreenshotRequest> screenshotRequestFromEnvironment();

// Before start-up: the window's size and the stored last strategy.
void prepareScreenshot(QQuickView& view, const ScreenshotRequest& request);

// Start-up's `finished`: shows the tab, waits until the window is drawn, writes the picture and
// ends the event loop (1 when there is nothing to take or it cannot be written).
void takeScreenshot(QQuickView& view, const ScreenshotRequest& request, StartOutcome outcome);

} // namespace kestrow
