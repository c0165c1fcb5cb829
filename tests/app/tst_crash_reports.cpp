// Error reports: the repeat rule, the limit, the stored form, the hooks and the popup.

#include "reports/crash_reports.h"
#include "recording_navigation.h"
#include "test_preferences.h"
#include "reports/uncaught_errors.h"
#include "posted_calls.h"

#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QTimer>

using namespace kestrow;
using kestrow::testing::RecordingNavigation;
using kestrow::testing::runPostedCalls;
using kestrow::testing::TestPreferences;

namespace {

// The 120 milliseconds matter: the stored and text forms print them as ".120", so a change here
// also breaks the expected strings below.
const QDateTime kStart(QDate(2024, 3, 5), QTime(14, 7, 9, 120));

// Titles come in the order of the list, newest first, so a test can compare kinds of error and
// their order in one go.
QStringList titles() {
    QStringList out;
    for (const CrashReport& report : CrashReports::reports())
        out.append(report.title());
    return out;
}

// The reports as the preference holds them, once the last save has landed.
QJsonArray storedReports(TestPreferences& preferences, qsizetype expected) {
    // Lives outside the lambda so that a timeout still returns the last list read. The result of
    // the wait is dropped, so a caller has to check the size or contents itself.
    QJsonArray list;
    (void)QTest::qWaitFor(
        [&] {
            // A missing key or broken text parses to an empty array, so the wait goes on instead
            // of failing.
            list =
                QJsonDocument::fromJson(
                    preferences.stored().value(QStringLiteral("crash_reports")).toString().toUtf8())
                    .array();
            // Only the number of entries ends the wait; the callers compare the contents.
            return list.size() == expected;
        },
        5000);
    return list;
}

// Kept at file level because a Qt message handler is a plain function pointer and cannot capture
// anything. init() does not clear it, so a test that reads it clears it first.
QStringList messagesSeenBefore;
QtMessageHandler testHandler = nullptr;
// Keeps the text and drops the message type, so criticals and warnings stand side by side in the
// order they came.
void rememberingHandler(QtMsgType, const QMessageLogContext&, const QString& message) {
    messagesSeenBefore.append(message);
}

} // namespace

