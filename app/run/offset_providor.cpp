/*
 * Moves a day cursor through the latest result, by direct calls or by a timed replay in which each
 * step arms the next. The end of the replay is judged by the day count at that moment, so a new
 * result with a different length is respected.
 */
#include "offset_providor.h"

#include "state/providers.h"

#include "navigation/navigation_service.h"
#include "reports/error_boundary.h"

namespace kestrow {

namespace {
const StateObjectRegistration registered = StateObjectRegistration::of<OffsetProvidor>();
} // namespace

OffsetProvidor* OffsetProvidor::create(QQmlEngine*, QJSEngine* js) {
    return static_cast<OffsetProvidor*>(stateObjectForQml(
        js, [] { return &Providers::app().read<OffsetProvidor>(); }));
}

void OffsetProvidor::setoffset(int day) {
    guardQmlCall([&] {
        if (day == offset_) return;
        offset_ = day;
        emit changed();
    });
}

void OffsetProvidor::first_page() {
    guardQmlCall([this] {
        offset_ = 0;
        emit changed();
    });
}

void OffsetProvidor::last_page() {
    guardQmlCall([this] {
        offset_ = lastDay();
        stopReplay();
        emit changed();
    });
}

void OffsetProvidor::play_it_forward() {
    guardQmlCall([this] {
        if (playing_) {
            stopReplay();
        } else {
            // The cursor does not move yet: the first step comes one interval later.
            playing_ = true;
            replay_.start(kReplayStepMs);
        }
        emit changed();
    });
}

void OffsetProvidor::set_flow_inspection(bool on, bool notify) {
    flowInspection_ = on;
    if (notify) emit changed();
}

void OffsetProvidor::step() {
    ++offset_;
    // With 10 days the last index is 9, so a step from 9 to 10 is undone and ends the replay.
    if (offset_ > lastDay()) {
        // Past the end: back to the last day, and the replay is over.
        --offset_;
        stopReplay();
    } else {
        replay_.start(kReplayStepMs);
    }
    emit changed();
}

void OffsetProvidor::stopReplay() {
    replay_.stop();
    playing_ = false;
}

} // namespace kestrow
