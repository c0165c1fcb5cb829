#pragma once

// Keeps the back-test results in step with the open strategy and the run settings: after a
// change it waits 500 ms (none while the tree provider's run-now flag is set), checks the
// strategy for problems and asks Counter to run when it has none. A run asked for while one is
// loading is queued once.

#include "platform/scheduler.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace kestrow {

class Counter;
class TreeProvider;

namespace json {
class Value;
}

class MobileAutoRun : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool pending READ pending NOTIFY changed)
    Q_PROPERTY(QStringList problems READ problems NOTIFY changed)
public:
    static constexpr int kWaitMs = 500;
    // A run that failed in a way that may pass by itself, with no results shown, is tried again
    // 700 ms after it ended (Counter's 200 ms delay included); each further such failure of the
    // same signature doubles that, up to a minute. Other failures are not tried again until the
    // tree or the settings change, or Retry.
    static constexpr int kFirstRetryMs = 700;
    static constexpr int kLongestRetryMs = 60'000;

    explicit MobileAutoRun(QObject* parent);
    static MobileAutoRun* create(QQmlEngine* qml, QJSEngine* js);

    void attach(TreeProvider* treeProvider, Counter* counter);
    void detach();
    // Runs at once, even when the results are up to date.
    Q_INVOKABLE void runNow();

    // While the wait runs, or while a run is queued.
    bool pending() const { return wait_.isActive() || queued_; }
    const QStringList& problems() const { return problems_; }
    // When the next try of a failed run starts, while one waits. Not counted as pending: the
    // failure stays on screen meanwhile.
    std::optional<QDateTime> nextRetryAt() const;

    QString _signature() const;
    bool _upToDate() const;

    // The stamp by which the results sheet tells an automatic run from others: every run started
    // here is marked just before, and the sheet takes the mark when loading begins.
    void markAutoRun();
    // Whether a run was marked less than 3 s ago; the mark is used up either way.
    bool _takeAutoRun();

signals:
    void changed();

private:
    void _onTreeChanged();
    void _onCounterChanged();
    void _run(bool force = false);
    bool treeIsEmpty() const;
    // After a run ended without results: keeps its failure, and retries one that may pass.
    void noteFailure();
    void forgetFailure();
    bool failedBefore(const QString& signature) const;

    QPointer<TreeProvider> treeProvider_;
    QPointer<Counter> counter_;
    QMetaObject::Connection treeConnection_;
    QMetaObject::Connection counterConnection_;
    Timer wait_{[this] { _run(); }};
    Timer retry_{[this] { _run(true); }};
    QDateTime retryAt_;
    std::optional<QString> lastSignature_;
    bool queued_ = false;
    bool lastLoading_ = false;
    QStringList problems_;
    // The signature of the last run, when it failed and left no results shown, and how many
    // such failures in a row it had.
    std::optional<QDateTime> autoRunMark_;
    std::optional<QString> failedSignature_;
    int failures_ = 0;
};

// The tree without what only presents it: every map at every level copied without "name",
// "description" and "editing"; everything else, "collapsed?" included, stays.
json::Value withoutPresentation(const json::Value& node);

} // namespace kestrow
