/*
 * Follows a press on a drag handle to its end, and computes scroll and drop positions from plain
 * numbers. A press starts the sequence; while row_ is -1 the other calls change nothing and report
 * no outcome. The free functions keep no state, so the caller passes current measures each time.
 */
#include "list_gestures.h"

#include <algorithm>
#include <cmath>

namespace kestrow {

void RowDrag::press(int row, double x, double y) {
    row_ = row;
    dragging_ = false;
    startX_ = x;
    startY_ = y;
}

bool RowDrag::move(double x, double y) {
    if (row_ < 0) return false;
    // Once set, the drag stays one, so moving back to the start does not make it a click.
    if (!dragging_ && std::hypot(x - startX_, y - startY_) >= kThreshold) dragging_ = true;
    return dragging_;
}

RowDrag::Outcome RowDrag::release(bool onDropPlace) {
    if (row_ < 0) return {};
    if (!dragging_) return finish(End::Click);
    return finish(onDropPlace ? End::Drop : End::Cancel);
}

RowDrag::Outcome RowDrag::cancel() {
    if (row_ < 0) return {};
    return finish(End::Cancel);
}

RowDrag::Outcome RowDrag::finish(End end) {
    const Outcome outcome{end, row_};
    row_ = -1;
    dragging_ = false;
    return outcome;
}

double edgeScrollStep(double y, double height) {
    constexpr double zone = 60;
    constexpr double factor = 50 * 0.3;
    if (height <= 0) return 0;
    const double edge = std::min(zone, height / 2);
    // In a list 400 tall, y 30 gives -7.5 and y 0 gives -15; beyond the edge the speed stops
    // growing.
    if (y < edge) return -factor * (edge - std::max(y, edge - zone)) / zone;
    if (y > height - edge) return factor * (std::min(y, height - edge + zone) - (height - edge)) / zone;
    return 0;
}

int dropIndex(double y, int hitIndex, double hitTop, double hitHeight, double firstTop, int count) {
    if (count <= 0) return 0;
    if (hitIndex < 0) return firstTop >= 0 && y < firstTop ? 0 : count;
    const int index = std::clamp(hitIndex, 0, count - 1);
    return y > hitTop + hitHeight / 2 ? index + 1 : index;
}

double anchoredOffset(double offset, double oldOrigin, double newOrigin) {
    // Half a pixel counts as the top: offsets are fractional while the list settles.
    if (offset <= oldOrigin + 0.5) return newOrigin;
    return std::max(offset, newOrigin);
}

double rowScrollTarget(double builtTop, double distance, double pinnedExtent, double minOffset,
                       double maxOffset) {
    const double target = builtTop + distance - pinnedExtent - kPinScrollRoom;
    // std::clamp is undefined when its upper bound lies below the lower one, hence the max.
    return std::clamp(target, minOffset, std::max(minOffset, maxOffset));
}

} // namespace kestrow
