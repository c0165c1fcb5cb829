#include "backtest_worker.h"

#include "backtest.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <string>
#include <thread>

namespace kestrow {

void runBacktestInWorker(const json::Object& request, QObject* context, BacktestDone done,
                         MarketDataOptions options) {
    std::string text = json::encode(request);
    // The answer is posted to the application object, which outlives every context; the guard is
    // read there, on the event loop, so a context destroyed meanwhile simply gets nothing.
    QPointer<QObject> guard(context);
    std::thread([text = std::move(text), guard = std::move(guard), done = std::move(done),
                 options = std::move(options)]() mutable {
        BacktestOutcome outcome;
        try {
            outcome.result = handleBacktestRequest(json::parse(text), options);
        } catch (...) {
            outcome.error = std::current_exception();
            outcome.result = json::Object();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard = std::move(guard), done = std::move(done), outcome = std::move(outcome)] {
                if (guard) done(outcome);
            },
            Qt::QueuedConnection);
    }).detach();
}

BacktestRunner workerRunner() {
    return [](const json::Object& request, QObject* context, BacktestDone done) {
        runBacktestInWorker(request, context, std::move(done));
    };
}

} // namespace kestrow
