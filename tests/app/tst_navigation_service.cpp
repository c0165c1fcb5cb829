// What C++ asks of the screens through NavigationService: snack bars (one shown at a time, the
// others waiting in turn, some with an action), pages, dialogs and pickers that hand back the
// user's choice; and the recording replacement that C++ flows are tested against.

#include "fake_scheduler.h"
#include "navigation/navigation_service.h"
#include "recording_navigation.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrow;
using kestrow::testing::RecordingNavigation;

namespace {

QString shown() {
    NavigationService& service = NavigationService::instance();
    return service.snackBarShown() ? service.snackBarText() : QStringLiteral("<none>");
}

// The closing nullopt makes this a plain dialog: dialogRequested then carries false as its fifth
// argument, where the "Rename" prompt with its text "Old" carries true.
const DialogRequest kDiscard{QStringLiteral("Discard unsaved changes?"),
                             QStringLiteral("“Momentum” has changes that are not saved."),
                             {QStringLiteral("Cancel"), QStringLiteral("Discard")},
                             std::nullopt};

// A flow in the way the pages' C++ will use the service: ask, then open and close the routes.
void openAfterAsking(bool unsaved, const QString& path) {
    // The path is copied into the lambda because the dialog's answer may come after
    // openAfterAsking has returned, when its reference parameter can no longer be relied on.
    auto open = [path] {
        NavigationService::instance().push(QStringLiteral("studio/MobileStudioPage.qml"),
                                           {{QStringLiteral("path"), path}});
        // Comes after the push, and the recorded routes are compared in that order: "push …" and
        // then "pop to first".
        NavigationService::instance().popToFirst();
    };
    if (!unsaved) {
        open();
        return;
    }
    // The callback owns a copy of open for the same reason. Any answer but "Discard", including
    // the empty button of a dialog closed without one, leaves the routes alone.
    NavigationService::instance().showDialog(kDiscard, [open](const DialogAnswer& answer) {
        if (answer.button == QLatin1String("Discard")) open();
    });
}

} // namespace

// The tests share one NavigationService and one clock_, so each must leave no snack bar and no
// root screen behind; cleanup() sees to that even after a failed check.
class TestNavigationService : public QObject {
    Q_OBJECT

private slots:
    // With the fake clock installed, snack bar seconds pass only through clock_.advance(). Its
    // time carries over from test to test, so tests count from where they start.
    void init() { Scheduler::setInstance(&clock_); }

    void cleanup() {
        // One dismissal is not enough: it brings up the next snack bar in the queue, so this
        // repeats until none is left.
        while (NavigationService::instance().snackBarShown())
            NavigationService::instance().dismissSnackBar();
        // Back to no root screen, the state withoutARootScreenDialogsAndPickersAnswerAsClosed()
        // starts from.
        NavigationService::instance().attachRoot(nullptr);
        Scheduler::setInstance(nullptr);
    }

    void showSnackBarReplacesTheShownOneAndKeepsThoseWaiting() {
        NavigationService& service = NavigationService::instance();
        service.queueSnackBar(QStringLiteral("first"), 4);
        service.queueSnackBar(QStringLiteral("waiting"), 4);
        showSnackBar(QStringLiteral("now"));
        QCOMPARE(shown(), QStringLiteral("now"));
        // The 3 seconds come from showSnackBar itself. The queued ones asked for 4, so this also
        // shows that the time was replaced along with the text.
        QCOMPARE(service.snackBarSeconds(), 3);

        // "waiting" comes next and not "first": the replaced snack bar is dropped, not put back in
        // the queue.
        service.dismissSnackBar();
        QCOMPARE(shown(), QStringLiteral("waiting"));
        service.dismissSnackBar();
        QCOMPARE(shown(), QStringLiteral("<none>"));
    }

    void aSnackBarTimesOutAfterItsSecondsAndTheNextFollows() {
        NavigationService& service = NavigationService::instance();
        service.queueSnackBar(QStringLiteral("first"), 4);
        service.queueSnackBar(QStringLiteral("second"), 3);
        // 4 seconds are 4000 ms, so at 3999 the first is still up and one more millisecond ends
        // it.
        clock_.advance(3999);
        QCOMPARE(shown(), QStringLiteral("first"));
        clock_.advance(1);
        QCOMPARE(shown(), QStringLiteral("second"));
        // The second one's 3 seconds count from its appearance at 4000 ms, not from when it was
        // queued, so it goes at 7000 ms.
        clock_.advance(3000);
        QCOMPARE(shown(), QStringLiteral("<none>"));
    }

