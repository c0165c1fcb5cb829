/*
 * Passes exceptions that escape Qt event delivery to one process-wide handler, as text.
 * GuardedApplication::notify catches them, and with no handler set it lets them go on.
 */
#include "reports/uncaught_errors.h"

#include "errors.h"

namespace kestrow {

namespace {

// A function-local static is built on first use, so a handler can be set even during static
// initialisation.
UncaughtErrorHandler& handler() {
    static UncaughtErrorHandler installed;
    return installed;
}

} // namespace

void setUncaughtErrorHandler(UncaughtErrorHandler fn) {
    handler() = std::move(fn);
}

QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

bool reportUncaughtError(std::exception_ptr error) {
    if (!handler()) return false;
    // C++ exceptions carry no trace of where they were thrown.
    handler()(errorText(error), QString());
    return true;
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        // The bare throw continues the exception still being handled, with its original type.
        if (!reportUncaughtError(std::current_exception())) throw;
        return false;
    }
}

} // namespace kestrow
