#include "main_app_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace kestrow {

QSize mainWindowContentSize(std::optional<QRect> availableGeometry) {
    if (!availableGeometry) return {1400, 870};
    return {std::min(availableGeometry->width(), 1400),
            std::min(availableGeometry->height() - 30, 900)};
}

void setUpMainWindow(QWindow& window) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const std::optional<QRect> available =
        screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
    // Qt's minimum is a content size, enforced by the window manager.
    window.setMinimumSize(kMainWindowMinimumSize);
    QRect frame({0, 0}, mainWindowContentSize(available));
    if (available) frame.moveCenter(available->center());
    window.setGeometry(frame);
}

} // namespace kestrow
