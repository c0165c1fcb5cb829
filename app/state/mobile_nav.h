#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kestrow {

// The shell's tabs; the position is the shell's page index.
enum class MobileTab { create, studio, library };

// Which tab the three-tab shell shows. The shell always starts on Create.
class MobileNav : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int index READ index NOTIFY tabChanged)
public:
    // No default: QML must take the registered object from create() instead of making one.
    explicit MobileNav(QObject* parent) : QObject(parent) {}
    static MobileNav* create(QQmlEngine* qml, QJSEngine* js);

    MobileTab tab() const { return tab_; }
    int index() const { return static_cast<int>(tab_); }

    // Stores the tab and notifies only when it differs from the current one.
    void go(MobileTab tab);
    // The shell's destinations by position; a position outside the three is ignored.
    Q_INVOKABLE void select(int index);

signals:
    void tabChanged();

private:
    MobileTab tab_ = MobileTab::create;
};

} // namespace kestrow
