#pragma once

// The boundary between QML and C++: every Q_INVOKABLE runs its body through guardQmlCall, so no
// exception ever crosses into the QML engine (which would end the process or leave a screen half
// updated). An exception is recorded as an error report and the call returns a neutral value.
//
//     Q_INVOKABLE void select(int index) { guardQmlCall([&] { go(tabAt(index)); }); }
//     Q_INVOKABLE QString name() { return guardQmlCall([&] { return readName(); }, QString()); }

#include "reports/crash_reports.h"

#include <exception>
#include <type_traits>
#include <utility>

namespace kestrow {

// Records the exception as a report of `kind`.
void recordQmlCallError(std::exception_ptr error, const QString& kind);

template <class F> void guardQmlCall(F&& body, const QString& kind = CrashReports::kUncaughtKind) {
    try {
        std::forward<F>(body)();
    } catch (...) {
        recordQmlCallError(std::current_exception(), kind);
    }
}

template <class F, class R>
R guardQmlCall(F&& body, R neutral, const QString& kind = CrashReports::kUncaughtKind) {
    static_assert(std::is_convertible_v<std::invoke_result_t<F>, R>);
    try {
        return std::forward<F>(body)();
    } catch (...) {
        recordQmlCallError(std::current_exception(), kind);
        return neutral;
    }
}

} // namespace kestrow
