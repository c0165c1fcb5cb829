#pragma once

// The one clock and timer source of the application. Every timer goes through it so that tests
// can replace it with a fake and move time by hand instead of waiting.

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrow {

class Scheduler {
public:
    virtual ~Scheduler() = default;

    // The application's scheduler on the Qt event loop, unless a test replaced it.
    static Scheduler& instance();
    // nullptr puts the real scheduler back.
    static void setInstance(Scheduler* replacement);

    virtual QDateTime now() const = 0;

    // Runs `fn` once after `ms`, unless `context` is destroyed first.
    void singleShot(int ms, QObject* context, std::function<void()> fn);

    // What a Timer asks of its scheduler: a cancellable one-shot callback.
    using Handle = std::uint64_t;
    virtual Handle schedule(int ms, std::function<void()> fn) = 0;
    virtual void cancel(Handle handle) = 0;

    // Expires when this scheduler is destroyed, so that a timer outliving a test's scheduler
    // (an app-wide object's timer, say) does not call into it.
    std::weak_ptr<const void> lifetime() const { return life_; }

private:
    std::shared_ptr<const void> life_ = std::make_shared<int>(0);
};

// A restartable single-shot timer. It stays with the scheduler that was current at its start,
// so a test that swaps schedulers between two starts cannot leave a callback behind; once that
// scheduler is gone, the timer simply counts as stopped.
class Timer {
public:
    explicit Timer(std::function<void()> fn) : fn_(std::move(fn)) {}
    ~Timer() { stop(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts the wait again when it is running.
    void start(int ms);
    void stop();
    bool isActive() const { return handle_ != 0 && !schedulerLife_.expired(); }

private:
    std::function<void()> fn_;
    Scheduler* scheduler_ = nullptr;
    std::weak_ptr<const void> schedulerLife_;
    Scheduler::Handle handle_ = 0;
};

} // namespace kestrow
