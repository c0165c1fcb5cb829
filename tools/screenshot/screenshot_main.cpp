// The screenshot tool (scripts/screenshot): the application as the installed program runs it,
// which writes a picture of its first screen and quits. Not installed.

#include "host_main.h"
#include "screenshot.h"

#include <QQuickView>

#include <stdexcept>

int main(int argc, char* argv[]) {
    return kestrow::runHost(argc, argv, [](QQuickView& view) {
        const std::optional<kestrow::ScreenshotRequest> shot =
            kestrow::screenshotRequestFromEnvironment();
        if (!shot) throw std::invalid_argument("KESTROW_SCREENSHOT must name the picture to write");
        kestrow::prepareScreenshot(view, *shot);
        return [&view, request = *shot](kestrow::StartOutcome outcome) {
            kestrow::takeScreenshot(view, request, outcome);
        };
    });
}
