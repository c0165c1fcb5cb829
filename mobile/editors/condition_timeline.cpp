/*
 * Turns the stored 0/1 series of one If/Else branch into day bands and display texts. The free
 * function is a pure computation that either yields a complete timeline or none. The class reruns
 * it on each change of the counter, keeps the result with the two month labels, and then signals,
 * so its getters only format what the last refresh stored.
 */
#include "condition_timeline.h"

#include "common/flow_inspection.h"
#include "format/en_us_format.h"
#include "run/counter.h"

#include <cmath>

namespace kestrow {

std::optional<Timeline> conditionTimeline(const json::Object& showAnalysis,
                                          const json::Object& branch) {
    // The key comes from the branch's own content, so a branch edited since the run may find no
    // series.
    const std::optional<std::string> key = conditionLookupKey(branch);
    if (!key) return std::nullopt;
    const json::Value series = showAnalysis.get(*key);
    if (!series.isArray() || series.asArray().empty()) return std::nullopt;
    const json::Array values = series.asArray();
    Timeline timeline;
    timeline.days = static_cast<int>(values.size());
    int trueDays = 0;
    // Holds the first day of the open run. For 0, 1, 1 it is set on day 1 and closed by the extra
    // step at day 3, giving the band {1, 3}.
    std::optional<int> runStart;
    for (int day = 0; day <= timeline.days; ++day) {
        // One false step after the last day closes a run that reaches it.
        const bool held = day < timeline.days && values.at(static_cast<std::size_t>(day)).isNumber() &&
                          values.at(static_cast<std::size_t>(day)).asDouble() == 1.0;
        if (held) {
            ++trueDays;
            if (!runStart) runStart = day;
        } else if (runStart) {
            timeline.bands.push_back({*runStart, day});
            runStart.reset();
        }
    }
    // The early return on an empty list keeps this division from dividing by zero. Two true days
    // of three give 67.
    timeline.percent = static_cast<int>(std::lround(100.0 * trueDays / timeline.days));
    // Band ends are exclusive, so a run that reaches the last day ends at the day count itself.
    timeline.lastDay = !timeline.bands.empty() && timeline.bands.back().to == timeline.days;
    return timeline;
}

namespace {

QString monthYear(const QDateTime& time) {
    const QDate day = time.date();
    return QString::fromStdString(
        format::date({day.year(), day.month(), day.day(), 0, 0}, "MMM yyyy"));
}

} // namespace

ConditionTimeline::ConditionTimeline(json::Object branch, Counter& counter, QObject* parent)
    : QObject(parent), branch_(std::move(branch)), counter_(counter) {
    connect(&counter_, &Counter::changed, this, &ConditionTimeline::refresh);
    refresh();
}

// All fields are replaced before the signal, so a listener never reads new bands beside old dates.
void ConditionTimeline::refresh() {
    timeline_ = conditionTimeline(counter_.showAnalysisMap(), branch_);
    const QList<QDateTime>& dates = counter_.dates();
    firstDate_ = dates.isEmpty() ? QString() : monthYear(dates.front());
    lastDate_ = dates.isEmpty() ? QString() : monthYear(dates.back());
    emit changed();
}

QVariantList ConditionTimeline::bands() const {
    QVariantList list;
    if (!timeline_) return list;
    // Kept as a double so that the divisions below give fractions; {1, 3} of three days becomes
    // 0.33 to 1.
    const double days = timeline_->days;
    for (const TimelineBand& band : timeline_->bands)
        list.append(QVariantMap{{QStringLiteral("from"), band.from / days},
                                {QStringLiteral("to"), band.to / days}});
    return list;
}

QString ConditionTimeline::shareText() const {
    if (!timeline_) return kNoRunText;
    return QStringLiteral("True on %1% of days").arg(timeline_->percent);
}

QString ConditionTimeline::lastDayText() const {
    if (!timeline_) return {};
    return timeline_->lastDay ? QStringLiteral("True on the last day")
                              : QStringLiteral("False on the last day");
}

} // namespace kestrow
