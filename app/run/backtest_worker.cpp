/*
 * Each run gets its own detached thread: the request crosses over as encoded text, and the result
 * or the caught exception is queued back to the application object. A runner from workerRunner
 * keeps one buffer pool that its runs share, so the pool is locked while the rest of a run works
 * on data of its own. The helpers that classify or describe a failure work by throwing the stored
 * exception again and seeing which handler catches it, so they need a non-null exception_ptr.
 */
#include "backtest_worker.h"

#include "backtest.h"
#include "reports/crash_reports.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <string>
#include <thread>

namespace kestrow {

namespace {

QString qs(const char* text) { return QString::fromUtf8(text); }

template <class E> const E* as(const std::exception& e) { return dynamic_cast<const E*>(&e); }

// The names are spelled out because typeid names differ between compilers. An error of none of
// these types is shown as plain "Error".
QString kindOf(const std::exception& e) {
    if (as<FormatError>(e)) return QStringLiteral("FormatError");
    if (as<TypeError>(e)) return QStringLiteral("TypeError");
    if (as<ArgumentError>(e)) return QStringLiteral("ArgumentError");
    if (as<StateError>(e)) return QStringLiteral("StateError");
    if (as<UnsupportedError>(e)) return QStringLiteral("UnsupportedError");
    if (as<HttpError>(e)) return QStringLiteral("HttpError");
    if (as<AiError>(e)) return QStringLiteral("AiError");
    return QStringLiteral("Error");
}

// Runs of one runner mostly follow each other: one spare set is enough, more would only hold
// memory.
constexpr std::size_t kSpareBuffers = 1;

} // namespace

BacktestBufferPool::BacktestBufferPool() = default;
BacktestBufferPool::~BacktestBufferPool() = default;

// Never returns null. The inner block releases the lock before a new set is allocated, so
// overlapping runs don't wait for each other's allocation.
std::unique_ptr<BacktestBuffers> BacktestBufferPool::take() {
    {
        const std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            auto buffers = std::move(spare_.back());
            spare_.pop_back();
            return buffers;
        }
    }
    return std::make_unique<BacktestBuffers>();
}

// Null is ignored. A set that finds the spare place taken is freed with the parameter: when two
// overlapping runs end, the first set is kept and the second goes.
void BacktestBufferPool::giveBack(std::unique_ptr<BacktestBuffers> buffers) {
    const std::lock_guard lock(mutex_);
    if (buffers && spare_.size() < kSpareBuffers) spare_.push_back(std::move(buffers));
}

QString runErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const BacktestException& e) {
        return redactSecrets(qs(e.what()));
    } catch (const std::exception& e) {
        return redactSecrets(kindOf(e) + QStringLiteral(": ") + qs(e.what()));
    } catch (...) {
        return QStringLiteral("Error: an unknown failure");
    }
}

bool isBacktestException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const BacktestException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Connection trouble is the one case that can come out as transient. The last handler returns the
// struct's defaults: lasting, and neither a service nor a strategy failure.
RunErrorKind runErrorKind(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const BacktestException&) {
        return {RunFailure::lasting, false, true};
    } catch (const HttpError& e) {
        return {e.transient() ? RunFailure::transient : RunFailure::lasting, true, false};
    } catch (...) {
        return {};
    }
}

QString runErrorMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return redactSecrets(qs(e.what()));
    } catch (...) {
        return QStringLiteral("an unknown failure");
    }
}

void runBacktestInWorker(const json::Object& request, QObject* context, BacktestDone done,
                         MarketDataOptions options, std::shared_ptr<BacktestBufferPool> pool) {
    std::string text = json::encode(request);
    // The answer is posted to the application object, which outlives every context; the guard is
    // read there, on the event loop, so a context destroyed meanwhile simply gets nothing.
    QPointer<QObject> guard(context);
    std::thread([text = std::move(text), guard = std::move(guard), done = std::move(done),
                 options = std::move(options), pool = std::move(pool)]() mutable {
        BacktestOutcome outcome;
        // Without a pool the run is handed a null buffer pointer.
        std::unique_ptr<BacktestBuffers> buffers = pool ? pool->take() : nullptr;
        try {
            outcome.result = handleBacktestRequest(json::parse(text), options, buffers.get());
        } catch (...) {
            // An exception that left the thread function would end the process, so it travels in
            // the outcome and take() raises it again on the event loop.
            outcome.error = std::current_exception();
            outcome.result = json::Object();
        }
        // The buffers go back before the answer is posted, so a run started from `done` can
        // already reuse them.
        if (pool) pool->giveBack(std::move(buffers));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard = std::move(guard), done = std::move(done), outcome = std::move(outcome)] {
                if (guard) done(outcome);
            },
            Qt::QueuedConnection);
    }).detach();
}

BacktestRunner workerRunner() {
    // Copies of the returned runner share this pool. The thread holds a reference too, so the pool
    // outlives a runner that is dropped in the middle of a run.
    return [pool = std::make_shared<BacktestBufferPool>()](const json::Object& request,
                                                           QObject* context, BacktestDone done) {
        runBacktestInWorker(request, context, std::move(done), {}, pool);
    };
}

} // namespace kestrow