    void anActionSnackBarClearsTheQueueAndStaysUntilActedOn() {
        NavigationService& service = NavigationService::instance();
        service.queueSnackBar(QStringLiteral("saved"), 4);
        service.queueSnackBar(QStringLiteral("waiting"), 4);
        int undone = 0;
        service.showActionSnackBar(QStringLiteral("Block deleted"), QStringLiteral("Undo"),
                                   [&undone] { ++undone; });
        QCOMPARE(shown(), QStringLiteral("Block deleted"));
        QCOMPARE(service.snackBarAction(), QStringLiteral("Undo"));
        // A minute is far beyond the 4 seconds of "saved", so neither a time-out of its own nor
        // the one left from the replaced snack bar takes the action away.
        clock_.advance(60'000);
        QCOMPARE(shown(), QStringLiteral("Block deleted"));

        service.triggerSnackBarAction();
        QCOMPARE(undone, 1);
        QCOMPARE(shown(), QStringLiteral("<none>")); // the waiting ones went with the queue
        // The action was used up by the first press; a second press finds nothing to run and the
        // count stays at 1.
        service.triggerSnackBarAction();
        QCOMPARE(undone, 1);
    }

    void pagesAreRequestedFromTheRootScreen() {
        NavigationService& service = NavigationService::instance();
        // The spies have to exist before the calls, since they record only what is emitted after
        // they connect.
        QSignalSpy pushed(&service, &NavigationService::pushRequested);
        QSignalSpy popped(&service, &NavigationService::popRequested);
        QSignalSpy toFirst(&service, &NavigationService::popToFirstRequested);
        // No root screen is attached here, yet the request still goes out as a signal. Dialogs and
        // pickers differ: without a root they are answered at once.
        service.push(QStringLiteral("common/CrashReportsPage.qml"), {{"filter", "all"}});
        service.pop();
        service.popToFirst();
        QCOMPARE(pushed.size(), 1);
        QCOMPARE(pushed[0][0].toString(), QStringLiteral("common/CrashReportsPage.qml"));
        QCOMPARE(pushed[0][1].toMap().value("filter").toString(), QStringLiteral("all"));
        QCOMPARE(popped.size(), 1);
        QCOMPARE(toFirst.size(), 1);
    }

    void aDialogHandsBackTheButtonPressed_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("Cancel") << QStringLiteral("Cancel");
        QTest::newRow("Discard") << QStringLiteral("Discard");
        // A null string stands for a dialog closed by other means than its buttons.
        QTest::newRow("closed without a button") << QString();
    }

    void aDialogHandsBackTheButtonPressed() {
        QFETCH(QString, button);
        NavigationService& service = NavigationService::instance();
        // A bare QObject is enough as root: it makes the service send the request out, and the
        // test then answers in the screen's place.
        QObject root;
        service.attachRoot(&root);
        QSignalSpy asked(&service, &NavigationService::dialogRequested);
        // A list and not a single value, so that a callback run twice would show as a second
        // entry.
        QStringList answers;
        service.showDialog(kDiscard, [&](const DialogAnswer& a) { answers << a.button; });
        QCOMPARE(asked.size(), 1);
        // The first signal argument is the request's number, which the answer must carry to reach
        // the right callback.
        const int request = asked[0][0].toInt();
        QCOMPARE(asked[0][1].toString(), kDiscard.title);
        QCOMPARE(asked[0][2].toString(), kDiscard.text);
        QCOMPARE(asked[0][3].toStringList(), kDiscard.buttons);
        QCOMPARE(asked[0][4].toBool(), false);

        service.answerDialog(request + 1, QStringLiteral("Discard")); // no such request
        QVERIFY(answers.isEmpty());
        service.answerDialog(request, button);
        // Were this accepted, the "Cancel" row would end with Cancel and Discard; the callback
        // runs once and the first answer stands.
        service.answerDialog(request, QStringLiteral("Discard")); // answered already
        QCOMPARE(answers, QStringList{button});
    }

    void aPromptHandsBackItsText() {
        NavigationService& service = NavigationService::instance();
        QObject root;
        service.attachRoot(&root);
        QSignalSpy asked(&service, &NavigationService::dialogRequested);
        std::optional<DialogAnswer> answer;
        // The fourth field turns the dialog into a prompt: the signal's fifth argument becomes
        // true and the sixth carries the text to start from.
        service.showDialog({QStringLiteral("Rename"), {}, {"Cancel", "OK"}, QStringLiteral("Old")},
                           [&](const DialogAnswer& a) { answer = a; });
        QCOMPARE(asked[0][4].toBool(), true);
        QCOMPARE(asked[0][5].toString(), QStringLiteral("Old"));
        service.answerDialog(asked[0][0].toInt(), QStringLiteral("OK"), QStringLiteral("New"));
        // Checked without running the event loop, so the callback must have run inside
        // answerDialog().
        QVERIFY(answer);
        QCOMPARE(answer->button, QStringLiteral("OK"));
        QCOMPARE(answer->text, QStringLiteral("New"));
    }

