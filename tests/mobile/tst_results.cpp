// The back-test results: the period presets, what the header and the cards say for the states
// of a run, the frame's badge, both painted charts, and the frame in a real scene.

#include "run_fixture.h"

#include "results/allocation_chart_item.h"
#include "results/backtest_range.h"
#include "results/holdings_model.h"
#include "results/results_sheet.h"
#include "results/results_view.h"
#include "results/value_chart_item.h"
#include "editors/ticker_colours.h"
#include "run/offset_providor.h"
#include "run/mobile_auto_run.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Every list model a test makes is checked by a tester for as long as it lives: each change it
// announces must agree with what it then holds.
constexpr auto kChecked = QAbstractItemModelTester::FailureReportingMode::QtTest;

// Gives a local-time value on the full hour, midnight by default. Tests that hand it to the
// fixture's clock turn it into UTC first, which names the same instant, so both forms compare
// equal.
QDateTime at(int y, int m, int d, int h = 0) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

// A result of `days` trading days from 2 January 2024: SPY and QQQ held, cash below them, SPY's
// close rising by 1 a day.
json::Object resultOf(int days, const std::string& extraOther = {}) {
    // Days follow each other on the calendar, weekends included, so index i is simply 2 January
    // plus i days. With 400 days the last index is 399, which falls on 4 February 2025.
    json::Array dates, cash, spy, qqq, total, bench;
    QDate day(2024, 1, 2);
    for (int i = 0; i < days; ++i) {
        dates.push_back(json::Value(day.toString(Qt::ISODate).toStdString()));
        cash.push_back(json::Value(1000.0));
        // The series must keep adding up to total_value: 1000 + (6000 + i) + (3000 + 2i) = 10000 +
        // 3i. For i = 2 that is 1000 + 6002 + 3004 = 10006. Change one slope and the total's slope
        // has to change with it.
        spy.push_back(json::Value(6000.0 + i));
        qqq.push_back(json::Value(3000.0 + 2 * i));
        total.push_back(json::Value(10000.0 + 3 * i));
        bench.push_back(json::Value(400.0 + i));
        day = day.addDays(1);
    }
    // extraOther is pasted inside other_data after next_trade, so it must start with a comma.
    // Tests use it to repeat a key that is already there, such as "sharpe", and count on the later
    // value winning. The targets mix lower case, a number and a number written as text on purpose:
    // the views have to read all three.
    json::Object result = json::parse(R"({"other_data":{"final_value":10100.0,
        "annualizedreturn":0,"sharpe":0.456,"drawdown":12.34,"slippage_paid":12.5,
        "next_trade":{"decided_on":"2024-03-08","fills_at":"next_open",
                      "targets":{"spy":0.30,"QQQ":"0.25","TLT":0.45}})" + extraOther +
                                           R"(},"show_analysis_map":{}})")
                              .asObject();
    json::Object stack;
    stack.set("SPY", spy);
    stack.set("QQQ", qqq);
    stack.set("cash", cash);
    stack.set("total_value", total);
    result.set("date_time_y_axis", dates);
    result.set("stack_plot_data", stack);
    json::Object feeds;
    feeds.set("benchmarkSPY", bench);
    result.set("other_feeds", feeds);
    return result;
}

// Items made by loaders and repeaters are found through the item tree, not the object tree.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
    // Searches depth first and returns the first match, so a name used twice gives the earlier
    // item. An item that exists but is hidden is found too, which is why callers check isVisible()
    // themselves. A null root gives null.
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
}

// Every warning and error the toolkit prints while it lives; a scene must print none.
class WarningLog {
public:
    WarningLog() {
        // A Qt message handler is a plain function pointer, so the lambda can capture nothing and
        // reaches the list through this static pointer. It must be set before the handler is
        // installed, and two logs must not live at the same time, since the second would take over
        // the pointer.
        sink_ = &lines_;
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                // The text is kept here and not passed on to the previous handler, so a test has
                // to print text() itself when it fails.
                if (type != QtDebugMsg && type != QtInfoMsg) sink_->append(text);
            });
    }
    // The old handler comes back before lines_ is destroyed, so no late message is appended to a
    // dead list.
    ~WarningLog() { qInstallMessageHandler(previous_); }
    bool empty() const { return lines_.isEmpty(); }
    QString text() const { return lines_.join('\n'); }

private:
    // Shared by the whole class and not owned; it points into the log that was made last.
    static inline QStringList* sink_ = nullptr;
    QStringList lines_;
    QtMessageHandler previous_ = nullptr;
};

// The results frame in a real scene.
bool loadResultsSheet(QQuickView& view) {
    // The import path has to be known before setSource, because the scene's own imports are
    // resolved while it loads.
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The root item takes the window's size, so a test picks the narrow or the wide layout just by
    // resizing the view.
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kestrow/results/MobileResultsSheet.qml")));
    // The status can be read straight away because a qrc file is loaded synchronously. On failure
    // the reason is in the warnings, which the callers print.
    return view.status() == QQuickView::Ready;
}

// A label that is not there gives an empty map, whose values read as empty strings. A check for an
// empty tone therefore means something only next to a check of the same tile's value.
QVariantMap tileNamed(const ResultsView& view, const QString& label) {
    for (const QVariant& tile : view.statTiles())
        if (tile.toMap().value("label") == label) return tile.toMap();
    return {};
}

} // namespace

// QtTest runs the private slots in the order declared here and calls a slot ending in _data first
// to fill the table for the slot of the same name. Views and models take no argument: they find
// the fixture's state by themselves, so a test declares its RunFixture before them and thereby
// destroys it after them.
class ResultsTest : public QObject {
    Q_OBJECT
private slots:
    void range_presets_data();
    void range_presets();
    void choosing_a_preset_sets_both_days();
    void range_labels();
    void typed_days_data();
    void typed_days();
    void typed_end_before_start();
    void header_states();
    void failed_runs_data();
    void failed_runs();
    void retry_note_counts_down();
    void statistics();
    void next_trade();
    void trade_changes_data();
    void trade_changes();
    void holdings_rows();
    void holdings_add_up_to_the_final_value();
    void initial_investment_data();
    void initial_investment();
    void badge_and_sheet_count();
    void value_chart_paints_spy_dashed();
    void allocation_chart_stacks_in_order();
    void a_picked_colour_reaches_every_holding_view();
    void scene_side_panel_and_trackball();
    void scene_failed_header_and_retry();
};

// Each row gives a period and the preset it should be recognised as, with an empty key for none.
// Max depends on where the period starts and on whether it ends near now; the other presets go by
// length, wherever the period lies.
void ResultsTest::range_presets_data() {
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("key");
    const QDateTime now = at(2026, 12, 22, 15);
    QTest::newRow("first start") << at(2015, 1, 1) << now << "Max";
    QTest::newRow("2 Jan still counts") << at(2015, 1, 2) << now << "Max";
    QTest::newRow("3 Jan does not") << at(2015, 1, 3) << now << "";
    QTest::newRow("Max as the picker sets it") << at(2015, 1, 1) << now.addDays(-2) << "Max";
    // From the earliest start, but years ago: not all history.
    QTest::newRow("2015 to 2020") << at(2015, 1, 1) << at(2020, 6, 1) << "";
    // Choosing 1Y stores 365 days ago to 2 days ago, a span of 363 days, so matching must allow
    // for a span shorter than the preset's name says.
    QTest::newRow("1Y as set") << now.addDays(-365) << now.addDays(-2) << "1Y";
    // 1 January to 27 December is 360 days and still counts as a year; the next row, two days
    // shorter, does not. The lower limit for 1Y therefore lies just above 358 days.
    QTest::newRow("360 days") << at(2023, 1, 1) << at(2023, 12, 27) << "1Y";
    QTest::newRow("358 days") << at(2023, 1, 1) << at(2023, 12, 25) << "";
    // 88 days, as February has 29 days in 2024.
    QTest::newRow("3M") << at(2024, 1, 1) << at(2024, 3, 29) << "3M";
    // 1825 days, which is 5 times 365, although the leap day of 2020 lies inside the period.
    QTest::newRow("5Y") << at(2019, 1, 1) << at(2023, 12, 31) << "5Y";
}

