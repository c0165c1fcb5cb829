#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

class QWindow;

namespace kestrow {

// The content size for a screen's available area: its width and its height less 30, capped at
// 1400 × 900; 1400 × 870 when no screen is known.
QSize mainWindowContentSize(std::optional<QRect> availableGeometry);

// The smallest frame, title bar included.
inline constexpr QSize kMainWindowMinimumSize{400, 600};

// The frame around `content` with these margins, centred on the available area.
QRect centredFrame(const QRect& available, QSize content, const QMargins& margins);

// Qt's minimum size is a content size: the one that gives the minimum frame.
QSize minimumContentSize(const QMargins& margins);

// Sizes the main window's content for its screen (or the primary one), sets its minimum size and
// centres it on that screen's available area. Once the window manager has framed the window,
// the frame, title bar included, is centred instead and the minimum becomes a frame size.
void setUpMainWindow(QWindow& window);

} // namespace kestrow
