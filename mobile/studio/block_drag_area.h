#pragma once

// The block list's drag reordering as one item laid over the list: a press on a row's drag
// handle is taken here, not by the row, so the drag goes on (and ends) whatever happens to the
// row's delegate while the list scrolls under it. Presses anywhere else, the wheel and hovering
// pass through to the list and its rows.

#include "list_gestures.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class BlockDragArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The list view whose rows carry the handles (items named "dragHandle").
    Q_PROPERTY(QQuickItem* list READ list WRITE setList NOTIFY listChanged)
    // A handle is pressed (a click or a drag may follow).
    Q_PROPERTY(bool pressed READ pressed NOTIFY stateChanged)
    // The pressed row is being dragged; `row` is its index.
    Q_PROPERTY(bool dragging READ dragging NOTIFY stateChanged)
    Q_PROPERTY(int row READ row NOTIFY stateChanged)
    // The pointer's last position, in this item's coordinates.
    Q_PROPERTY(qreal pointerY READ pointerY NOTIFY pointerMoved)
public:
    explicit BlockDragArea(QQuickItem* parent = nullptr);

    QQuickItem* list() const { return list_; }
    void setList(QQuickItem* list);
    bool pressed() const { return drag_.pressed(); }
    bool dragging() const { return drag_.dragging(); }
    int row() const { return drag_.row(); }
    qreal pointerY() const { return pointerY_; }

    // Ends a press or drag without dropping (the page replaced the rows, for example).
    Q_INVOKABLE void cancel();
    // The row whose drag handle lies under a point of this item, or -1.
    Q_INVOKABLE int handleRowAt(qreal x, qreal y) const;

signals:
    void listChanged();
    void stateChanged();
    void pointerMoved();
    // A press on a handle released without moving.
    void handleClicked(int row);
    // The drag went past the threshold.
    void dragStarted(int row);
    // The drag ended over the list (drop true) or any other way (drop false).
    void dragEnded(int row, bool drop);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void finish(const RowDrag::Outcome& outcome);
    void watchWindow(QQuickWindow* window);

    QPointer<QQuickItem> list_;
    QPointer<QQuickWindow> window_;
    RowDrag drag_;
    qreal pointerY_ = 0;
};

// The list arithmetic of list_gestures.h, for the page's QML.
class ListGestures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE double edgeScrollStep(double y, double height) const {
        return kestrow::edgeScrollStep(y, height);
    }
    Q_INVOKABLE int dropIndex(double y, int hitIndex, double hitTop, double hitHeight,
                              double firstTop, int count) const {
        return kestrow::dropIndex(y, hitIndex, hitTop, hitHeight, firstTop, count);
    }
    Q_INVOKABLE double anchoredOffset(double offset, double oldOrigin, double newOrigin) const {
        return kestrow::anchoredOffset(offset, oldOrigin, newOrigin);
    }
    Q_INVOKABLE double rowScrollTarget(double builtTop, double distance, double pinnedExtent,
                                       double minOffset, double maxOffset) const {
        return kestrow::rowScrollTarget(builtTop, distance, pinnedExtent, minOffset, maxOffset);
    }
};

} // namespace kestrow
