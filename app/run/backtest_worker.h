#pragma once

// A back-test run off the event loop: handleBacktestRequest in a fresh one-shot thread that gets
// the request as JSON text and hands the result, or the error it raised, back to the event loop.
// The studio's run and the Create page's run both go through it.

#include "json.h"
#include "market_data.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrow {

// What came back from one run: the result map, or the exception the run raised.
struct BacktestOutcome {
    json::Object result;
    std::exception_ptr error;

    // The result; raises the run's error again, with its own type and message, when it failed.
    json::Object take() const {
        if (error) std::rethrow_exception(error);
        return result;
    }
};

using BacktestDone = std::function<void(const BacktestOutcome&)>;

struct BacktestBuffers;

// The working memory that a runner's runs hand on to the next one, so that a run after the first
// reuses the pages of the one before instead of faulting in fresh ones. Runs that overlap each
// take their own.
class BacktestBufferPool {
public:
    BacktestBufferPool();
    ~BacktestBufferPool();
    std::unique_ptr<BacktestBuffers> take();
    void giveBack(std::unique_ptr<BacktestBuffers> buffers);

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<BacktestBuffers>> spare_;
};

// Starts the run and returns at once. `done` runs on the event loop once the run ends, unless
// `context` has been destroyed by then. The request is encoded here, so edits made to it (or
// to the tree it came from) after this call never reach the run.
// With `pool`, the run works in memory taken from it and gives it back when it ends.
void runBacktestInWorker(const json::Object& request, QObject* context, BacktestDone done,
                         MarketDataOptions options = {},
                         std::shared_ptr<BacktestBufferPool> pool = {});

// The text of a run's failure, secrets masked: a BacktestException's message alone, any other
// error's kind before its message ("HttpError: could not load ...").
QString runErrorText(std::exception_ptr error);
bool isBacktestException(std::exception_ptr error);

// What a failed run means for the next one with the same tree and settings.
enum class RunFailure {
    none,
    lasting,   // the same input fails the same way: the strategy, the keys, the data as stored
    transient, // no connection, no answer in time, 429 or 5xx: it may pass by itself
};
// Failures to reach the market-data service, or its refusals, are expected conditions: they are
// shown, never recorded as error reports. Everything else is unexpected.
struct RunErrorKind {
    RunFailure failure = RunFailure::lasting;
    bool serviceFailure = false; // an HttpError
    bool strategyFailure = false; // a BacktestException
};
RunErrorKind runErrorKind(std::exception_ptr error);
// The message alone, without the error's kind, secrets masked.
QString runErrorMessage(std::exception_ptr error);

// How a caller starts a run; tests put a scripted one in its place.
using BacktestRunner =
    std::function<void(const json::Object& request, QObject* context, BacktestDone done)>;
// Runs in the worker, each runner with a pool of its own.
BacktestRunner workerRunner();

} // namespace kestrow
