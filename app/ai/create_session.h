#pragma once

// The Create page's own strategy: written by the AI assistant from a plain-English request,
// back-tested at once over the last five years in its own worker, changed through its sentence
// parts and saved as an own strategy file. It never touches the studio's strategy or results.

#include "run/backtest_worker.h"
#include "json.h"
#include "plain_language.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace kestrow {

class TreeProvider;

// What the Create page shows of a run.
struct CreateBacktest {
    QList<double> values; // the portfolio value on each day
    double annualReturn = 0; // percent
    double sharpe = 0;
    double drawdown = 0; // percent
    QDateTime start;
    QDateTime end;

    // A FormatError when a figure is a text that is not a number.
    static CreateBacktest fromResult(const json::Object& result);
};

class CreateSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int attempt READ attempt NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasStrategy READ hasStrategy NOTIFY changed)
    Q_PROPERTY(QStringList problems READ problems NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString backtestError READ backtestError NOTIFY changed)
    Q_PROPERTY(QString savedPath READ savedPath NOTIFY changed)
    Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
public:
    static inline const QString kQuotaText = QStringLiteral(
        "The built-in OpenAI key allows 50 requests per session. Add your own key in Settings "
        "(the gear at the top right of Create and Library) to keep going.");
    static constexpr int kSharedKeyLimit = 50;
    static constexpr int kRunDays = 1825;

    explicit CreateSession(QObject* parent = nullptr, BacktestRunner runner = workerRunner());
    static CreateSession* create(QQmlEngine* qml, QJSEngine* js);

    // Asks for a new strategy and back-tests it; `done` runs when the request has ended (also
    // when it was refused or ignored).
    void generate(const QString& text, TreeProvider& trees, std::function<void()> done = {});
    // Back-tests the current strategy; only the latest run's outcome is kept. `done` runs when
    // this run has ended, whether its outcome was kept or dropped.
    void backtest(std::function<void()> done = {});
    // Writes the typed value through a part of the strategy's sentence; the message for the user
    // when it was refused.
    std::optional<QString> edit(const Part& part, const QString& value);
    // Writes the strategy to its own file (the same one after the first save), registers it in
    // the store's registry and gives the path. A failed write throws and changes nothing here.
    QString save(TreeProvider& trees);

    bool busy() const { return busy_ || checking_; }
    int attempt() const { return attempt_; }
    QString error() const { return error_.value_or(QString()); }
    bool hasStrategy() const { return strategy_.has_value(); }
    const std::optional<json::Object>& strategy() const { return strategy_; }
    QStringList problems() const { return problems_; }
    bool running() const { return running_; }
    const std::optional<CreateBacktest>& latestBacktest() const { return backtest_; }
    QString backtestError() const { return backtestError_.value_or(QString()); }
    int runId() const { return runId_; }
    QString savedPath() const { return savedPath_.value_or(QString()); }
    bool dirty() const { return dirty_; }

signals:
    void changed();

private:
    void takeProposal(const json::Object& tree, const std::vector<std::string>& problems);

    BacktestRunner runner_;
    bool busy_ = false;
    bool checking_ = false; // between a request and its quota answer
    int attempt_ = 0;
    std::optional<QString> error_;
    std::optional<json::Object> strategy_;
    QStringList problems_;
    bool running_ = false;
    std::optional<CreateBacktest> backtest_;
    std::optional<QString> backtestError_;
    int runId_ = 0;
    std::optional<QString> savedPath_;
    bool dirty_ = false;
};

} // namespace kestrow
