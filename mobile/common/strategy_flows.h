#pragma once

// The user flows that several screens start, each written once with the texts they share:
// opening a stored strategy in the studio (unsaved edits of the open strategy are protected by a
// question, the Studio tab is shown, whatever lies over the shell closes, and the strategy is
// loaded and back-tested without the auto-run's wait), making a new strategy and deleting one.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace kestrow {

// The note on a strategy that may not run: "This may not backtest: " + the problems joined by
// "; " + "."; empty for no problems.
QString mayNotBacktestNote(const QStringList& problems);

// Runs `discarded` at once when the open strategy has no unsaved edits to lose, else when the
// user answers "Discard" to "Discard unsaved changes?" (the flag is lowered first). A strategy
// deleted while it stays open has nothing left to lose: it is not asked about.
void askToDiscardUnsavedChanges(std::function<void()> discarded);

// "New strategy": asks for a name, then about unsaved changes (once the name's dialog has gone),
// then makes and opens the empty strategy with fresh history and no results, on the Studio tab.
// Nothing happens for a blank name or once `screen` is gone.
void newStrategy(QObject* screen);

// Deletes the stored strategy (after the caller's own question) and tells the listeners. The
// open strategy stays open under its path, shown as unsaved so that saving writes it back.
void deleteStrategy(const QString& path);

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
