#pragma once

// The stamp by which the results sheet tells an automatic run from others: the auto-run marks
// every run it starts, and the sheet takes the mark when loading begins.

#include "platform/scheduler.h"

#include <QDateTime>

#include <optional>

namespace kestrow {

class ResultsSheetMark {
public:
    static void markAutoRun() { stamp() = Scheduler::instance().now(); }
    // Whether a run was marked less than 3 s ago; the mark is used up either way.
    static bool _takeAutoRun() {
        const std::optional<QDateTime> marked = std::exchange(stamp(), std::nullopt);
        return marked && marked->msecsTo(Scheduler::instance().now()) < 3000;
    }

private:
    static std::optional<QDateTime>& stamp() {
        static std::optional<QDateTime> value;
        return value;
    }
};

} // namespace kestrow
