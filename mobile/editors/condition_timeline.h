#pragma once

// On which days of the latest back-test the condition of one If/Else branch held: the branch's
// series in the show-analysis map, as bands of true days, the share of true days and the last
// day. The card describes the branch as stored in the tree, as it was back-tested, never the
// editor's working copy.

#include "json.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace kestrow {

struct TimelineBand {
    int from = 0; // first true day
    int to = 0;   // one past the last true day
};

struct Timeline {
    int days = 0;
    std::vector<TimelineBand> bands; // the runs of true days, in order
    int percent = 0;                 // true days of all days, rounded half away from zero
    bool lastDay = false;            // the condition held on the last day
};

// None when no key can be formed for the branch or the map holds no non-empty list under it.
std::optional<Timeline> conditionTimeline(const json::Object& showAnalysis,
                                          const json::Object& branch);

class Counter;

// The card's texts and bands; follows the run settings, so a run that ends while the editor
// is open updates it.
class ConditionTimeline : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the node editor for a branch of the open strategy")
    Q_PROPERTY(bool available READ available NOTIFY changed)
    // {from, to}: fractions of the strip's width
    Q_PROPERTY(QVariantList bands READ bands NOTIFY changed)
    Q_PROPERTY(QString shareText READ shareText NOTIFY changed)
    Q_PROPERTY(QString lastDayText READ lastDayText NOTIFY changed)
    Q_PROPERTY(bool lastDay READ lastDay NOTIFY changed)
    // "Jan 2015"; empty while the run settings hold no days
    Q_PROPERTY(QString firstDate READ firstDate NOTIFY changed)
    Q_PROPERTY(QString lastDate READ lastDate NOTIFY changed)
public:
    static inline const QString kNoRunText =
        QStringLiteral("Run a backtest to see when this condition was true.");

    ConditionTimeline(json::Object branch, Counter& counter, QObject* parent = nullptr);

    bool available() const { return timeline_.has_value(); }
    QVariantList bands() const;
    QString shareText() const;
    QString lastDayText() const;
    bool lastDay() const { return timeline_ && timeline_->lastDay; }
    QString firstDate() const { return firstDate_; }
    QString lastDate() const { return lastDate_; }

signals:
    void changed();

private:
    void refresh();

    json::Object branch_;
    Counter& counter_;
    std::optional<Timeline> timeline_;
    QString firstDate_;
    QString lastDate_;
};

} // namespace kestrow
