#pragma once

// The run settings and the latest back-test results of the open strategy, and the run itself:
// a run is asked for with _incrementCounter, starts 200 ms later in a background worker and is
// turned into the series and figures the results screens read.

#include "backtest_worker.h"
#include "json.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace kestrow {

struct KeyPair;

// One point of a daily series.
struct ChartData {
    int index = 0;   // the day's position in the result's days
    double value = 0;
    QDateTime date;  // local midnight of the day
    friend bool operator==(const ChartData&, const ChartData&) = default;
};

inline const QString kBacktestErrorKind = QStringLiteral("Backtest error");
inline const QString kSomethingWentWrong = QStringLiteral("Something went wrong");

class Counter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(int symbolsLoading READ symbolsLoading NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY changed)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY changed)
    Q_PROPERTY(QString initialCash READ initialCash NOTIFY changed)
    Q_PROPERTY(bool atClose READ atClose NOTIFY changed)
    Q_PROPERTY(bool slippage1bp READ slippage1bp NOTIFY changed)
    Q_PROPERTY(QDateTime start READ start NOTIFY changed)
    Q_PROPERTY(QDateTime end READ end NOTIFY changed)
public:
    // No default: QML must take the registered object from create() instead of making one.
    explicit Counter(QObject* parent);
    static Counter* create(QQmlEngine* qml, QJSEngine* js);

    // ---- the run ----
    // Asks for a run of the open strategy; it starts 200 ms later.
    void _incrementCounter();
    Q_INVOKABLE void set_isLoading(bool loading);
    void validate_and_backtest();
    // Tests put a scripted runner in place of the background worker.
    void setRunner(BacktestRunner runner) { runner_ = std::move(runner); }

    // ---- taking a result in ----
    void onDataLoaded(const json::Object& result);
    void set_date_time_y_axis(const json::Value& days);
    void set_chart_data(const json::Value& stackPlotData);
    void set_other_data(const json::Object& result);
    // Empties every result field; does not notify.
    void clear_everything();
    void save_mini_chart();

    // ---- settings ----
    Q_INVOKABLE void set_initial_cash(const QString& cash);
    // None keeps the current value; writes both preferences.
    void setTradeSettings(std::optional<bool> atClose, std::optional<bool> slippage1bp);
    void setStart(const QDateTime& start) { start_ = start; }
    void setEnd(const QDateTime& end) { end_ = end; }
    Q_INVOKABLE QColor color_for_symbol(const QString& ticker) const;
    // Does not notify: the caller does.
    void set_color_for_symbol(const QString& ticker, const QColor& colour);
    void reset_colors();
    // Each ticker series' point on that day, or its last point when the series is shorter.
    QMap<QString, ChartData> get_chart_data_on_index(int day) const;

    // Raised by each results sheet while it is set up.
    void openResultsSheet() { ++openResultsSheets_; }
    void closeResultsSheet() { --openResultsSheets_; }

    // ---- fields ----
    bool loading() const { return loading_; }
    int symbolsLoading() const { return symbolsLoading_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    // Whether the last run failed, and whether the same input would fail again.
    RunFailure lastFailure() const { return lastFailure_; }
    QString lastErrorText() const { return lastError_.value_or(QString()); }
    int resultCount() const { return resultCount_; }
    const QString& initialCash() const { return initialCash_; }
    bool atClose() const { return atClose_; }
    bool slippage1bp() const { return slippage1bp_; }
    const QDateTime& start() const { return start_; }
    const QDateTime& end() const { return end_; }
    const QHash<QString, QColor>& colourOverrides() const { return colourOverrides_; }
    const QList<QDateTime>& dates() const { return dates_; }
    const QMap<QString, QList<ChartData>>& tickerSeries() const { return tickerSeries_; }
    const QList<ChartData>& spySeries() const { return spySeries_; }
    const QList<ChartData>& totalValueSeries() const { return totalValueSeries_; }
    const json::Object& otherData() const { return otherData_; }
    const json::Object& showAnalysisMap() const { return showAnalysisMap_; }
    const QStringList& symbolOrder() const { return symbolOrder_; }

signals:
    // Every notification of the state object.
    void changed();

private:
    void loadPreferences();
    void writeColourOverrides() const;
    void startRun(const KeyPair& keys);
    void takeOutcome(const BacktestOutcome& outcome);
    void reportRunError(std::exception_ptr error);
    void endRun();

    BacktestRunner runner_;
    QDateTime start_;
    QDateTime end_;
    QString initialCash_ = QStringLiteral("10000");
    bool atClose_ = true;
    bool slippage1bp_ = true;
    QHash<QString, QColor> colourOverrides_;
    bool loading_ = false;
    int symbolsLoading_ = 0;
    int openResultsSheets_ = 0;
    bool guestNoticeShown_ = false;

    QList<QDateTime> dates_;
    QMap<QString, QList<ChartData>> tickerSeries_;
    QList<ChartData> spySeries_;
    QList<ChartData> totalValueSeries_;
    json::Object otherData_;
    json::Object showAnalysisMap_;
    QStringList symbolOrder_;
    int resultCount_ = 0;
    std::optional<QString> lastError_;
    RunFailure lastFailure_ = RunFailure::none;
    // The unexpected error whose popup was last shown: the same one again raises none.
    std::optional<QString> poppedUpError_;
};

} // namespace kestrow
