/*
 * Pins down how a list turns pointer input into reordering and scrolling. The RowDrag tests feed
 * one object a press, some moves and an ending, and check that the press yields a single outcome,
 * after which the object is idle again. The other tests call free functions that keep no state:
 * each row of a table gives the numbers for one call and the result it must return. Positions,
 * offsets and heights are plain doubles, so no window or real list is needed.
 */
#include "studio/list_gestures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrow;

namespace {

// A press on row 3's handle at (100, 200), then the steps, then how it ended.
struct DragCase {
    // Shown through SCOPED_TRACE when a check fails, since the loop runs all cases inside one
    // test.
    std::string name;
    std::vector<std::pair<double, double>> moves;
    // Release ends over the list and ReleaseOff outside it; this is the flag that release() takes.
    // Cancel goes through cancel() instead.
    enum { Release, ReleaseOff, Cancel } last;
    RowDrag::End end;
};

TEST(RowDrag, EveryPressEndsOneWay) {
    const std::vector<DragCase> cases = {
        {"a release without movement is a click", {}, DragCase::Release, RowDrag::End::Click},
        {"a tremble under the threshold is still a click", {{101, 202}}, DragCase::Release,
         RowDrag::End::Click},
        {"a release over the list drops", {{100, 210}, {100, 400}}, DragCase::Release,
         RowDrag::End::Drop},
        {"a release outside the list cancels", {{100, 210}}, DragCase::ReleaseOff,
         RowDrag::End::Cancel},
        {"a cancel before the threshold cancels, not clicks", {}, DragCase::Cancel,
         RowDrag::End::Cancel},
        {"a cancel during the drag cancels", {{100, 300}}, DragCase::Cancel, RowDrag::End::Cancel},
        {"sideways movement starts a drag too", {{106, 200}}, DragCase::Release,
         RowDrag::End::Drop},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        RowDrag drag;
        // A new RowDrag for each case keeps one ending from leaking into the next. The row given
        // here must come back in the outcome, even for a click or a cancel.
        drag.press(3, 100, 200);
        EXPECT_TRUE(drag.pressed());
        for (const auto& [x, y] : c.moves) drag.move(x, y);
        const RowDrag::Outcome outcome = c.last == DragCase::Cancel ? drag.cancel()
                                         : drag.release(c.last == DragCase::Release);
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.row, 3);
        EXPECT_FALSE(drag.pressed());
        EXPECT_FALSE(drag.dragging());
        // Once ended, nothing more ends it again.
        EXPECT_EQ(drag.release(true).end, RowDrag::End::None);
        EXPECT_EQ(drag.cancel().end, RowDrag::End::None);
        // From (100, 200) this would be a 300-pixel drag, so false shows that moves without a
        // press are ignored.
        EXPECT_FALSE(drag.move(100, 500));
    }
}

// Three pixels are not yet a drag and four are, so the threshold is crossed somewhere above 3 and
// at 4 at the latest.
TEST(RowDrag, StaysADragOnceItCrossedTheThreshold) {
    RowDrag drag;
    drag.press(0, 0, 0);
    EXPECT_FALSE(drag.move(0, 3));
    EXPECT_TRUE(drag.move(0, 4));
    EXPECT_TRUE(drag.move(0, 0)); // back at the start: still a drag, so the release drops
    EXPECT_EQ(drag.release(true).end, RowDrag::End::Drop);
}

// The step grows linearly over a 60-pixel zone at either end, up to 15: y = 30 is half-way in, so
// 15 * 30 / 60 = 7.5, negative towards the top.
TEST(ListGestures, EdgeScrollStep) {
    struct Case { double y; double height; double step; };
    const std::vector<Case> cases = {
        {400, 800, 0},    // the middle
        {60, 800, 0},     // the top zone's edge
        {30, 800, -7.5},  // half-way into it
        {0, 800, -15},    // at the top
        {-200, 800, -15}, // above the list: no faster than at its edge
        {770, 800, 7.5},
        {800, 800, 15},
        {1400, 800, 15},
        {50, 100, 0},     // a list shorter than two zones: its middle stays still
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + " in " + std::to_string(c.height));
        EXPECT_DOUBLE_EQ(edgeScrollStep(c.y, c.height), c.step);
    }
}

// The result is an insertion position from 0 to count, not a row number. Row 10 spans 700 to 770,
// so its middle is 735: 710 gives 10 and 740 gives 11. Without a hit (-1), `first` decides between
// the start and the end.
TEST(ListGestures, DropIndex) {
    struct Case { std::string name; double y; int hit; double top; double height; double first; int count; int drop; };
    const std::vector<Case> cases = {
        {"upper half of a row: before it", 710, 10, 700, 70, 0, 45, 10},
        {"lower half of a row: after it", 740, 10, 700, 70, 0, 45, 11},
        {"lower half of the last row: at the end", 3130, 44, 3080, 70, 0, 45, 45},
        {"above the first row (the header)", -50, -1, 0, 0, 0, 45, 0},
        {"below every row (the footer)", 3200, -1, 0, 0, 0, 45, 45},
        {"no row built at the top: at the end", 10, -1, 0, 0, -1, 45, 45},
        {"an empty list", 10, -1, 0, 0, -1, 0, 0},
        {"a stale hit past the end is clamped", 9000, 60, 8950, 70, 0, 45, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dropIndex(c.y, c.hit, c.top, c.height, c.first, c.count), c.drop);
    }
}

// Offsets begin at the negative header height, so origin -300 is the top under a 300-pixel header.
// Only an offset at the old top follows the new origin; others stay, but never above the new top.
TEST(ListGestures, AnchoredOffset) {
    struct Case { std::string name; double offset; double oldOrigin; double newOrigin; double result; };
    const std::vector<Case> cases = {
        {"at the top a taller header keeps the title in view", -300, -300, -380, -380},
        {"at the top a shorter header too", -380, -380, -300, -300},
        {"settling fractions count as the top", -299.7, -300, -380, -380},
        {"scrolled: the rows on screen stay put", 900, -300, -380, 900},
        {"scrolled into the header: it stays put too", -200, -300, -380, -200},
        {"a header shrinking past the offset: the new top", -350, -380, -300, -300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(anchoredOffset(c.offset, c.oldOrigin, c.newOrigin), c.result);
    }
}

TEST(ListGestures, RowScrollTarget) {
    // The row lands under the 56-pixel title bar with 118 pixels to spare.
    EXPECT_DOUBLE_EQ(rowScrollTarget(7000, -3500, 56, -300, 14000), 7000 - 3500 - 56 - 118);
    EXPECT_DOUBLE_EQ(rowScrollTarget(100, 0, 56, -300, 14000), -74);
    // Kept within the list.
    EXPECT_DOUBLE_EQ(rowScrollTarget(100, -300, 56, -300, 14000), -300);
    // 14000 + 5000 - 56 - 118 is 18826, past the largest offset, so the result stops there. In the
    // last check the largest offset lies below the origin, and the origin wins.
    EXPECT_DOUBLE_EQ(rowScrollTarget(14000, 5000, 56, -300, 14000), 14000);
    // A list shorter than its view cannot scroll at all.
    EXPECT_DOUBLE_EQ(rowScrollTarget(500, 0, 56, -300, -500), -300);
}

} // namespace