void ResultsTest::range_presets() {
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QString, key);
    // No match comes back as an empty optional; value_or turns it into the empty string the table
    // uses.
    QCOMPARE(selectedBacktestRange(start, end, at(2026, 12, 22, 15)).value_or(QString()), key);
}

void ResultsTest::choosing_a_preset_sets_both_days() {
    RunFixture f;
    // The preset is worked out from the fixture's clock, not from the real time, so the clock has
    // to be set before the preset is chosen.
    f.clock.setNow(at(2026, 12, 22, 15).toUTC());
    setBacktestRange(*f.counter, "1Y");
    const QDateTime now = at(2026, 12, 22, 15);
    // Whole days are taken off and the time of day stays: 22 December 2026 15:00 gives a start of
    // 22 December 2025 15:00 and an end of 20 December 2026 15:00.
    QCOMPARE(f.counter->start(), now.addDays(-365));
    QCOMPARE(f.counter->end(), now.addDays(-2));
    // What was set must be recognised again, or the picker would show no preset right after one
    // was chosen.
    QCOMPARE(selectedBacktestRange(*f.counter).value_or(QString()), QString("1Y"));
    setBacktestRange(*f.counter, "Max");
    QCOMPARE(f.counter->start(), kBacktestMaxStart());
    QCOMPARE(selectedBacktestRange(*f.counter).value_or(QString()), QString("Max"));
}

void ResultsTest::range_labels() {
    const QDateTime now = at(2026, 12, 22, 15);
    QCOMPARE(backtestRangeLabel(at(2015, 1, 1), now, now), QString("All history"));
    QCOMPARE(backtestRangeLabel(now.addDays(-365), now.addDays(-2), now), QString("1Y backtest"));
    // A period that is no preset is named by month and year alone; the days, here the 4th and the
    // 9th, are dropped.
    QCOMPARE(backtestRangeLabel(at(2021, 3, 4), at(2023, 6, 9), now),
             QString::fromUtf8("Mar 2021 \u2013 Jun 2023"));
}

// Reading the text and judging it are separate steps. The last column is what the user is told,
// and empty means the day is accepted.
void ResultsTest::typed_days_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("problem");
    QTest::newRow("good") << " Mar 5, 2020 " << QDate(2020, 3, 5) << "";
    QTest::newRow("first day") << "Jan 1, 2015" << QDate(2015, 1, 1) << "";
    QTest::newRow("today") << "Jun 10, 2024" << QDate(2024, 6, 10) << "";
    // Blanks alone count as nothing typed, which gets a different message from text that cannot be
    // read.
    QTest::newRow("empty") << "  " << QDate() << "Enter a date";
    QTest::newRow("words") << "abc" << QDate() << "Write the date like Jun 10, 2024";
    QTest::newRow("iso form") << "2020-03-05" << QDate() << "Write the date like Jun 10, 2024";
    // Month and year are readable here, so the message can name the day that does not exist. In
    // the next row the month itself is unknown, so the general example is shown instead.
    QTest::newRow("no such day") << "Feb 30, 2020" << QDate() << "Feb 2020 has no day 30";
    QTest::newRow("no such month") << "Foo 3, 2020" << QDate() << "Write the date like Jun 10, 2024";
    QTest::newRow("leap day") << "Feb 29, 2020" << QDate(2020, 2, 29) << "";
    QTest::newRow("not a leap year") << "Feb 29, 2021" << QDate() << "Feb 2021 has no day 29";
    // Such a day is read correctly and still refused: typedBacktestDay returns 31 December 2014
    // and only the range check complains. The next row does the same at the other end.
    QTest::newRow("too early") << "Dec 31, 2014" << QDate(2014, 12, 31) << "Choose Jan 1, 2015 or later";
    QTest::newRow("future") << "Jun 11, 2024" << QDate(2024, 6, 11) << "Choose today or an earlier day";
}

void ResultsTest::typed_days() {
    QFETCH(QString, text);
    QFETCH(QDate, day);
    QFETCH(QString, problem);
    QCOMPARE(typedBacktestDay(text), day);
    // Both limits are themselves allowed, as the "first day" and "today" rows show: 1 January 2015
    // and 10 June 2024 have no problem.
    QCOMPARE(typedBacktestDayProblem(text, QDate(2015, 1, 1), QDate(2024, 6, 10)), problem);
}

void ResultsTest::typed_end_before_start() {
    const QDate first(2015, 1, 1), today(2024, 6, 10);
    QCOMPARE(typedBacktestEndProblem("Mar 4, 2021", "Jun 9, 2023", first, today), QString());
    // A period that starts and ends on the same day is accepted; only an earlier end is refused.
    QCOMPARE(typedBacktestEndProblem("Mar 4, 2021", "Mar 4, 2021", first, today), QString());
    QCOMPARE(typedBacktestEndProblem("Jun 9, 2023", "Mar 4, 2021", first, today),
             QString("The end comes before the start"));
    // The end's own problem comes first; a bad start is the start field's to tell.
    QCOMPARE(typedBacktestEndProblem("Mar 4, 2021", "abc", first, today),
             QString("Write the date like Jun 10, 2024"));
    // 30 February gives no valid start to compare with, so the end is judged by itself, and 4
    // March 2019 lies within the limits.
    QCOMPARE(typedBacktestEndProblem("Feb 30, 2020", "Mar 4, 2019", first, today), QString());
}

void ResultsTest::header_states() {
    RunFixture f;
    ResultsView view;
    QVERIFY(!view.hasResults());
    QCOMPARE(view.emptyTitle(), QString("No results yet"));
    QCOMPARE(view.emptyNote(), QString("Results show here as you build"));

    // A first run: "Running the backtest…" with the symbols it loads.
    f.counter->_incrementCounter();
    // advance moves the fixture's time on and waitForCalls waits until the runner has been called.
    // Only then is there a run under way that fail or succeed can answer.
    f.advance(200);
    QVERIFY(f.waitForCalls(1));
    // A run counts as a first run while there are no results to show, so the empty card can name
    // the symbols in place of old figures.
    QVERIFY(view.firstRun());
    QCOMPARE(view.symbolsLine(), QString("Loading prices for 2 symbols"));

    // It fails without earlier results.
    f.runner.fail(BacktestException("not enough price history"));
    QVERIFY(view.failed());
    QCOMPARE(view.emptyTitle(), QString::fromUtf8("Couldn\u2019t run the backtest"));
    QCOMPARE(view.emptyNote(), QString("not enough price history"));

    // With results: the period, then "vs SPY"; an annual return of 0 is a gain, +0.0%.
    f.counter->onDataLoaded(resultOf(3));
    f.counter->_incrementCounter();
    f.advance(200);
    QVERIFY(f.waitForCalls(2));
    QCOMPARE(view.statusLine(), QString::fromUtf8("Updating\u2026"));
    f.runner.succeed(resultOf(3));
    QVERIFY(!view.busy());
    QCOMPARE(view.statusLine(), QString::fromUtf8("All history \u00b7 vs SPY"));
    // The headline comes from final_value in other_data. The last day of the daily series would
    // give 10,006.
    QCOMPARE(view.finalValue(), QString("$10,100.00"));
    QCOMPARE(view.annualReturn(), QString("+0.0%/yr"));
    QVERIFY(view.annualGain());

    // A failure keeps the old figures and says why.
    f.counter->_incrementCounter();
    f.advance(200);
    QVERIFY(f.waitForCalls(3));
    f.runner.fail(BacktestException("no bars"));
    // Both hold at once: a failure does not clear the results. The reason then goes into the
    // status line, where the case without results puts it in the empty note.
    QVERIFY(view.failed() && view.hasResults());
    QCOMPARE(view.statusLine(), QString::fromUtf8("Not updated \u00b7 no bars"));
    QCOMPARE(view.finalValue(), QString("$10,100.00"));
}

