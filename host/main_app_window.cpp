#include "main_app_window.h"

#include <QEvent>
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

QRect centredFrame(const QRect& available, QSize content, const QMargins& margins) {
    QRect frame({0, 0}, content.grownBy(margins));
    frame.moveCenter(available.center());
    return frame;
}

QSize minimumContentSize(const QMargins& margins) {
    return kMainWindowMinimumSize.shrunkBy(margins).expandedTo({1, 1});
}

namespace {

// A window's frame is known only once the window manager has put one around it, after the
// window is shown. The first time it is known the frame is centred and the minimum adjusted;
// after that the window is the user's to move. Without a window manager there is no frame and
// the content stays centred.
class FrameFitter : public QObject {
public:
    FrameFitter(QWindow& window, std::optional<QRect> available)
        : QObject(&window), window_(window), available_(available) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Expose && type != QEvent::Move && type != QEvent::Resize)
            return false;
        const QMargins margins = window_.frameMargins();
        if (margins.isNull()) return false;
        window_.removeEventFilter(this);
        window_.setMinimumSize(minimumContentSize(margins));
        if (available_)
            window_.setFramePosition(centredFrame(*available_, window_.size(), margins).topLeft());
        deleteLater();
        return false;
    }

private:
    QWindow& window_;
    std::optional<QRect> available_;
};

} // namespace

void setUpMainWindow(QWindow& window) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const std::optional<QRect> available =
        screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
    window.setMinimumSize(kMainWindowMinimumSize);
    QRect content({0, 0}, mainWindowContentSize(available));
    if (available) content.moveCenter(available->center());
    window.setGeometry(content);
    new FrameFitter(window, available);
}

} // namespace kestrow