// The functions of CrashReports are static, so the tests share one list, clock and strategy
// source. Qt Test calls initTestCase() once and init() before each test function and each data
// row; a slot ending in _data supplies the rows for its namesake.
class TestCrashReports : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The handler that was there before install must still see every message.
        testHandler = qInstallMessageHandler(rememberingHandler);
        // The callback holds a reference to this local, so the function waits here until install
        // has reported back.
        bool installed = false;
        CrashReports::install([&installed] { installed = true; });
        QTRY_VERIFY(installed);
    }

    // Puts the shared state back to empty, so the counts and expected lists in the tests hold
    // whatever ran before. Registered secrets are the exception.
    void init() {
        preferences_.reset();
        CrashReports::resetForTests();
        now_ = kStart;
        // The lambda reads now_ at every call, so a test moves time just by assigning to now_.
        CrashReports::setClock([this] { return now_; });
        // Replaces any source an earlier test left behind, such as the one that throws.
        CrashReports::setStrategySource({});
    }

    // Each step is "second:text"; the expected reports are newest first.
    void dropsOnlyARepeatOfTheLastTextWithinTenSeconds_data() {
        // Steps are split at spaces, so a text in this column must not contain one.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("kept");
        // The report at 5 s is dropped. The one at 10 s is kept because its age is measured from
        // the report kept at 0 s, and exactly 10 s is already outside the window. Measured from
        // the dropped one it would be only 5 s, and would be lost.
        QTest::newRow("0, 5, 10 s") << "0:boom 5:boom 10:boom"
                                    << "10:boom 0:boom";
        // Nine seconds is still inside the window, so only the first report stays.
        QTest::newRow("just under 10 s") << "0:boom 9:boom"
                                         << "0:boom";
        QTest::newRow("two texts") << "0:a 1:b"
                                   << "1:b 0:a";
        // The second "a" comes 2 s after the first but is kept, since only the newest report is
        // compared and that one is "b".
        QTest::newRow("back to the first") << "0:a 1:b 2:a"
                                           << "2:a 1:b 0:a";
    }

    void dropsOnlyARepeatOfTheLastTextWithinTenSeconds() {
        QFETCH(QString, steps);
        QFETCH(QString, kept);
        RecordingNavigation navigation;
        for (const QString& step : steps.split(' ')) {
            // The clock has to move before record() runs, because the report takes its time from
            // it. "10:boom" sets it to kStart plus 10 s.
            now_ = kStart.addSecs(step.section(':', 0, 0).toInt());
            // The empty argument is the stack, and false asks for no popup.
            CrashReports::record(QStringLiteral("Backtest error"), step.section(':', 1), {}, false);
        }
        QStringList seen;
        // Turns each report back into the "second:text" form, so 10 s after kStart with "boom"
        // reads "10:boom" and one string comparison checks times, texts and order.
        for (const CrashReport& report : CrashReports::reports())
            seen.append(QStringLiteral("%1:%2").arg(kStart.secsTo(report.time)).arg(report.error));
        QCOMPARE(seen.join(' '), kept);
    }

    void keepsTheNewestTwentyAndStoresExactlyThose() {
        RecordingNavigation navigation;
        // The clock stands still here, so the texts must differ or the repeat rule would drop
        // them. With 21 reports and a limit of 20, "error 1" is the one that falls out.
        for (int i = 1; i <= 21; ++i)
            CrashReports::record(QStringLiteral("Cloud save"), QStringLiteral("error %1").arg(i),
                                 {}, false);
        QCOMPARE(CrashReports::reports().size(), 20);
        QCOMPARE(CrashReports::reports().first().error, QStringLiteral("error 21"));
        QCOMPARE(CrashReports::reports().last().error, QStringLiteral("error 2"));

        // Saving finishes after record() has returned, so the stored list has to be waited for.
        const QJsonArray stored = storedReports(preferences_, 20);
        QCOMPARE(stored.size(), 20);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(stored[i].toObject().value("error").toString(),
                     CrashReports::reports()[i].error);
    }

    // The blank line in the stack given here is already gone in the stored form.
    void storesEachReportInItsJsonForm() {
        RecordingNavigation navigation;
        CrashReports::record(QStringLiteral("Uncaught error"), QStringLiteral("line one\nline two"),
                             QStringLiteral("#0 a\n\n#1 b"), false, QStringLiteral("building"));
        // This wait comes first because the raw text read below is only there once the save has
        // landed.
        const QJsonArray stored = storedReports(preferences_, 1);
        QCOMPARE(stored.size(), 1);
        // Key order matters to whoever reads the copied text, so compare the raw text.
        const QString raw = preferences_.stored().value(QStringLiteral("crash_reports")).toString();
        // Inside the raw literals \n stays a backslash and an n, which is how JSON writes the line
        // break passed to record(). The device text depends on the build and machine, so it is
        // filled in and not spelled out. With no strategy, the key is still written, as null.
        const QString expected =
            QStringLiteral(R"([{"time":"2024-03-05T14:07:09.120","kind":"Uncaught error",)"
                           R"("error":"line one\nline two","stack":"#0 a\n#1 b","device":"%1",)"
                           R"("where":"building","strategy":null}])")
                .arg(CrashReports::_device());
        QCOMPARE(raw, expected);
    }

    // Missing or unreadable fields get a fallback, while a "where" of the wrong type throws.
    void readsStoredReportsWithTheirFallbacks() {
        const json::Value list = json::parse(R"([
            {"time":"not a date","error":"no kind","stack":"","device":"d","where":null,
             "strategy":null},
            {"time":"2024-03-05T14:07:09.120123","kind":"Cloud sync","error":42,
             "where":"w","strategy":"s"}
        ])");
        // An unreadable time falls back to the real current time, not the test clock, so the check
        // compares with the system clock and allows one second of slack.
        const QDateTime before = QDateTime::currentDateTime();
        const CrashReport first = CrashReport::fromJson(list.asArray()[0].asObject());
        QCOMPARE(first.kind, QStringLiteral("Error"));
        QVERIFY(first.time >= before.addSecs(-1));
        QCOMPARE(first.where, std::nullopt);

        const CrashReport second = CrashReport::fromJson(list.asArray()[1].asObject());
        // The stored time has microseconds; .120123 is cut to .120 and so equals kStart.
        QCOMPARE(second.time, kStart);
        // A number in "error" is turned into text, unlike a number in "where", which is an error.
        QCOMPARE(second.error, QStringLiteral("42"));
        QCOMPARE(second.stack, QString());
        QCOMPARE(second.where, QStringLiteral("w"));
        QCOMPARE(second.strategy, QStringLiteral("s"));

        // The thrown TypeError is what lets one bad entry spoil a whole stored list when it is
        // loaded.
        QVERIFY_THROWS_EXCEPTION(
            TypeError, CrashReport::fromJson(json::parse(R"({"error":"e","where":3})").asObject()));
    }

    void loadsTheStoredListOnlyWhenAllOfItReads_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("loaded");
        QTest::newRow("two reports") << R"([{"error":"newer"},{"error":"older","strategy":"x"}])"
                                     << QStringList{"newer", "older"};
        // The first entry is fine on its own, yet nothing loads: the list is taken whole or not at
        // all.
        QTest::newRow("a bad where spoils the list")
            << R"([{"error":"fine"},{"error":"bad","where":[1]}])" << QStringList{};
        QTest::newRow("an entry that is not an object")
            << R"([{"error":"fine"},7])" << QStringList{};
        QTest::newRow("not a list") << R"({"error":"x"})" << QStringList{};
        // Even text that does not parse must let install finish, or the wait in the test would
        // time out.
        QTest::newRow("not JSON") << "[{" << QStringList{};
    }

    void loadsTheStoredListOnlyWhenAllOfItReads() {
        QFETCH(QString, stored);
        QFETCH(QStringList, loaded);
        bool written = false;
        // Puts the row's text straight into the preference, past the report code, so that
        // malformed lists can be tried too.
        Preferences::getInstance([&](Preferences* p) {
            p->setString(QStringLiteral("crash_reports"), stored, [&](bool) { written = true; });
        });
        QTRY_VERIFY(written);
        // Done only after the write is confirmed, so that the install below starts from a fresh
        // Preferences instance. init() emptied the reports, so any titles found afterwards came
        // from the store.
        Preferences::forgetInstance();
        bool installed = false;
        CrashReports::install([&installed] { installed = true; });
        QTRY_VERIFY(installed);
        QCOMPARE(titles(), loaded);
    }

    void writesTheTextForm() {
        CrashReport report;
        report.time = kStart;
        report.kind = QStringLiteral("Backtest error");
        report.error = QStringLiteral("Bad thing\nmore");
        report.device = QStringLiteral("dev");
        // A set but empty "where" counts as none: the expected text has no "While" line. An empty
        // stack is written as "(none)", and a missing strategy leaves out its whole section.
        report.where = QStringLiteral("");
        QCOMPARE(report.toText(),
                 QStringLiteral("Kestrow error report\nTime: 2024-03-05T14:07:09.120\n"
                                "Kind: Backtest error\nDevice: dev\n\nError:\n"
                                "Bad thing\nmore\n\nStack:\n(none)\n"));
        report.where = QStringLiteral("running");
        report.stack = QStringLiteral("#0 f");
        report.strategy = QStringLiteral("Backtest period: 2020-01-01 to 2021-01-01\n{}");
        QCOMPARE(report.toText(),
                 QStringLiteral("Kestrow error report\nTime: 2024-03-05T14:07:09.120\n"
                                "Kind: Backtest error\nDevice: dev\nWhile: running\n\nError:\n"
                                "Bad thing\nmore\n\nStack:\n#0 f\n\nStrategy:\n"
                                "Backtest period: 2020-01-01 to 2021-01-01\n{}\n"));
        // The title is the first line of the error; "more" is left out.
        QCOMPARE(report.title(), QStringLiteral("Bad thing"));
    }

    void trimsLongStacksAndIgnoresBlankLines() {
        QStringList lines;
        // Makes 90 lines, every second one only spaces. If blank lines counted towards the limit,
        // the fortieth line would be frame 20 and not frame 40.
        for (int i = 1; i <= 45; ++i)
            lines << QStringLiteral("#%1 frame").arg(i) << QStringLiteral("   ");
        const QStringList trimmed = CrashReports::_trim(lines.join('\n')).split('\n');
        // 40 frames plus one closing line that counts the rest, 45 - 40 = 5.
        QCOMPARE(trimmed.size(), 41);
        QCOMPARE(trimmed[39], QStringLiteral("#40 frame"));
        QCOMPARE(trimmed[40], QStringLiteral("… 5 more lines"));
        // A line holding just a space is dropped like an empty one.
        QCOMPARE(CrashReports::_trim(QStringLiteral("a\n\n \nb")), QStringLiteral("a\nb"));
        QCOMPARE(CrashReports::_trim(QString()), QString());
    }

    void namesTheWindowOnlyOnceTheRootScreenExists() {
        RecordingNavigation navigation;
        // The closing .+ would also accept a window size, which is why the layout text is ruled
        // out by a check of its own.
        const QRegularExpression withoutSize(
            QStringLiteral("^Kestrow 1\\.0\\.0 build 23 \\((release|debug)\\) · linux .+$"));
        CrashReports::setStrategySource([] { return QStringLiteral("the strategy"); });
        CrashReports::record(QStringLiteral("Backtest error"), QStringLiteral("early"), {}, false);
        // Taken as a copy, because the next record() puts another report at the front of the list.
        const CrashReport early = CrashReports::reports().first();
        QVERIFY2(withoutSize.match(early.device).hasMatch(), qPrintable(early.device));
        QVERIFY(!early.device.contains(QStringLiteral("phone layout")));
        // A source is set, but without a root screen the report carries no strategy.
        QCOMPARE(early.strategy, std::nullopt);

        // Giving the fake navigation a size is what makes the root screen count as present; from
        // here on the device text names the window and the strategy is read.
        navigation.size = QSize(1200, 870);
        CrashReports::record(QStringLiteral("Backtest error"), QStringLiteral("later"), {}, false);
        const CrashReport later = CrashReports::reports().first();
        QVERIFY(later.device.endsWith(QStringLiteral(" · 1200×870 phone layout")));
        QCOMPARE(later.strategy, QStringLiteral("the strategy"));

        // The return type is spelled out because a lambda that only throws would otherwise return
        // void and not fit the source. A failing source must not cost the report: its message goes
        // in the strategy's place.
        CrashReports::setStrategySource([]() -> QString { throw StateError("no tree"); });
        CrashReports::record(QStringLiteral("Backtest error"), QStringLiteral("broken"), {}, false);
        QCOMPARE(CrashReports::reports().first().strategy,
                 QStringLiteral("(could not read the strategy: no tree)"));
    }

    void opensOnePopupAtATimeAndOnlyWithARootScreen() {
        RecordingNavigation navigation;
        CrashReports::record(QStringLiteral("Uncaught error"), QStringLiteral("before root"));
        // Runs whatever was queued, so the empty popup list means that none was asked for, not
        // that one is still waiting.
        runPostedCalls();
        QVERIFY(navigation.popups.isEmpty());
        QCOMPARE(CrashReports::reports().size(), 1);

        navigation.size = QSize(800, 600);
        CrashReports::record(QStringLiteral("Uncaught error"), QStringLiteral("first"));
        // The popup waits for the event loop, never opening inside the recording call.
        QVERIFY(navigation.popups.isEmpty());
        QTRY_COMPARE(navigation.popups, QStringList{"first"});
        // This report arrives while the first popup is open. It is stored but gets no popup, not
        // even after the first one closes.
        CrashReports::record(QStringLiteral("Uncaught error"), QStringLiteral("second"));
        CrashReports::record(QStringLiteral("Cloud save"), QStringLiteral("silent"), {}, false);
        runPostedCalls();
        QCOMPARE(navigation.popups, QStringList{"first"});
        // "before root", "first", "second" and "silent": every report is kept, with or without a
        // popup.
        QCOMPARE(CrashReports::reports().size(), 4);

        navigation.closePopup();
        CrashReports::record(QStringLiteral("Uncaught error"), QStringLiteral("third"));
        // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
        QTRY_COMPARE(navigation.popups, (QStringList{"first", "third"}));
    }

    void copiesAllReportsWithTheirCount() {
        RecordingNavigation navigation;
        navigation.size = QSize(800, 600);
        for (const char* text : {"one", "two", "three"})
            CrashReports::record(QStringLiteral("Cloud save"), text, {}, false);
        CrashReports::instance().copyAll();
        // Splitting at the separator gives one part per report, newest first, so "three" is in the
        // first part and "one" in the last.
        const QStringList parts = navigation.clipboard.split(QStringLiteral("\n\n---\n\n"));
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0], CrashReports::reports()[0].toText());
        QVERIFY(parts[0].contains(QStringLiteral("\nthree\n")));
        QVERIFY(parts[2].contains(QStringLiteral("\none\n")));
        QCOMPARE(navigation.snackBars, QStringList{"3 reports copied (4 s, queued)"});

        // Copying a single report replaces the clipboard with exactly the given text and shows a
        // message without a count.
        CrashReports::_copyReport(QStringLiteral("just this"));
        QCOMPARE(navigation.clipboard, QStringLiteral("just this"));
        QCOMPARE(navigation.snackBars.last(), QStringLiteral("Report copied (4 s, queued)"));
    }

    void clearEmptiesTheListAndTheStore() {
        RecordingNavigation navigation;
        CrashReports::record(QStringLiteral("Cloud save"), QStringLiteral("x"), {}, false);
        // Waits for the report to reach the store first, so that the empty list found later is
        // known to come from clear().
        QCOMPARE(storedReports(preferences_, 1).size(), 1);
        bool cleared = false;
        CrashReports::clear([&cleared] { cleared = true; });
        QTRY_VERIFY(cleared);
        QVERIFY(CrashReports::reports().isEmpty());
        // Clearing writes an empty list; the key itself stays.
        QCOMPARE(preferences_.stored().value(QStringLiteral("crash_reports")).toString(),
                 QStringLiteral("[]"));
    }

    void recordsToolkitErrorsAfterThePreviousHandlerSawThem() {
        RecordingNavigation navigation;
        messagesSeenBefore.clear();
        qCritical("scene graph failed");
        // Sent as critical like the line above, yet it makes no report: overflow messages of this
        // form are filtered out, though the previous handler still sees them.
        qCritical("A RenderFlex overflowed by 3 pixels");
        qWarning("only a warning");
        // Message handlers run inside the logging call, so there is nothing to wait for.
        QCOMPARE(messagesSeenBefore,
                 (QStringList{"scene graph failed", "A RenderFlex overflowed by 3 pixels",
                              "only a warning"}));
        QCOMPARE(titles(), QStringList{"scene graph failed"});
        QCOMPARE(CrashReports::reports().first().kind, CrashReports::kToolkitKind);
    }

    void recordsQmlErrorsWithTheirPlaceInTheSource() {
        RecordingNavigation navigation;
        QQmlEngine engine;
        // Has to come before create(), since the error is raised while the object is being
        // completed.
        CrashReports::watchQmlEngine(engine);
        QQmlComponent component(&engine);
        // The failing call is on the third line of this source, hence the ":3" in the expected
        // place. The source comes from memory, so the address serves only as its name.
        component.setData(
            "import QtQml\nQtObject {\n    Component.onCompleted: undefined.call()\n}\n",
            QUrl(QStringLiteral("qrc:/qt/qml/Kestrow/Broken.qml")));
        // Declared after the engine and the component, so the object is destroyed before them.
        std::unique_ptr<QObject> object(component.create());
        // The error in the handler does not stop the object from being created.
        QVERIFY(object);
        QCOMPARE(CrashReports::reports().size(), 1);
        const CrashReport& report = CrashReports::reports().first();
        QCOMPARE(report.kind, CrashReports::kToolkitKind);
        QVERIFY2(report.error.contains(QStringLiteral("TypeError")), qPrintable(report.error));
        QCOMPARE(report.where, QStringLiteral("qrc:/qt/qml/Kestrow/Broken.qml:3"));
    }

    void recordsErrorsNothingCaughtAndGoesOn() {
        RecordingNavigation navigation;
        bool after = false;
        // Nothing on the way up from the timer catches this, so it leaves the callback and enters
        // the event loop. The GuardedApplication made in main() is there for such errors.
        QTimer::singleShot(0, [] { throw StateError("lost in a timer"); });
        // Fires after the throwing timer, so it only runs if the event loop survived the
        // exception.
        QTimer::singleShot(5, [&after] { after = true; });
        QTRY_VERIFY(after);
        QCOMPARE(titles(), QStringList{"lost in a timer"});
        QCOMPARE(CrashReports::reports().first().kind, QStringLiteral("Uncaught error"));
    }

    void ignoresErrorsOfTheTestHarness() {
        RecordingNavigation navigation;
        // Kind and text are ordinary; the QtTest path in the stack is what marks the error as the
        // harness's own.
        CrashReports::record(QStringLiteral("Toolkit error"), QStringLiteral("harness"),
                             QStringLiteral("at /usr/lib/qt6/qml/QtTest/TestCase.qml:120"));
        QVERIFY(CrashReports::reports().isEmpty());
    }

    void redactsKeysTokensAndKeyBearingAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The "sk-" prefix stays readable, and the full stop that ends the sentence is not taken
        // as part of the key.
        QTest::newRow("AI key") << "Incorrect API key provided: sk-proj-AbC123xyz987_-QQ."
                                << "Incorrect API key provided: sk-[redacted].";
        QTest::newRow("bearer") << "Authorization: Bearer eyJhbGciOi.J9.x-y_z"
                                << "Authorization: Bearer [redacted]";
        // Masking stops at the ampersand, so the parameter after the key survives.
        QTest::newRow("query key") << "GET https://h/v1/x?key=AIzaSyA-123&alt=json failed"
                                   << "GET https://h/v1/x?key=[redacted]&alt=json failed";
        QTest::newRow("query token") << "https://h/p?a=1&access_token=abc.def"
                                     << "https://h/p?a=1&access_token=[redacted]";
        // The value ends at the comma, which keeps the status readable.
        QTest::newRow("market-data header") << "APCA-API-SECRET-KEY: s3cr3tValue, status 403"
                                            << "APCA-API-SECRET-KEY: [redacted], status 403";
        QTest::newRow("json fields")
            << R"({"apikey":"AK123","apisecret":"xyz","from":"2020"})"
            << R"({"apikey":"[redacted]","apisecret":"[redacted]","from":"2020"})";
        // Nothing around this value gives it away; it is masked only because the test registers it
        // first.
        QTest::newRow("registered secret") << "failed for PKSECRETVALUE99"
                                           << "failed for [redacted]";
        QTest::newRow("plain text") << "not enough price history"
                                    << "not enough price history";
    }

    // Each row registers its secrets in order, as "holder=value" ("=value" for none). Secrets
    // live for the run, so every row has keys of its own.
    void redactsEveryRunOfASecret_data() {
        QTest::addColumn<QStringList>("registered");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Imitates a key typed into a field, one registration per keystroke: for "ABC" the steps
        // end in "=A", "=AB" and "=ABC".
        const auto typing = [](const QString& holder, const QString& key) {
            QStringList steps;
            for (int n = 1; n <= key.size(); ++n) steps << holder + "=" + key.left(n);
            return steps;
        };
        const QString a = "AYID7Q2W9E4R1T5Y6U8I";
        QTest::newRow("typed key") << typing("alpaca_api_key", a) << "key " + a + " refused"
                                   << "key [redacted] refused";
        const QString b = "BYID7Q2W9E4R1T5Y6U8I";
        // The text holds nine characters from the middle of the key, "D7Q2W9E4R", and not its
        // start; that is still enough to be masked.
        QTest::newRow("a run of the typed key")
            << typing("alpaca_api_key", b) << "key " + b.mid(3, 9) + " refused"
            << "key [redacted] refused";
        const QString c = "CYID7Q2W9E4R1T5Y6U8I";
        QStringList shorterFirst;
        // Registers the lengths 8 to 20 without a holder, shortest first. If the 8-character one
        // were replaced first, the other 12 characters would stay in the text, so the longest
        // match has to win.
        for (int n = 8; n <= c.size(); ++n) shorterFirst << "=" + c.left(n);
        QTest::newRow("shorter ones registered first") << shorterFirst << "x" + c + "y" << "x[redacted]y";
        const QString d = "DYID7Q2W9E4R1T5Y6U8I";
        // The first seven characters stay readable, while the eight in "7Q2W9E4R" are masked: a
        // run counts from eight on.
        QTest::newRow("seven characters are no run")
            << typing("alpaca_api_key", d) << d.left(7) + " " + d.mid(4, 8)
            << d.left(7) + " [redacted]";
        // The holder goes back from 20 to 19 characters. The last eight characters of the text end
        // in the deleted one, so both the shorter and the longer value must still be known.
        QTest::newRow("backspace keeps the shorter value")
            << typing("alpaca_api_key", d) + QStringList{"alpaca_api_key=" + d.left(19)}
            << d.left(19) + "!" + d.mid(12) << "[redacted]![redacted]";
        // A new value under the same holder does not release the old one.
        QTest::newRow("a replaced key stays masked")
            << QStringList{"openai_api_key=EOLDKEY-0123456789", "openai_api_key=ENEWKEY-9876543210"}
            << "EOLDKEY-0123456789 ENEWKEY-9876543210" << "[redacted] [redacted]";
        const QString f = "FYID7Q2W9E4R1T5Y6U8I";
        // The secret's value is also the first ten characters of the key. Registering the longer
        // value under the other holder must leave both masked.
        QTest::newRow("another holder's value stays")
            << QStringList{"alpaca_api_secret=" + f.left(10), "alpaca_api_key=" + f}
            << f.left(10) + " " + f << "[redacted] [redacted]";
    }

    void redactsEveryRunOfASecret() {
        QFETCH(QStringList, registered);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        for (const QString& entry : registered) {
            // Splits at the first equals sign, so "=value" gives an empty holder.
            const qsizetype equals = entry.indexOf(QLatin1Char('='));
            CrashReports::addSecret(entry.mid(equals + 1), entry.left(equals));
        }
        QCOMPARE(redactSecrets(text), expected);
    }

    void redactsKeysTokensAndKeyBearingAddresses() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Registered before any redaction, since masking only knows the values added so far.
        CrashReports::addSecret(QStringLiteral("PKSECRETVALUE99"));
        QCOMPARE(redactSecrets(text), expected);

        RecordingNavigation navigation;
        // The same text goes in as error, stack and place, to show that each field is already
        // redacted in the stored report and not only when it is copied out.
        CrashReports::record(QStringLiteral("Backtest error"), text, text, false, text);
        const CrashReport& report = CrashReports::reports().first();
        QCOMPARE(report.error, expected);
        QCOMPARE(report.stack, expected);
        QCOMPARE(report.where, expected);
    }

private:
    TestPreferences preferences_;
    // Read by the clock that init() sets, through this object, which main() keeps alive for the
    // whole run.
    QDateTime now_ = kStart;
};

// Written out by hand because the tests need a GuardedApplication, which must exist before any
// test runs the event loop. The exit code is the result of qExec, so 0 means that all tests
// passed.
int main(int argc, char** argv) {
    GuardedApplication app(argc, argv);
    TestCrashReports test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_crash_reports.moc"
