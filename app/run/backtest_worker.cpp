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

} // namespace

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
