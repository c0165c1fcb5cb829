#include "reports/error_boundary.h"

#include "reports/uncaught_errors.h"

namespace kestrow {

void recordQmlCallError(std::exception_ptr error, const QString& kind) {
    // C++ exceptions carry no trace of where they were thrown.
    CrashReports::record(kind, errorText(error));
}

} // namespace kestrow
