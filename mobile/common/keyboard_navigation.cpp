#include "keyboard_navigation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QQuickWindow>

#include <algorithm>

namespace kestrow {

namespace {

bool isA(const QObject* object, const char* className) {
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass())
        if (qstrcmp(meta->className(), className) == 0) return true;
    return false;
}

bool isReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Moves one axis of a flickable so that rect (in its content item) is shown.
void showAlong(QQuickItem* flickable, const QRectF& rect, bool vertical, double margin) {
    const char* positionName = vertical ? "contentY" : "contentX";
    const double length = vertical ? flickable->height() : flickable->width();
    const double origin = flickable->property(vertical ? "originY" : "originX").toDouble();
    const double content =
        flickable->property(vertical ? "contentHeight" : "contentWidth").toDouble();
    const double before = flickable->property(vertical ? "topMargin" : "leftMargin").toDouble();
    const double after = flickable->property(vertical ? "bottomMargin" : "rightMargin").toDouble();
    const double minPosition = origin - before;
    const double maxPosition = std::max(minPosition, origin + content + after - length);
    if (maxPosition <= minPosition) return;
    // What lies over the list's ends (a title bar, a sheet) hides what is under it.
    const double coveredStart = vertical ? flickable->property("coveredTop").toDouble() : 0;
    const double coveredEnd = vertical ? flickable->property("coveredBottom").toDouble() : 0;
    const double position = flickable->property(positionName).toDouble();
    const double wanted =
        positionShowing(vertical ? rect.top() : rect.left(), vertical ? rect.bottom() : rect.right(),
                        position + coveredStart, length - coveredStart - coveredEnd,
                        minPosition + coveredStart, maxPosition + coveredStart, margin) -
        coveredStart;
    if (wanted != position) flickable->setProperty(positionName, wanted);
}

// A list makes its rows as they scroll in, so its children are in the order they were made,
// not the order shown; Tab follows the children. Put them back in the order shown: by y, then
// x (by x first in a sideways list). Painting is unaffected, since rows do not overlap.
void putRowsInReadingOrder(QQuickItem* under) {
    if (!under->isVisible()) return;
    if (isA(under, "QQuickItemView")) {
        if (auto* content = under->property("contentItem").value<QQuickItem*>()) {
            const bool sideways = under->property("orientation").toInt() == Qt::Horizontal;
            QList<QQuickItem*> rows = content->childItems();
            std::stable_sort(rows.begin(), rows.end(), [sideways](QQuickItem* a, QQuickItem* b) {
                return sideways ? std::pair(a->x(), a->y()) < std::pair(b->x(), b->y())
                                : std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
            });
            if (rows != content->childItems())
                for (qsizetype i = 1; i < rows.size(); ++i) rows[i]->stackAfter(rows[i - 1]);
        }
    }
    for (QQuickItem* child : under->childItems()) putRowsInReadingOrder(child);
}

} // namespace

double positionShowing(double itemStart, double itemEnd, double position, double viewLength,
                       double minPosition, double maxPosition, double margin) {
    double wanted = position;
    if (itemEnd - itemStart + 2 * margin > viewLength || itemStart - margin < position)
        wanted = itemStart - margin;
    else if (itemEnd + margin > position + viewLength)
        wanted = itemEnd + margin - viewLength;
    return std::clamp(wanted, minPosition, std::max(minPosition, maxPosition));
}

void scrollIntoView(QQuickItem* item, double margin) {
    if (!item) return;
    for (QQuickItem* holder = item->parentItem(); holder; holder = holder->parentItem()) {
        if (!isA(holder, "QQuickFlickable")) continue;
        auto* content = holder->property("contentItem").value<QQuickItem*>();
        if (!content) continue;
        const QRectF rect = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        showAlong(holder, rect, true, margin);
        showAlong(holder, rect, false, margin);
        // A list makes the rows scrolled in at its next polish: now, so that the next Tab finds
        // them.
        holder->ensurePolished();
    }
}

QStringList redoKeySequences() {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Redo);
    keys << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) << QKeySequence(Qt::CTRL | Qt::Key_Y);
    QStringList texts;
    for (const QKeySequence& key : keys) {
        const QString text = key.toString(QKeySequence::PortableText);
        if (!text.isEmpty() && !texts.contains(text)) texts << text;
    }
    return texts;
}

KeyboardNavigator::KeyboardNavigator(QQuickItem* parent) : QQuickItem(parent) {}

void KeyboardNavigator::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemSceneChange) watch(data.window);
    QQuickItem::itemChange(change, data);
}

void KeyboardNavigator::watch(QQuickWindow* window) {
    if (window_ == window) return;
    if (window_) {
        window_->removeEventFilter(this);
        disconnect(window_, nullptr, this, nullptr);
    }
    window_ = window;
    if (!window_) return;
    window_->installEventFilter(this);
    connect(window_, &QQuickWindow::activeFocusItemChanged, this, &KeyboardNavigator::focusMoved);
}

void KeyboardNavigator::focusMoved() {
    // Only focus the keyboard moved: a click already shows what it clicked.
    if (lastInputWasKey_ && window_) scrollIntoView(window_->activeFocusItem());
}

bool KeyboardNavigator::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::Wheel:
        lastInputWasKey_ = false;
        break;
    case QEvent::KeyPress: {
        lastInputWasKey_ = true;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && window_) {
            putRowsInReadingOrder(window_->contentItem());
            // Tab leaves a multi-line field, as it leaves any other, instead of typing a tab.
            QQuickItem* focused = window_->activeFocusItem();
            if (focused && isA(focused, "QQuickTextEdit") &&
                !(key->modifiers() & Qt::ControlModifier)) {
                const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                QQuickItem* next = focused->nextItemInFocusChain(forward);
                if (next && next != focused)
                    next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        if (!isReturn(key->key())) break;
        if (pressing_ && key->isAutoRepeat()) return true; // the key held down
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        QQuickItem* focused = window_ ? window_->activeFocusItem() : nullptr;
        if (modifiers != Qt::NoModifier || !focused || !focused->isEnabled() ||
            !isA(focused, "QQuickAbstractButton"))
            break;
        // The controls press on Space and click on its release: Return does the same.
        pressing_ = focused;
        pressingKey_ = key->key();
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(focused, &space);
        return true;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != pressingKey_ || !isReturn(key->key())) break;
        if (key->isAutoRepeat()) return true;
        QPointer<QQuickItem> button = pressing_;
        pressing_.clear();
        pressingKey_ = 0;
        if (!button) return true;
        QKeyEvent space(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(button, &space);
        return true;
    }
    default:
        break;
    }
    return QQuickItem::eventFilter(watched, event);
}

} // namespace kestrow