// A failed run through the auto-run: what the header says at once, whether the same strategy is
// run again on its own, and whether the failure became an error report.
void ResultsTest::failed_runs_data() {
    // An exception_ptr keeps the error's real type, so one column can hold a BacktestException, an
    // HttpError or a FormatError, and the code under test tells them apart when it is rethrown.
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("retried");
    QTest::addColumn<int>("reports");
    QTest::addColumn<int>("popups");
    const std::string history = "not enough price history in this date range";
    const std::string refused = "could not load SPY from Alpaca: Failed to connect to 127.0.0.1";
    // The engine's own text is shown as it is. It makes an error report but no popup, and is not
    // retried, since the same strategy over the same days would be refused again.
    QTest::newRow("strategy the engine refuses")
        << std::make_exception_ptr(BacktestException(history)) << QString::fromStdString(history)
        << false << 1 << 0;
    // Status 0 means no HTTP answer arrived. It is the third argument that makes this a failure
    // worth retrying: the row for the size limit also has status 0, but leaves the argument out
    // and is not retried.
    QTest::newRow("no connection")
        << std::make_exception_ptr(HttpError(refused, 0, true)) << QString::fromStdString(refused)
        << true << 0 << 0;
    QTest::newRow("time-out")
        << std::make_exception_ptr(HttpError("could not load SPY from Alpaca: no complete answer within 30 s", 0, true))
        << "could not load SPY from Alpaca: no complete answer within 30 s" << true << 0 << 0;
    // Here the status alone decides, without the third argument: 429 and 503 are tried again,
    // while 403 further down is not.
    QTest::newRow("429")
        << std::make_exception_ptr(HttpError("could not load SPY from Alpaca (429): too many requests", 429))
        << "could not load SPY from Alpaca (429): too many requests" << true << 0 << 0;
    QTest::newRow("503")
        << std::make_exception_ptr(HttpError("could not load SPY from Alpaca (503): unavailable", 503))
        << "could not load SPY from Alpaca (503): unavailable" << true << 0 << 0;
    QTest::newRow("403 refusal")
        << std::make_exception_ptr(HttpError("could not load SPY from Alpaca (403): forbidden", 403))
        << "could not load SPY from Alpaca (403): forbidden" << false << 0 << 0;
    QTest::newRow("answer over the size limit")
        << std::make_exception_ptr(HttpError("could not load SPY from Alpaca: the answer is larger than 64 MB", 0))
        << "could not load SPY from Alpaca: the answer is larger than 64 MB" << false << 0 << 0;
    // An error that is neither the engine's nor the network's. Its own text, "Invalid double",
    // stays out of the header; the user reads a general sentence, and there is one report and one
    // popup.
    QTest::newRow("bad cache file") << std::make_exception_ptr(FormatError("Invalid double"))
                                    << "Something went wrong" << false << 1 << 1;
}

void ResultsTest::failed_runs() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, note);
    QFETCH(bool, retried);
    QFETCH(int, reports);
    QFETCH(int, popups);
    RunFixture f;
    ResultsView view;
    MobileAutoRun& autoRun = f.attachAutoRun();
    f.tree->set_needs_backtest(true, true);
    f.advance(200);
    QVERIFY(f.waitForCalls(1));
    // The failure is given to the runner as the answer to its call number 0, paired with an empty
    // result.
    f.runner.answer({json::Object(), error}, 0);
    QTest::qWait(20); // a popup is put up from a zero-delay timer

    // Said at once, and kept while a retry waits.
    QVERIFY(view.failed());
    QVERIFY(!view.busy());
    QCOMPARE(view.emptyTitle(), QString::fromUtf8("Couldn\u2019t run the backtest"));
    QCOMPARE(view.emptyNote(), note);
    // The note is there exactly when a retry is planned.
    QCOMPARE(view.retryNote().isEmpty(), !retried);
    // 400 ms is still short of the 700 ms wait, so the retry has not started and the failure must
    // still be shown.
    f.advance(400);
    QVERIFY(view.failed());

    // Tried again 700 ms after it failed only when it may pass by itself.
    f.advance(90'000, 100);
    // The second call is left unanswered here, so even 90 seconds bring no third one. For a
    // lasting failure the count stays at 1 however long the wait.
    QCOMPARE(f.runner.calls.size(), std::size_t(retried ? 2 : 1));
    QCOMPARE(int(CrashReports::reports().size()), reports);
    QCOMPARE(int(f.navigation.popups.size()), popups);
    if (retried) {
        // The gap is taken from the times the runner noted for its calls, so it is exact and does
        // not depend on how long the test itself takes.
        QCOMPARE(f.runner.calls[0].at.msecsTo(f.runner.calls[1].at), 700);
        f.runner.succeed(smallResult());
        QVERIFY(!view.failed());
        return;
    }
    // A lasting failure runs again once the strategy changes, or on Retry.
    QCOMPARE(autoRun.nextRetryAt(), std::nullopt);
    // A notification alone is not a change: the strategy is the same one that failed, so nothing
    // runs.
    f.tree->notifyListeners();
    f.advance(2000);
    QCOMPARE(f.runner.calls.size(), std::size_t(1));
    // Retry runs the same strategy again on request, so the rule against repeating a lasting
    // failure binds only the automatic runs.
    view.retry();
    f.advance(200);
    QCOMPARE(f.runner.calls.size(), std::size_t(2));
    // The run started by Retry fails as well, so the third call below is owed to the changed
    // ticker and not to a success in between.
    f.runner.answer({json::Object(), error}, 1);
    f.firstAsset().set("ticker", "QQQ");
    f.tree->set_needs_backtest(true, false);
    f.advance(700);
    QCOMPARE(f.runner.calls.size(), std::size_t(3));
}

