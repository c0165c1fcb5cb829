#pragma once

// Desktop keyboard habits the controls do not have on their own: Return and Enter press the
// focused button (the controls answer only Space), Tab leaves a multi-line field, Tab follows
// a list's rows in the order shown, a control that keyboard focus moves to is scrolled into
// view in every list or page around it, and the usual forms of the standard keys.

#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace kestrow {

// The content position that shows [itemStart, itemEnd] (plus margin on either side) in a view
// of viewLength now at position, within [minPosition, maxPosition]. The view moves as little as
// needed: an item already shown keeps the position; one taller than the view shows its start.
double positionShowing(double itemStart, double itemEnd, double position, double viewLength,
                       double minPosition, double maxPosition, double margin);

// Scrolls every flickable that holds item so that the item is shown; a flickable may name how
// much of its top and bottom is covered (properties coveredTop, coveredBottom).
void scrollIntoView(QQuickItem* item, double margin = 8);

// The redo key sequences: the platform's standard ones and both usual forms, Ctrl+Shift+Z and
// Ctrl+Y, each once.
QStringList redoKeySequences();

// The key sequences for Shortcut.sequences that StandardKey alone does not give.
class KeySequences : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList redo READ redo CONSTANT)
public:
    using QObject::QObject;
    QStringList redo() const { return redoKeySequences(); }
};

// One per window: it watches the window it is placed in.
class KeyboardNavigator : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit KeyboardNavigator(QQuickItem* parent = nullptr);

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QQuickWindow* window);
    void focusMoved();

    QPointer<QQuickWindow> window_;
    // The button that a Return or Enter press is pressing, until the key is released.
    QPointer<QQuickItem> pressing_;
    int pressingKey_ = 0;
    bool lastInputWasKey_ = false;
};

} // namespace kestrow
