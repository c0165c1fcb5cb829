#pragma once

// The hook for errors that nothing caught: an exception that leaves an event handler, a timer
// or a queued call is handed to the installed handler and counts as handled, so one failed step
// does not end the run.

#include <QGuiApplication>
#include <QString>

#include <exception>
#include <functional>

namespace kestrow {

using UncaughtErrorHandler = std::function<void(const QString& error, const QString& stack)>;

void setUncaughtErrorHandler(UncaughtErrorHandler handler);
// False when no handler is set (the caller lets the error go on).
bool reportUncaughtError(std::exception_ptr error);
// The text form of a caught exception.
QString errorText(std::exception_ptr error);

class GuardedApplication : public QGuiApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace kestrow
