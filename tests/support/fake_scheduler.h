#pragma once

// A scheduler whose time moves only when the test says so.

#include "platform/scheduler.h"

#include <map>
#include <utility>

namespace kestrow {

class FakeScheduler final : public Scheduler {
public:
    FakeScheduler() : now_(QDateTime(QDate(2025, 6, 30), QTime(12, 0), Qt::UTC)) {}

    QDateTime now() const override { return now_.addMSecs(elapsed_); }
    void setNow(const QDateTime& now) {
        now_ = now;
        elapsed_ = 0;
    }

    Handle schedule(int ms, std::function<void()> fn) override {
        const Handle handle = ++last_;
        due_.emplace(std::make_pair(elapsed_ + std::max(ms, 0), handle), std::move(fn));
        return handle;
    }
    void cancel(Handle handle) override {
        for (auto it = due_.begin(); it != due_.end(); ++it)
            if (it->first.second == handle) {
                due_.erase(it);
                return;
            }
    }

    // Runs every callback that falls due within `ms`, in due order (ties in the order they were
    // scheduled), with now() at each one's due time; callbacks may schedule more.
    void advance(qint64 ms) {
        const qint64 end = elapsed_ + ms;
        while (!due_.empty() && due_.begin()->first.first <= end) {
            auto first = due_.begin();
            elapsed_ = first->first.first;
            auto fn = std::move(first->second);
            due_.erase(first);
            fn();
        }
        elapsed_ = end;
    }

    std::size_t pendingCount() const { return due_.size(); }
    // How long until the first callback falls due; -1 when none waits.
    qint64 msToNextDue() const { return due_.empty() ? -1 : due_.begin()->first.first - elapsed_; }

private:
    QDateTime now_;
    qint64 elapsed_ = 0;
    Handle last_ = 0;
    std::map<std::pair<qint64, Handle>, std::function<void()>> due_;
};

} // namespace kestrow
