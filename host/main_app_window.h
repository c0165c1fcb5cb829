#pragma once

#include <QRect>
#include <QSize>

#include <optional>

class QWindow;

namespace kestrow {

// The content size for a screen's available area: its width and its height less 30, capped at
// 1400 × 900; 1400 × 870 when no screen is known.
QSize mainWindowContentSize(std::optional<QRect> availableGeometry);

inline constexpr QSize kMainWindowMinimumSize{400, 600};

// Sizes the main window for its screen (or the primary one), sets its minimum size and centres
// it on that screen's available area.
void setUpMainWindow(QWindow& window);

} // namespace kestrow
