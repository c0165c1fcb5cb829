#pragma once

// The day cursor into the latest back-test result, its replay and the flow-inspection switch.

#include "platform/scheduler.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace kestrow {

class OffsetProvidor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Not clamped: readers clamp it to the days that exist.
    Q_PROPERTY(int offset READ offset NOTIFY changed)
    Q_PROPERTY(bool flowInspection READ flowInspection NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
public:
    static constexpr int kReplayStepMs = 100;

    explicit OffsetProvidor(QObject* parent) : QObject(parent) {}
    static OffsetProvidor* create(QQmlEngine* qml, QJSEngine* js);

    int offset() const { return offset_; }
    bool flowInspection() const { return flowInspection_; }
    bool playing() const { return playing_; }

    // How many days the latest result holds; the run flow supplies it (none: no days).
    void setDayCount(std::function<int()> count) { dayCount_ = std::move(count); }

    // Notifies only when the day changes; a running replay goes on from the new day.
    Q_INVOKABLE void setoffset(int day);
    Q_INVOKABLE void first_page();
    // The last day; stops a replay.
    Q_INVOKABLE void last_page();
    // Starts a replay from the cursor's day, one day every 100 ms, or stops the running one.
    Q_INVOKABLE void play_it_forward();
    // The shell sets the stored switch at start without notifying; Settings notifies.
    void set_flow_inspection(bool on, bool notify = true);

signals:
    void changed();

private:
    int lastDay() const { return (dayCount_ ? dayCount_() : 0) - 1; }
    void step();
    void stopReplay();

    int offset_ = 0;
    bool flowInspection_ = false;
    bool playing_ = false;
    std::function<int()> dayCount_;
    Timer replay_{[this] { step(); }};
};

} // namespace kestrow
