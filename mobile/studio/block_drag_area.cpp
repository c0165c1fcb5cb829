/*
 * Carries a drag-handle gesture from press to end on behalf of the list under it. A press is kept
 * only if handleRowAt finds a handle there; drag_ then judges the moves, and a release, Escape, a
 * lost grab, hiding or a new list all lead to finish, which sends the closing signal. The window's
 * event filter stays in place just while a press lasts, and pointerY_ is written before the
 * signals of the same mouse event, so their listeners read the new position.
 */
#include "block_drag_area.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>

namespace kestrow {
namespace {

// The topmost visible item under a point of `item` (its own coordinates), searched depth first.
QQuickItem* deepestAt(QQuickItem* item, QPointF point) {
    const QList<QQuickItem*> children = item->childItems();
    // At equal z, later siblings are painted over earlier ones, so the walk goes from the last
    // child back.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QQuickItem* child = *it;
        if (!child->isVisible() || child->opacity() <= 0) continue;
        const QPointF inChild = item->mapToItem(child, point);
        // A clipping child hides whatever sticks out of it. One that does not clip is searched
        // even when the point is outside it, as its descendants may reach further.
        if (child->clip() && !child->contains(inChild)) continue;
        if (QQuickItem* found = deepestAt(child, inChild)) return found;
        if (child->contains(inChild)) return child;
    }
    return nullptr;
}

} // namespace

BlockDragArea::BlockDragArea(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setKeepMouseGrab(true);
}

void BlockDragArea::setList(QQuickItem* list) {
    if (list_ == list) return;
    // Ended while list_ is still the old list, so the closing signals go out before the change.
    cancel();
    list_ = list;
    emit listChanged();
}

int BlockDragArea::handleRowAt(qreal x, qreal y) const {
    if (!list_ || !list_->isVisible()) return -1;
    const QPointF inList = mapToItem(list_, QPointF(x, y));
    if (!list_->contains(inList)) return -1;
    // The row under the point, as the list view finds it (its own overlays, such as the
    // highlight, are not rows), then the handle inside that row.
    const qreal contentX = list_->property("contentX").toReal();
    // indexAt wants content coordinates: with contentY at 300, a point 40 below the list's top
    // edge is looked up at 340.
    const qreal contentY = list_->property("contentY").toReal();
    int index = -1;
    QQuickItem* delegate = nullptr;
    if (!QMetaObject::invokeMethod(list_, "indexAt", Q_RETURN_ARG(int, index),
                                   Q_ARG(qreal, inList.x() + contentX),
                                   Q_ARG(qreal, inList.y() + contentY)) ||
        index < 0 ||
        !QMetaObject::invokeMethod(list_, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, delegate),
                                   Q_ARG(int, index)) ||
        !delegate)
        return -1;
    const QPointF inRow = list_->mapToItem(delegate, inList);
    // Climbs from the item that was hit, so a press on something drawn inside the handle counts
    // too; reaching the delegate means no handle was hit.
    for (QQuickItem* item = deepestAt(delegate, inRow); item && item != delegate; item = item->parentItem())
        if (item->objectName() == QLatin1String("dragHandle")) return index;
    return -1;
}

void BlockDragArea::mousePressEvent(QMouseEvent* event) {
    // A second press during a gesture is refused like one off the handles; ignoring it hands it to
    // the items below.
    const int row = drag_.pressed() ? -1 : handleRowAt(event->position().x(), event->position().y());
    if (row < 0) {
        event->ignore();
        return;
    }
    drag_.press(row, event->position().x(), event->position().y());
    pointerY_ = event->position().y();
    watchWindow(window());
    emit stateChanged();
    emit pointerMoved();
}

void BlockDragArea::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_.pressed()) return;
    const bool was = drag_.dragging();
    const bool now = drag_.move(event->position().x(), event->position().y());
    pointerY_ = event->position().y();
    // True only for the move that crosses the threshold, so dragStarted goes out once per drag.
    if (now && !was) {
        emit stateChanged();
        emit dragStarted(drag_.row());
    }
    if (now) emit pointerMoved();
}

void BlockDragArea::mouseReleaseEvent(QMouseEvent* event) {
    if (!drag_.pressed()) return;
    pointerY_ = event->position().y();
    const bool overList = list_ && list_->contains(mapToItem(list_, event->position()));
    finish(drag_.release(overList));
}

void BlockDragArea::mouseUngrabEvent() { cancel(); }

void BlockDragArea::cancel() { finish(drag_.cancel()); }

void BlockDragArea::finish(const RowDrag::Outcome& outcome) {
    if (outcome.end == RowDrag::End::None) return;
    watchWindow(nullptr);
    emit stateChanged();
    if (outcome.end == RowDrag::End::Click) emit handleClicked(outcome.row);
    else emit dragEnded(outcome.row, outcome.end == RowDrag::End::Drop);
}

// While a handle is pressed, Escape and the window losing focus end it.
void BlockDragArea::watchWindow(QQuickWindow* window) {
    if (window_ == window) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
}

bool BlockDragArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && drag_.pressed()) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancel();
            // Escape is swallowed here, so that it does not also act on the page behind.
            return true;
        }
        if (event->type() == QEvent::FocusOut || event->type() == QEvent::WindowDeactivate ||
            event->type() == QEvent::Hide)
            cancel();
    }
    return QQuickItem::eventFilter(watched, event);
}

void BlockDragArea::itemChange(ItemChange change, const ItemChangeData& value) {
    if ((change == ItemVisibleHasChanged && !value.boolValue) || change == ItemSceneChange) cancel();
    QQuickItem::itemChange(change, value);
}

} // namespace kestrow
