#pragma once

// The one way a page opens a stored strategy in the studio: unsaved edits of the open strategy
// are protected by a question, the Studio tab is shown, whatever lies over the shell closes, and
// the strategy is loaded and back-tested without the auto-run's wait.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kestrow {

// `screen` is the calling screen: once it is gone the load still happens, but the unsaved mark
// is left alone.
void mobileOpenStrategy(QObject* screen, const QString& path);
// The loading step behind it, after the question has been settled.
void openInStudio(QObject* screen, const QString& path);

inline constexpr int kOpenDelayMs = 5;

// Pushes the Settings page over the shell.
void openMobileSettings();

// The pages' ways to other pages, for QML.
class PageRoutes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void openStrategy(QObject* screen, const QString& path);
    Q_INVOKABLE void openSettings();
};

} // namespace kestrow