    void aPickerHandsBackTheValueChosen() {
        NavigationService& service = NavigationService::instance();
        QObject root;
        service.attachRoot(&root);
        QSignalSpy asked(&service, &NavigationService::pickerRequested);
        QVariantList picked;
        const auto keep = [&picked](const QVariant& v) { picked << v; };
        // Two pickers for the same page are open at once, with one callback for both; only their
        // request numbers tell them apart.
        service.pick(QStringLiteral("studio/MobileTickerSearch.qml"), {{"ticker", "SPY"}}, keep);
        service.pick(QStringLiteral("studio/MobileTickerSearch.qml"), {}, keep);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0][1].toString(), QStringLiteral("studio/MobileTickerSearch.qml"));
        // Answered in reverse order, so the list starts with the second picker's invalid value and
        // then holds "AAPL" from the first.
        service.answerPicker(asked[1][0].toInt(), QVariant()); // closed without a choice
        service.answerPicker(asked[0][0].toInt(), QStringLiteral("AAPL"));
        QCOMPARE(picked, QVariantList({QVariant(), QStringLiteral("AAPL")}));
    }

    void withoutARootScreenDialogsAndPickersAnswerAsClosed() {
        NavigationService& service = NavigationService::instance();
        QSignalSpy asked(&service, &NavigationService::dialogRequested);
        std::optional<DialogAnswer> answer;
        service.showDialog(kDiscard, [&](const DialogAnswer& a) { answer = a; });
        // The callback has already run when showDialog() returns, so a flow is not left waiting
        // for a screen that does not exist.
        QVERIFY(answer);
        QCOMPARE(answer->button, QString());
        // The optional around the QVariant tells a callback that never ran from one that was
        // handed an invalid value, which means closed without a choice.
        std::optional<QVariant> picked;
        service.pick(QStringLiteral("x.qml"), {}, [&](const QVariant& v) { picked = v; });
        QVERIFY(picked && !picked->isValid());
        QCOMPARE(asked.size(), 0);
    }

    void flowsAreTestedAgainstTheRecordingService_data() {
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("routes");
        const QStringList opened{
            R"(push studio/MobileStudioPage.qml {"path":"strat_files/a.json"})", "pop to first"};
        // No dialog is expected in this row, so its button is never used.
        QTest::newRow("nothing unsaved") << false << QString() << opened;
        QTest::newRow("Cancel") << true << QStringLiteral("Cancel") << QStringList();
        QTest::newRow("Discard") << true << QStringLiteral("Discard") << opened;
    }

    void flowsAreTestedAgainstTheRecordingService() {
        QFETCH(bool, unsaved);
        QFETCH(QString, button);
        QFETCH(QStringList, routes);
        // Must exist before the flow runs: openAfterAsking() knows only
        // NavigationService::instance(), and its calls are to land in this recorder.
        RecordingNavigation navigation;
        navigation.size = QSize(900, 700);
        openAfterAsking(unsaved, QStringLiteral("strat_files/a.json"));
        if (unsaved) {
            QCOMPARE(navigation.dialogs,
                     QStringList{"Discard unsaved changes? | “Momentum” has changes that are not "
                                 "saved. [Cancel, Discard]"});
            QVERIFY(navigation.routes.isEmpty()); // nothing before the answer
            // The recorder takes only the button, without a request number, and returns whether
            // there was a dialog to answer.
            QVERIFY(navigation.answerDialog(button));
        }
        QCOMPARE(navigation.routes, routes);
    }

    void theRecordingServiceAnswersPickersAndPressesActions() {
        RecordingNavigation navigation;
        QString ticker;
        navigation.pick(QStringLiteral("studio/MobileTickerSearch.qml"), {},
                        [&](const QVariant& v) { ticker = v.toString(); });
        int added = 0;
        navigation.showActionSnackBar(QStringLiteral("Nothing to run"),
                                      QStringLiteral("Add a block"), [&added] { ++added; });
        QVERIFY(navigation.answerPicker(QStringLiteral("QQQ")));
        QVERIFY(navigation.pressSnackBarAction());
        // The second press reports false because the action went with the first, which is why
        // added ends at 1.
        QVERIFY(!navigation.pressSnackBarAction());
        QCOMPARE(ticker, QStringLiteral("QQQ"));
        QCOMPARE(added, 1);
        QCOMPARE(navigation.snackBars, QStringList{"Nothing to run [Add a block]"});
        // A picker is recorded among the routes, and with no properties given the entry ends after
        // the page's path.
        QCOMPARE(navigation.routes, QStringList{"pick studio/MobileTickerSearch.qml"});
    }

private:
    // A member, so it outlives every test function; cleanup() uninstalls it before it can be
    // destroyed.
    FakeScheduler clock_;
};

QTEST_GUILESS_MAIN(TestNavigationService)
#include "tst_navigation_service.moc"
