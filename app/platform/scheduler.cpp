/*
 * Runs one-shot callbacks on the Qt event loop behind the replaceable Scheduler, and builds the
 * restartable Timer on top. A Timer gets a handle from the scheduler current at its start and
 * gives it back to that same scheduler when stopped, provided the scheduler still lives.
 */
#include "platform/scheduler.h"

#include <QTimer>

#include <unordered_map>

namespace kestrow {
namespace {

class EventLoopScheduler final : public Scheduler {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }

    Handle schedule(int ms, std::function<void()> fn) override {
        // Counting starts at 1, which leaves 0 free as Timer's mark for not running.
        const Handle handle = ++last_;
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, [this, handle, fn = std::move(fn)] {
            // Erasing deletes the QTimer whose signal is running: defer that to the event loop.
            const auto found = timers_.find(handle);
            if (found == timers_.end()) return;
            found->second.release()->deleteLater();
            timers_.erase(found);
            fn();
        });
        timer->start(ms);
        timers_.emplace(handle, std::move(timer));
        return handle;
    }

    // A handle that already fired is no longer in the map, so cancelling it does nothing.
    void cancel(Handle handle) override { timers_.erase(handle); }

private:
    Handle last_ = 0;
    std::unordered_map<Handle, std::unique_ptr<QTimer>> timers_;
};

Scheduler*& current() {
    static Scheduler* scheduler = nullptr;
    return scheduler;
}

} // namespace

Scheduler& Scheduler::instance() {
    static EventLoopScheduler real;
    Scheduler* replacement = current();
    return replacement ? *replacement : real;
}

void Scheduler::setInstance(Scheduler* replacement) { current() = replacement; }

void Scheduler::singleShot(int ms, QObject* context, std::function<void()> fn) {
    // A null context looks the same as a destroyed one: fn would not run.
    schedule(ms, [guard = QPointer<QObject>(context), fn = std::move(fn)] {
        if (guard) fn();
    });
}

void Timer::start(int ms) {
    stop();
    scheduler_ = &Scheduler::instance();
    schedulerLife_ = scheduler_->lifetime();
    handle_ = scheduler_->schedule(ms, [this] {
        // Cleared before fn_ runs, so that fn_ can start the timer again and keep the new handle.
        handle_ = 0;
        fn_();
    });
}

void Timer::stop() {
    if (handle_ == 0) return;
    if (!schedulerLife_.expired()) scheduler_->cancel(handle_);
    handle_ = 0;
}

} // namespace kestrow
