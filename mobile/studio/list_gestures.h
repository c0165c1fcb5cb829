#pragma once

// The arithmetic behind the block list's gestures and scrolling: how a press on a row's drag
// handle ends, where a dragged row lands, how fast the list scrolls near its edges, where the list
// stays when the page above the rows changes height, and where a tapped pin scrolls to. Qt-free;
// the drag area and the page call it.

namespace kestrow {

// One press on a row's drag handle, followed until it ends. It always ends: a release drops the
// row (or, without movement, is a click on the handle), and anything else cancels it.
class RowDrag {
public:
    // Movement (logical pixels) after which a press on a handle becomes a drag.
    static constexpr double kThreshold = 4;

    enum class End { None, Click, Drop, Cancel };
    struct Outcome {
        End end = End::None;
        int row = -1; // the row whose handle was pressed
    };

    void press(int row, double x, double y);
    // The pointer moved; true while the press is a drag (from the move that crosses the threshold).
    bool move(double x, double y);
    // The pointer was released; `onDropPlace` tells whether it is over a place a row can land.
    Outcome release(bool onDropPlace);
    // Escape, a lost pointer grab, a window that lost focus, the row list replaced.
    Outcome cancel();

    bool pressed() const { return row_ >= 0; }
    bool dragging() const { return dragging_; }
    int row() const { return row_; }

private:
    Outcome finish(End end);

    int row_ = -1;
    bool dragging_ = false;
    double startX_ = 0;
    double startY_ = 0;
};

// How far the list scrolls per 16 ms tick while the dragged row is held at `y` (from the list's
// top) in a list `height` tall: zero away from the edges, up to 15 pixels at them.
double edgeScrollStep(double y, double height);

// The row before which a row dragged to content position `y` lands. `hitIndex` is the row under
// the pointer (or -1, with `hitTop`/`hitHeight` unused); `firstTop` is where row 0 starts, or a
// negative value when it is not built.
int dropIndex(double y, int hitIndex, double hitTop, double hitHeight, double firstTop, int count);

// The list's offset after the part of the page above the rows changed its height: at the top the
// list stays at its (new) top, so the title stays in view; otherwise the rows on screen stay where
// they are. Offsets and origins as a list view counts them (the origin moves up as the header grows).
double anchoredOffset(double offset, double oldOrigin, double newOrigin);

// The scroll offset that puts a row `distance` below a built row whose top is at `builtTop` just
// under the title bar and the pin strip, kept between `minOffset` and `maxOffset`.
double rowScrollTarget(double builtTop, double distance, double pinnedExtent, double minOffset,
                       double maxOffset);
// The room a row scrolled to by a pin keeps above it, under the title bar.
inline constexpr double kPinScrollRoom = 118;

} // namespace kestrow