// While a failure that may pass waits for its next try, the header counts down to it.
void ResultsTest::retry_note_counts_down() {
    RunFixture f;
    ResultsView view;
    f.attachAutoRun();
    f.tree->set_needs_backtest(true, true);
    f.advance(200);
    const HttpError badGateway("could not load SPY from Alpaca (502): bad gateway", 502);
    // Fails three runs in a row, with run doubling as the number of calls to wait for. The 3
    // seconds after the first two failures are long enough for their waits to pass; after the
    // third no time is moved on, so its wait is still whole when the countdown is read.
    for (std::size_t run = 1; run <= 3; ++run) {
        QVERIFY(f.waitForCalls(run));
        f.runner.fail(badGateway);
        if (run < 3) f.advance(3000, 100);
    }
    // Made after the third failure, so it records only the changes that come from the countdown
    // itself.
    QSignalSpy ticks(&view, &ResultsView::retryNoteChanged);
    QCOMPARE(view.retryNote(), QString("Trying again in 3 s")); // the third wait is 2.8 s
    // The time left is rounded up to whole seconds: 2.8 s reads 3, after 900 ms 1.9 s reads 2,
    // after another second 0.9 s reads 1. The last 900 ms bring it to zero and the fourth run
    // starts.
    f.advance(900);
    QCOMPARE(view.retryNote(), QString("Trying again in 2 s"));
    f.advance(1000);
    QCOMPARE(view.retryNote(), QString("Trying again in 1 s"));
    QVERIFY(!ticks.isEmpty());
    f.advance(900);
    QVERIFY(f.waitForCalls(4));
    // The note goes as soon as the run starts, so it never stands beside the busy state.
    QCOMPARE(view.retryNote(), QString());
    QVERIFY(view.busy());
}

void ResultsTest::statistics() {
    RunFixture f;
    ResultsView view;
    f.counter->onDataLoaded(resultOf(3));
    // The stored 0.456 is rounded to two decimals.
    QCOMPARE(tileNamed(view, "Sharpe").value("value").toString(), QString("0.46"));
    // The drawdown is stored as a positive 12.34 and shown as a loss with one decimal. The sign is
    // the typographic minus U+2212, so a plain hyphen would fail the comparison.
    QCOMPARE(tileNamed(view, "Max drawdown").value("value").toString(), QString::fromUtf8("\u221212.3%"));
    QCOMPARE(tileNamed(view, "Max drawdown").value("tone").toString(), QString("loss"));
    QCOMPARE(tileNamed(view, "Final value").value("explanation").toString(),
             QString("Portfolio value at the end, from $10000 at the start."));
    QCOMPARE(view.slippageNote(), QString("Cost $12.50 over this backtest"));
    // Both keys now appear twice in other_data and the later ones count. A null figure shows a
    // dash, while a drawdown of 0 is a real value: it shows 0% with neither sign nor loss tone.
    f.counter->onDataLoaded(resultOf(3, R"(,"sharpe":null,"drawdown":0)"));
    QCOMPARE(tileNamed(view, "Sharpe").value("value").toString(), QString::fromUtf8("\u2014"));
    QCOMPARE(tileNamed(view, "Max drawdown").value("value").toString(), QString("0%"));
    QCOMPARE(tileNamed(view, "Max drawdown").value("tone").toString(), QString());
    f.counter->setTradeSettings(std::nullopt, false);
    // The loaded result still carries a slippage_paid of 12.5, but the current setting decides
    // what the note says.
    QCOMPARE(view.slippageNote(), QString("Off: trades fill at the exact price"));
}

void ResultsTest::next_trade() {
    RunFixture f;
    ResultsView view;
    f.counter->onDataLoaded(resultOf(3));
    QVERIFY(view.nextTradeShown());
    QCOMPARE(view.nextTradeTitle(), QString("Next trade"));
    QCOMPARE(view.nextTradeSubtitle(),
             QString("Decided after the close on Fri, Mar 8. Trade at the next open."));
    // TLT wanted most; SPY held at 6,002 of 10,004 and wanted at 30 %: trimmed; QQQ as text.
    QStringList order, changes;
    // Rows come with the largest target first: 45, 30 and 25 %. TLT is not in the result's
    // holdings, so it is a Buy; QQQ is held at about 30 % and wanted at 25 %, so it is trimmed.
    // The "spy" key is matched to SPY and shown in capitals.
    for (const QVariant& row : view.nextTradeRows()) {
        order << row.toMap().value("ticker").toString();
        changes << row.toMap().value("change").toString();
    }
    QCOMPARE(order, QStringList({"TLT", "SPY", "QQQ"}));
    QCOMPARE(changes, QStringList({"Buy", "Trim", "Trim"}));
    QCOMPARE(view.nextTradeRows()[0].toMap().value("weight").toString(), QString("45%"));

    // This next_trade replaces the built-in one. Because it fills at the close, the trade has
    // already been made and the card speaks of holdings. "someday" is not a date, so the text
    // falls back to "the last day".
    f.counter->onDataLoaded(resultOf(3, R"(,"next_trade":{"decided_on":"someday","fills_at":"close",
                                          "targets":{"SPY":1}})"));
    QCOMPARE(view.nextTradeTitle(), QString("Holding now"));
    QCOMPARE(view.nextTradeSubtitle(),
             QString("Bought at the close on the last day. Next decision at the next close."));
    // The help names the control as the card labels it.
    QVERIFY(view.nextTradeInfo().startsWith("With \"Same close\", the strategy"));
    QVERIFY(view.nextTradeInfo().contains("at the close on the last day."));
    // There is nothing left to do for a trade already made, so the rows carry no Buy or Trim.
    for (const QVariant& row : view.nextTradeRows())
        QCOMPARE(row.toMap().value("change").toString(), QString());

    // An explicit null hides the card.
    f.counter->onDataLoaded(resultOf(3, R"(,"next_trade":null)"));
    QVERIFY(!view.nextTradeShown());
}

// Weights are fractions of the portfolio, so 0.30 is 30 %.
void ResultsTest::trade_changes_data() {
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("current");
    QTest::addColumn<QString>("change");
    // One point apart is too little to be worth a trade, while three points in the next row are
    // not.
    QTest::newRow("keep") << 0.30 << 0.29 << "Keep";
    QTest::newRow("add") << 0.30 << 0.27 << "Add";
    QTest::newRow("trim") << 0.25 << 0.30 << "Trim";
    // Guards the limit itself: a gap of two points already counts as a change. In doubles 0.32 -
    // 0.30 comes out a hair above 0.02, so a different order of subtraction or rounding could tip
    // this row.
    QTest::newRow("two points exactly") << 0.32 << 0.30 << "Add";
    // A zero on either side has a word of its own: a target of 0 sells everything and a current
    // weight of 0 is a first purchase.
    QTest::newRow("sell all") << 0.0 << 0.30 << "Sell all";
    QTest::newRow("buy") << 0.30 << 0.0 << "Buy";
}

void ResultsTest::trade_changes() {
    QFETCH(double, target);
    QFETCH(double, current);
    QFETCH(QString, change);
    QCOMPARE(tradeChange(false, target, current), change);
    // With the first argument true there is no change to name, whatever the weights are; the rows
    // of a trade filled at the close are empty in the same way.
    QCOMPARE(tradeChange(true, target, current), QString());
}

