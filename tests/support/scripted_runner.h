/*
 * Holds back-test runs open: the function from runner() only stores each call, and succeed() or
 * fail() later completes one through answer(). That function captures this object, which must
 * outlive its use.
 */
#pragma once

// Back-test runs that wait until the test answers them, in whatever order it likes.

#include "platform/scheduler.h"
#include "run/backtest_worker.h"

#include <QDateTime>

#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

namespace kestrow::testing {

struct ScriptedRunner {
    struct Call {
        json::Object request;
        BacktestDone done;
        QDateTime at;
    };
    std::vector<Call> calls;

    BacktestRunner runner() {
        return [this](const json::Object& request, QObject*, BacktestDone done) {
            calls.push_back({request, std::move(done), Scheduler::instance().now()});
        };
    }
    void succeed(const json::Object& result, std::size_t call = SIZE_MAX) {
        answer({result, nullptr}, call);
    }
    template <class E> void fail(const E& error, std::size_t call = SIZE_MAX) {
        answer({json::Object(), std::make_exception_ptr(error)}, call);
    }
    void answer(const BacktestOutcome& outcome, std::size_t call) {
        Call& c = calls.at(call == SIZE_MAX ? calls.size() - 1 : call);
        // Taken out before it runs, because the callback may start another run, and growing calls
        // would leave c dangling.
        BacktestDone done = std::exchange(c.done, {});
        done(outcome);
    }
};

} // namespace kestrow::testing