void ResultsTest::holdings_rows() {
    RunFixture f;
    // No days at all: no rows and no day line, whatever the cursor says.
    HoldingsModel none;
    const QAbstractItemModelTester noneChecked(&none, kChecked);
    // The cursor can stand on a day that the loaded result does not have, here day 5 of none, and
    // the model must not index with it.
    f.navigation.providers().read<OffsetProvidor>().setoffset(5);
    QCOMPARE(none.count(), 0);
    QCOMPARE(none.dayLine(), QString());

    f.counter->onDataLoaded(json::parse(R"({"date_time_y_axis":["2024-03-07","2024-03-08"],
        "stack_plot_data":{"cash":[10000.0,500.0],"SPY":[0.0,2500.0],"QQQ":[0.0,7000.0],
                           "total_value":[10000.0,10000.0]},
        "other_data":{"final_value":10000.0},"other_feeds":{"benchmarkSPY":[1,1]}})")
                                .asObject());
    HoldingsModel holdings;
    const QAbstractItemModelTester holdingsChecked(&holdings, kChecked);
    auto& cursor = f.navigation.providers().read<OffsetProvidor>();
    cursor.setoffset(1);
    QCOMPARE(holdings.dayLine(), QString::fromUtf8("On Mar 8, 2024 \u00b7 $10,000.00"));
    QStringList tickers, percents;
    // Rows come with the largest amount first. On day 1 the 10,000 is made up of 7,000, 2,500 and
    // 500, giving 70, 25 and 5 %; the small share keeps one decimal.
    for (int i = 0; i < holdings.count(); ++i) {
        tickers << holdings.rows()[i].values.value("ticker").toString();
        percents << holdings.rows()[i].values.value("percent").toString();
    }
    QCOMPARE(tickers, QStringList({"QQQ", "SPY", "CASH"}));
    QCOMPARE(percents, QStringList({"70%", "25%", "5.0%"}));

    // Day 0 is cash only: one row, uninvested, and the rows that went were removed one by one.
    QSignalSpy removed(&holdings, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&holdings, &QAbstractItemModel::modelReset);
    // Moves the shared cursor to day 0. The model follows without being told, and drops SPY and
    // QQQ because they are worth 0 that day.
    cursor.first_page();
    QCOMPARE(holdings.count(), 1);
    // The card keeps room for the three rows of the fullest day.
    QCOMPARE(holdings.mostRows(), 3);
    QCOMPARE(holdings.rows()[0].values.value("name").toString(), QString("Uninvested"));
    QCOMPARE(holdings.rows()[0].values.value("percent").toString(), QString("100%"));
    // Two separate removals and no reset: a reset would make a view rebuild all its rows and lose
    // the animation of the ones that go.
    QCOMPARE(removed.count(), 2);
    QCOMPARE(reset.count(), 0);
    // A total of 0 must not be divided by.
    QCOMPARE(shareText(0, 0), QString("0%"));

}

void ResultsTest::holdings_add_up_to_the_final_value() {
    RunFixture f;
    // On the last day the total is the final value the statistics show, and the amounts add up
    // to it, though the holdings' exact values come to more than half a cent over it.
    f.counter->onDataLoaded(json::parse(R"({"date_time_y_axis":["2024-03-07","2024-03-08"],
        "stack_plot_data":{"cash":[10000.0,10000.006],"SPY":[0.0,13871.02],
                           "total_value":[10000.0,23871.02]},
        "other_data":{"final_value":23871.02},"other_feeds":{"benchmarkSPY":[1,1]}})")
                                .asObject());
    HoldingsModel holdings;
    f.navigation.providers().read<OffsetProvidor>().setoffset(1);
    QCOMPARE(holdings.dayLine(), QString::fromUtf8("On Mar 8, 2024 \u00b7 $23,871.02"));
    QStringList values;
    for (int i = 0; i < holdings.count(); ++i) values << holdings.rows()[i].values.value("value").toString();
    // Rounded on its own, cash of 10,000.006 would read $10,000.01 and the column would add up to
    // 23,871.03. The cash row gives up the cent so that 13,871.02 + 10,000.00 equals the total in
    // the day line.
    QCOMPARE(values, QStringList({"$13,871.02", "$10,000.00"}));
}

// An empty second column means the entry is refused and the starting cash stays at its default of
// 10000.
void ResultsTest::initial_investment_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cash");
    // The dollar sign and the thousands comma are accepted and dropped; the amount is kept as
    // plain digits.
    QTest::newRow("dollars") << "$25,000" << "25000";
    // Blanks around the number are ignored and the amount is rounded to whole dollars, so 99.5
    // becomes 100.
    QTest::newRow("half up") << " 99.5 " << "100";
    QTest::newRow("zero") << "0" << "";
    QTest::newRow("negative") << "-5" << "";
    QTest::newRow("letters") << "lots" << "";
    QTest::newRow("empty") << "" << "";
}

void ResultsTest::initial_investment() {
    QFETCH(QString, typed);
    QFETCH(QString, cash);
    RunFixture f;
    f.attachAutoRun();
    // Lets a run that attaching the auto-run may set off happen now, so that it is already in the
    // count taken next.
    f.advance(1000);
    const std::size_t runs = f.runner.calls.size();
    ResultsView view;
    view.askStart();
    // The fixture's navigation notes a dialog as one line of text: title, field label and buttons.
    // value(0) gives an empty string when no dialog was opened, so the comparison fails cleanly.
    QCOMPARE(f.navigation.dialogs.value(0),
             QString("Start with | Initial investment ($) [Cancel, OK]"));
    QVERIFY(f.navigation.answerDialog("OK", typed));
    f.advance(300);
    QCOMPARE(f.counter->initialCash(), cash.isEmpty() ? QString("10000") : cash);
    // An accepted amount starts exactly one run and a refused one starts none.
    QCOMPARE(f.runner.calls.size(), runs + (cash.isEmpty() ? 0 : 1));

    // Cancelled: nothing changes and nothing runs.
    view.askStart();
    QVERIFY(f.navigation.answerDialog("Cancel"));
    f.advance(300);
    QCOMPARE(f.runner.calls.size(), runs + (cash.isEmpty() ? 0 : 1));
}

void ResultsTest::badge_and_sheet_count() {
    RunFixture f;
    appState<MobileAutoRun>()._takeAutoRun(); // a mark left before the test begins
    f.counter->onDataLoaded(resultOf(3));
    // Held by pointer because the test has to destroy it halfway through to see the count of open
    // sheets go down.
    auto sheet = std::make_unique<ResultsSheetState>();
    // Sizes are fractions of the frame's height, so the height must come first. The collapsed
    // sheet is 136 pixels high: 136 / 800 = 0.17 here.
    sheet->setFrameHeight(800);
    sheet->setSheetSize(sheet->collapsedSize());
    // The state only asks for a move through this signal. No frame is there to carry it out, so
    // the test reports the sizes itself with setSheetSize.
    QSignalSpy moves(sheet.get(), &ResultsSheetState::animateTo);

    // A run that is not the auto-run's opens the collapsed sheet to 55 %.
    f.counter->set_isLoading(true);
    QCOMPARE(moves.count(), 1);
    QCOMPARE(moves[0][0].toDouble(), 0.55);
    sheet->setSheetSize(sheet->collapsedSize());
    // It ends with results while collapsed: badge on, a 64-pixel nudge, for 8 s.
    f.counter->set_isLoading(false);
    QVERIFY(sheet->badge());
    QCOMPARE(moves.count(), 2);
    // 64 of 800 pixels is 0.08, so the nudge goes up to 0.25.
    QCOMPARE(moves[1][0].toDouble(), 0.17 + 64.0 / 800);
    // Reports that the nudge has reached its top, and the state answers by asking for the
    // collapsed size again.
    sheet->announceRisen();
    QCOMPARE(moves[2][0].toDouble(), 0.17);
    // One millisecond short of 8 seconds the badge is still on; the next one turns it off.
    f.clock.advance(7999);
    QVERIFY(sheet->badge());
    f.clock.advance(1);
    QVERIFY(!sheet->badge());

    // An automatic run keeps the size; its start turns a showing badge off.
    f.counter->set_isLoading(true);
    f.counter->set_isLoading(false);
    QVERIFY(sheet->badge());
    // The mark applies to the run that starts next. Without it the start below would be taken for
    // the user's own and open the sheet.
    appState<MobileAutoRun>().markAutoRun();
    // Taken after the unmarked run above, which added moves of its own, so the comparison covers
    // the automatic start alone.
    const int before = moves.count();
    f.counter->set_isLoading(true);
    QVERIFY(!sheet->badge());
    QCOMPARE(moves.count(), before);
    f.counter->set_isLoading(false);

    // Dragging the sheet 110 pixels above collapsed puts the badge away.
    QVERIFY(sheet->badge());
    // The limit is 110 pixels above collapsed and this is 111: 0.17 + 0.13875 = 0.30875.
    sheet->setSheetSize(0.17 + 111.0 / 800);
    QVERIFY(!sheet->badge());

    // The frame counts as an open results sheet while it lives: no "loading data" snack bar.
    f.navigation.snackBars.clear();
    MobileAutoRun& autoRun = f.attachAutoRun();
    autoRun.runNow();
    f.advance(200);
    QVERIFY(f.waitForCalls(1));
    for (const QString& bar : f.navigation.snackBars)
        QVERIFY(!bar.startsWith("loading data for symbols"));
    // Ends the first run before the sheet goes, so that the second runNow starts a run of its own.
    f.runner.succeed(resultOf(3));
    sheet.reset();
    f.navigation.snackBars.clear();
    autoRun.runNow();
    f.advance(200);
    QVERIFY(f.waitForCalls(2));
    // Checked before back() is called, which needs a list that is not empty.
    QVERIFY(!f.navigation.snackBars.isEmpty());
    QVERIFY(f.navigation.snackBars.back().startsWith("loading data for symbols"));
}

void ResultsTest::value_chart_paints_spy_dashed() {
    RunFixture f;
    ValueChartItem chart;
    QList<ChartData> spy, strategy;
    for (int i = 0; i < 400; ++i) {
        const QDateTime day = at(2024, 1, 1).addDays(i);
        spy.append({i, 10000.0, day});
        strategy.append({i, 20000.0, day});
    }
    chart.setSeries(spy, strategy);
    // Steps of 2 keep the indices 0, 2, … 398, which are 200 points. Index 399 would be skipped,
    // so it is added, and the line still ends on the last day.
    QCOMPARE(chart.pointCount(), 201); // thinned with a step of 2, the last point kept
    chart.setSize(QSizeF(600, 240));
    chart.setLineColour(QColor(Qt::blue));
    QImage image(600, 240, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the colour tests below rely on anything unpainted
    // being white.
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.paint(&painter);
    painter.end();

    // Each line is flat: find its row, then count ink along it.
    auto inkRow = [&](auto isInk) {
        // Goes down from the top and returns the first row with a matching pixel, together with
        // the number of matching columns. Only columns 100 to 499 are looked at, which keeps clear
        // of the chart's edges; 400 is thus a line without gaps, and -1 means none was found.
        for (int y = 0; y < image.height(); ++y) {
            int ink = 0;
            for (int x = 100; x < 500; ++x)
                ink += isInk(image.pixelColor(x, y));
            if (ink > 0) return std::pair{y, ink};
        }
        return std::pair{-1, 0};
    };
    const auto [strategyY, strategyInk] = inkRow([](const QColor& c) { return c.blue() > 200 && c.red() < 80; });
    // Looks for grey: red and blue nearly equal, darker than the white ground. The closeness of
    // the two is what keeps the blue strategy line out.
    const auto [spyY, spyInk] = inkRow([](const QColor& c) {
        return c.red() < 200 && std::abs(c.red() - c.blue()) < 40 && c.blue() > 100;
    });
    // Rows count downwards, so the lower value, 10,000, has the larger y.
    QVERIFY(strategyY >= 0 && spyY > strategyY); // SPY below the strategy line
    QCOMPARE(strategyInk, 400);                  // solid
    // A solid line would give 400 and faint traces next to nothing; the range between leaves room
    // for the dash pattern and smoothing to vary.
    QVERIFY2(spyInk > 150 && spyInk < 340, qPrintable(QString::number(spyInk))); // dashed

    // A result without SPY draws the strategy alone.
    chart.setSeries({}, strategy);
    QVERIFY(chart.track(300).value("spyY").isNull());
}

void ResultsTest::allocation_chart_stacks_in_order() {
    RunFixture f;
    f.counter->onDataLoaded(json::parse(R"({"date_time_y_axis":["2024-01-02","2024-01-03","2024-01-04"],
        "stack_plot_data":{"SPY":[6000.0,6000.0,6000.0],"QQQ":[0.0,3000.0,3000.0],
                           "cash":[4000.0,1000.0,1000.0],"total_value":[10000.0,10000.0,10000.0]},
        "other_data":{"final_value":10000.0},"other_feeds":{"benchmarkSPY":[1,1,1]}})")
                                .asObject());
    AllocationChartItem chart;
    // The margins follow from the numbers used below: 40 pixels on the left and 6 at the top, with
    // the remaining 4 and 18 on the right and at the bottom.
    chart.setSize(QSizeF(244, 124)); // a plot 200 wide and 100 high
    chart.load(*f.counter);
    QCOMPARE(chart.dayCount(), 3);
    QImage image(244, 124, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.paint(&painter);
    painter.end();

    // The last column, bottom up: SPY (held first), QQQ, then cash in slate on top; each block
    // as high as its share of the 10,000 (axis top 10,000).
    const int x = 40 + 190;
    // Asked for in lower case although the result spells it SPY; both must lead to the same
    // colour.
    const QColor spy = f.counter->color_for_symbol("spy");
    const QColor qqq = f.counter->color_for_symbol("qqq");
    // Turns a height in the stack into a row of the image: 0.30 gives 6 + 100 - 30 = 76, the
    // middle of SPY's block. 1.05 gives row 1, above the plot, where nothing may be painted.
    auto y = [](double share) { return static_cast<int>(6 + 100 - share * 100); };
    QCOMPARE(image.pixelColor(x, y(0.30)), spy);  // 0 – 60 %
    QCOMPARE(image.pixelColor(x, y(0.75)), qqq);  // 60 – 90 %
    QCOMPARE(image.pixelColor(x, y(0.95)), AllocationChartItem::kCashColour); // 90 – 100 %
    QCOMPARE(image.pixelColor(x, y(1.05)), QColor(Qt::white));

    // Scrubbing the far right moves the day cursor to the last day.
    chart.scrubTo(1000);
    // 1000 is far beyond the 244-pixel chart, so the position is held to the last of the three
    // days, index 2.
    QCOMPARE(chart.scrubbedDay(), 2);
    QCOMPARE(f.navigation.providers().read<OffsetProvidor>().offset(), 2);
    // Counts stretches of holding, not days: SPY is held on all three days and QQQ on two, yet
    // each was entered once.
    QCOMPARE(chart.timesHeld(), QString::fromUtf8("Times held: SPY 1 \u00b7 QQQ 1"));
    // Cash keeps slate grey until the user picks a colour for it.
    f.counter->set_color_for_symbol("cash", QColor(Qt::red));
    chart.load(*f.counter);
    // Cash is the top block and so the last colour in the list.
    QCOMPARE(chart.colours().back(), QColor(Qt::red));
}

// The chart, its legend and the holdings card all follow a colour picked for a holding, without
// the result being loaded again.
void ResultsTest::a_picked_colour_reaches_every_holding_view() {
    RunFixture f;
    f.counter->onDataLoaded(json::parse(R"({"date_time_y_axis":["2024-01-02","2024-01-03"],
        "stack_plot_data":{"SPY":[6000.0,6000.0],"QQQ":[4000.0,4000.0],
                           "total_value":[10000.0,10000.0]},
        "other_data":{"final_value":10000.0},"other_feeds":{"benchmarkSPY":[1,1]}})")
                                .asObject());
    // The chart is not given the result here, unlike in the test before: it takes it from the
    // shared state, and so does the holdings model.
    AllocationChartItem chart;
    chart.setSize(QSizeF(244, 124));
    HoldingsModel holdings;
    f.navigation.providers().read<OffsetProvidor>().setoffset(1);
    QSignalSpy legendChanged(&chart, &AllocationChartItem::coloursChanged);
    const QColor picked(0x12, 0x34, 0x56);
    // Makes sure the choice really changes something; otherwise the checks below could pass
    // without any update.
    QVERIFY(f.counter->color_for_symbol("qqq") != picked);

    chooseTickerColour("QQQ", picked);

    // One choice gives one signal, so the legend is not rebuilt several times for a single colour.
    QCOMPARE(legendChanged.count(), 1);
    QStringList legendColours;
    for (const QVariant& item : chart.legend())
        legendColours << item.toMap().value("label").toString() + " " +
                             item.toMap().value("colour").value<QColor>().name();
    QVERIFY2(legendColours.contains("QQQ " + picked.name()), qPrintable(legendColours.join(", ")));
    QImage image(244, 124, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.paint(&painter);
    painter.end();
    // QQQ sits above SPY's 60 % in the last column.
    QCOMPARE(image.pixelColor(40 + 190, 6 + 100 - 80), picked);
    // Without this flag a missing QQQ row would skip the comparison and the test would pass.
    bool found = false;
    for (int i = 0; i < holdings.count(); ++i)
        if (holdings.rows()[i].values.value("ticker").toString() == "QQQ") {
            QCOMPARE(holdings.rows()[i].values.value("colour").value<QColor>(), picked);
            found = true;
        }
    QVERIFY(found);
    // Another notification without a new colour repaints nothing.
    emit f.counter->changed();
    // The count is still 1: the chart compares the colours before it announces a change.
    QCOMPARE(legendChanged.count(), 1);
}

void ResultsTest::scene_side_panel_and_trackball() {
    RunFixture f;
    f.counter->onDataLoaded(resultOf(400));
    // Declared before the view, so loading is covered and the view's own teardown still goes to
    // the log.
    WarningLog warnings;

    QQuickView view;
    QVERIFY2(loadResultsSheet(view), qPrintable(warnings.text()));
    auto visible = [&](const char* name) {
        // A missing item counts as not visible, so the same helper serves for parts that are not
        // created in the current layout.
        QQuickItem* item = findItem(view.rootObject(), name);
        return item && item->isVisible();
    };
    // One pixel below the width at which the layout changes: 999 gives the bottom sheet and 1000,
    // further down, the side panel with its divider.
    view.resize(999, 1600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(visible("resultsBottomSheet"));
    QVERIFY(!visible("results-divider"));
    // Taps on the sheet's header: 55 %, 94 %, collapsed.
    QQuickItem* sheet = findItem(view.rootObject(), "resultsBottomSheet");
    QQuickItem* handle = findItem(view.rootObject(), "resultsHeaderTop");
    // The same 136 pixels as before, now out of a height of 1600, which is 0.085.
    QCOMPARE(sheet->property("size").toDouble(), 136.0 / 1600);
    for (const double stop : {0.55, 0.94, 136.0 / 1600}) {
        // Worked out anew for each tap because the header moves with the sheet; an old point would
        // miss it.
        const QPoint onHandle = handle->mapToScene(QPointF(handle->width() / 2, 4)).toPoint();
        QTest::mouseClick(&view, Qt::LeftButton, {}, onHandle);
        // The sheet is animated to its new size, so the value has to be waited for.
        QTRY_COMPARE(sheet->property("size").toDouble(), stop);
    }
    // A tap on the veil above the open sheet collapses it.
    QTest::mouseClick(&view, Qt::LeftButton, {}, handle->mapToScene(QPointF(handle->width() / 2, 4)).toPoint());
    QTRY_COMPARE(sheet->property("size").toDouble(), 0.55);
    // At 55 % the sheet's top edge is at 720 of 1600 pixels, so y = 100 lies well above it.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(500, 100));
    QTRY_COMPARE(sheet->property("size").toDouble(), 136.0 / 1600);
    view.resize(1000, 1600);
    QTRY_VERIFY(visible("results-divider"));
    QVERIFY(!visible("resultsBottomSheet"));


    // Drag across the value chart: the day cursor follows to both ends.
    view.resize(1400, 1600);
    QTRY_COMPARE(view.rootObject()->width(), 1400.0);
    QVERIFY(QQuickTest::qWaitForPolish(&view));
    QQuickItem* chart = nullptr;
    // The search is repeated inside the wait because the chart may not exist yet when the layout
    // changes. The width is checked too: the points below would all coincide on an item not yet
    // laid out.
    QTRY_VERIFY((chart = findItem(view.rootObject(), "valueChart")) && chart->width() > 100);
    auto& cursor = f.navigation.providers().read<OffsetProvidor>();
    // Starts away from the middle of the 400 days, so reaching about 200 proves that the mouse
    // moved the cursor.
    cursor.setoffset(100);
    const QPointF middle = chart->mapToScene(QPointF(chart->width() / 2, chart->height() / 2));
    const QPointF right = chart->mapToScene(QPointF(chart->width() - 1, chart->height() / 2));
    const QPointF left = chart->mapToScene(QPointF(1, chart->height() / 2));
    // No button is pressed yet: hovering alone moves the cursor.
    QTest::mouseMove(&view, middle.toPoint());
    QTRY_VERIFY2(cursor.offset() > 150 && cursor.offset() < 250, qPrintable(QString::number(cursor.offset())));
    QTest::mousePress(&view, Qt::LeftButton, {}, middle.toPoint());
    // Moves in small steps so that the scene sees a drag and not a single jump.
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(&view, (middle + (right - middle) * i / 10.0).toPoint());
    QTRY_COMPARE(cursor.offset(), 399);
    for (int i = 1; i <= 20; ++i)
        QTest::mouseMove(&view, (right + (left - right) * i / 20.0).toPoint());
    QTest::mouseRelease(&view, Qt::LeftButton, {}, left.toPoint());
    QTRY_COMPARE(cursor.offset(), 0);

    // A preset of the range picker sets the period and runs.
    f.attachAutoRun();
    const std::size_t runs = f.runner.calls.size();
    QQuickItem* oneYear = findItem(view.rootObject(), "segment_1Y");
    QVERIFY(oneYear && oneYear->isVisible());
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      oneYear->mapToScene(QPointF(oneYear->width() / 2, oneYear->height() / 2)).toPoint());
    // The period is set by the click itself; only the run needs the time moved on below.
    QCOMPARE(selectedBacktestRange(*f.counter).value_or(QString()), QString("1Y"));
    f.advance(300);
    QCOMPARE(f.runner.calls.size(), runs + 1);

    // Dates of one's own, typed in the period dialog.
    auto click = [&](QQuickItem* item) {
        QTest::mouseClick(&view, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    };
    click(findItem(view.rootObject(), "customDates"));
    QQuickItem* startDay = nullptr;
    // Searched from the window's content item instead of the frame's root, so that a dialog laid
    // over the frame is found as well.
    QTRY_VERIFY((startDay = findItem(view.contentItem(), "startDay")) && startDay->isVisible());
    // A day that does not exist is named as such, and Return saves nothing.
    QQuickItem* save = findItem(view.contentItem(), "datesSave");
    QQuickItem* startProblem = findItem(view.contentItem(), "startProblem");
    QVERIFY(startDay->hasActiveFocus());
    startDay->setProperty("text", "Feb 30, 2020");
    QVERIFY(startProblem->isVisible());
    QCOMPARE(startProblem->property("text").toString(), QString("Feb 2020 has no day 30"));
    QVERIFY(!save->isEnabled());
    QTest::keyClick(&view, Qt::Key_Return);
    // Gives the dialog time to close, so that finding it still open means Return was really
    // refused.
    QTest::qWait(50);
    QVERIFY(startDay->isVisible());
    startDay->setProperty("text", "Mar 4, 2021");
    QVERIFY(!startProblem->isVisible());
    findItem(view.contentItem(), "endDay")->setProperty("text", "Jun 9, 2023");
    QVERIFY(save->isEnabled());
    click(save);
    // Typed days become midnight local time.
    QTRY_COMPARE(f.counter->start(), at(2021, 3, 4));
    QCOMPARE(f.counter->end(), at(2023, 6, 9));
    // More than two years from 2021 to 2023 match no preset, so none may be shown as chosen.
    QVERIFY(!selectedBacktestRange(*f.counter));

    // Return in a field saves good dates.
    QTRY_VERIFY(!startDay->isVisible());
    click(findItem(view.rootObject(), "customDates"));
    QTRY_VERIFY(startDay->isVisible() && startDay->hasActiveFocus());
    startDay->setProperty("text", "Jan 5, 2022");
    // Also shows the tab order: from the start field straight to the end field.
    QTest::keyClick(&view, Qt::Key_Tab);
    QVERIFY(findItem(view.contentItem(), "endDay")->hasActiveFocus());
    QTest::keyClick(&view, Qt::Key_Return);
    QTRY_COMPARE(f.counter->start(), at(2022, 1, 5));
    // Only the start was typed this time, so the end must have been filled in from the period
    // saved before.
    QCOMPARE(f.counter->end(), at(2023, 6, 9));

    // A figure's explanation by keyboard: Tab reaches the tiles in turn, Return shows it.
    QQuickItem* finalValue = findItem(view.rootObject(), "stat_Final value");
    QTRY_VERIFY(finalValue && finalValue->isVisible());
    // The focus is given as if by Tab, which is how a keyboard user would arrive.
    finalValue->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&view, Qt::Key_Return);
    QVERIFY(finalValue->property("tipShown").toBool());
    QTest::keyClick(&view, Qt::Key_Tab);
    QCOMPARE(view.activeFocusItem(), findItem(view.rootObject(), "stat_Annual return"));
    QVERIFY2(!finalValue->property("tipShown").toBool(), "leaving the tile hides its explanation");
    // Space shows the explanation and a second Space hides it again.
    QTest::keyClick(&view, Qt::Key_Space);
    QVERIFY(view.activeFocusItem()->property("tipShown").toBool());
    QTest::keyClick(&view, Qt::Key_Space);
    QVERIFY(!view.activeFocusItem()->property("tipShown").toBool());

    QVERIFY2(warnings.empty(), qPrintable(warnings.text()));
}

// The header of a real scene after a failed run: the failure and its whole text at once, Retry
// drawn beside it, and Retry runs the strategy again.
void ResultsTest::scene_failed_header_and_retry() {
    RunFixture f;
    // As in the other scene test, made before the view so that loading is covered.
    WarningLog warnings;
    QQuickView view;
    QVERIFY2(loadResultsSheet(view), qPrintable(warnings.text()));
    view.resize(1000, 870);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    MobileAutoRun& autoRun = f.attachAutoRun();
    f.tree->set_needs_backtest(true, true);
    f.advance(200);
    QVERIFY(f.waitForCalls(1));
    // Long on purpose: it must wrap over several lines to show that the header grows instead of
    // cutting the text.
    const std::string refused =
        "could not load SPY from Alpaca: Failed to connect to 127.0.0.1 port 9 after 0 ms: "
        "Couldn't connect to server; the market-data service may be down or the address wrong";
    f.runner.fail(HttpError(refused, 0, true));

    auto item = [&](const char* name) { return findItem(view.rootObject(), name); };
    QQuickItem* title = item("resultsTitle");
    QQuickItem* note = item("resultsNote");
    QQuickItem* retry = item("resultsRetry");
    QVERIFY(title && note && retry);
    QTRY_VERIFY(retry->isVisible());
    QCOMPARE(title->property("text").toString(), QString::fromUtf8("Couldn\u2019t run the backtest"));
    QCOMPARE(note->property("text").toString(), QString::fromStdString(refused));
    QVERIFY(QQuickTest::qWaitForPolish(&view));
    // More than two lines and not truncated together mean the whole reason can be read.
    QVERIFY(note->property("lineCount").toInt() > 2);
    QVERIFY(!note->property("truncated").toBool());
    QVERIFY(item("resultsRetryNote")->isVisible());
    // Beside the text, not over it.
    const QRectF noteBox = note->mapRectToScene(QRectF(0, 0, note->width(), note->height()));
    // Both boxes are mapped to the scene first, since item coordinates count from each item's own
    // corner and cannot be compared.
    const QRectF retryBox = retry->mapRectToScene(QRectF(0, 0, retry->width(), retry->height()));
    QVERIFY(!noteBox.intersects(retryBox));

    QTest::mouseClick(&view, Qt::LeftButton, {}, retryBox.center().toPoint());
    f.advance(200);
    // Only 200 ms have passed since the failure, short of the first automatic retry at 700 ms, so
    // this second run comes from the click.
    QCOMPARE(f.runner.calls.size(), std::size_t(2));
    QTRY_VERIFY(!retry->isVisible()); // busy again
    f.runner.succeed(resultOf(3));
    QTRY_VERIFY(item("resultsHeadline")->isVisible());
    QVERIFY(!retry->isVisible());

    // With results shown the failure's line is read whole too, beside Retry.
    autoRun.runNow();
    // The earlier results stay on show during this run, so its failure is reported in the status
    // line and not in the large title.
    f.advance(200);
    QVERIFY(f.waitForCalls(3));
    f.runner.fail(HttpError(refused, 0, true));
    QQuickItem* status = item("resultsStatus");
    QTRY_VERIFY(retry->isVisible());
    QCOMPARE(status->property("text").toString(),
             QString::fromUtf8("Not updated \u00b7 ") + QString::fromStdString(refused));
    QVERIFY(QQuickTest::qWaitForPolish(&view));
    // The status line too has to wrap for this text and must not be cut off.
    QVERIFY(status->property("lineCount").toInt() > 1);
    QVERIFY(!status->property("truncated").toBool());

    QVERIFY2(warnings.empty(), qPrintable(warnings.text()));
}

// Supplies main() with the application object that windows and painting need. The .moc include
// after it is required because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(ResultsTest)
#include "tst_results.moc"
