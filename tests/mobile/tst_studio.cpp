// The studio's flows without a window: the file menu's questions, drops as undo steps, folding,
// tidying up, and the block list following the day cursor one row at a time.

#include "studio/block_list_model.h"
#include "run/counter.h"
#include "run/offset_providor.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "store_fixture.h"
#include "studio/studio_page.h"
#include "studio/studio_state.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Every list model a test makes is checked by a tester for as long as it lives: each change it
// announces must agree with what it then holds.
constexpr auto kChecked = QAbstractItemModelTester::FailureReportingMode::QtTest;

// With every block open the strategy fills ten rows: SPY 0, TLT 1, Core 2, GLD 3, QQQ 4, the If 5,
// THEN 6, QQQ 7, OTHERWISE 8, BIL 9. The wt-cash-equal around TLT has no row of its own. The tests
// below use these row numbers directly, so a block added here shifts them.
const char* kStrategy = R"({"step":"root","name":"Live","children":[
    {"step":"asset","ticker":"SPY"},
    {"step":"wt-cash-equal","children":[{"step":"asset","ticker":"TLT"}]},
    {"step":"group","name":"Core","children":[{"step":"asset","ticker":"GLD"},{"step":"asset","ticker":"QQQ"}]},
    {"step":"if","children":[
        {"step":"if-child","lhs-fn":"current-price","lhs-val":"SPY","comparator":"gt",
         "rhs-fixed-value?":true,"rhs-val":"400","children":[{"step":"asset","ticker":"QQQ"}]},
        {"step":"if-child","is-else-condition?":true,"children":[{"step":"asset","ticker":"BIL"}]}]}]})";

// Finds the role's number from its name. QHash::key gives 0 for a name it lacks, which is
// Qt::DisplayRole, so a misspelt name shows up as a wrong or empty value and not as an error.
QVariant value(const BlockListModel& model, int row, const QByteArray& name) {
    return model.index(row).data(model.roleNames().key(name));
}

// Branch rows keep their text under another role, so each row is asked first which kind it is;
// THEN and OTHERWISE come from branchLabel.
QStringList titles(const BlockListModel& model) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << value(model, i, value(model, i, "isBranch").toBool() ? "branchLabel" : "title").toString();
    return out;
}

// Reads the tree and not the model, so a hidden wrapper appears by its step: the untouched
// strategy gives "SPY wt-cash-equal group if". Checking this next to titles() shows that tree and
// rows moved together.
QString order(const TreeProvider& provider) {
    QStringList out;
    for (const json::Value& child : provider.tree().get("children").asArray())
        out << QString::fromStdString(json::textOf(child.asObject(), "step") == "asset"
                                          ? json::textOf(child.asObject(), "ticker")
                                          : json::textOf(child.asObject(), "step"));
    return out.join(' ');
}

} // namespace

class TestStudio : public QObject {
    Q_OBJECT

private:
    // Members are built in the order written: folder must exist before the two references are
    // taken from it, and being first it is also destroyed last.
    struct Studio {
        StoreFolder folder;
        RecordingCloudCopy cloud;
        TreeProvider& provider = folder.state<TreeProvider>();
        Undo& undo = folder.state<Undo>();
        Studio() {
            folder.clock.advance(0); // the start-up opening finds nothing
            // The tree goes in after the clock has run, so the start-up work is over before the
            // test's strategy is there.
            provider.setTree(json::parse(kStrategy).asObject());
        }
    };

private slots:
    void newStrategyAsksBeforeDroppingUnsavedChanges_data() {
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("openName");
        // The null answer is unused here, because no second question comes. In the "closed" row a
        // null answer means the dialog went away without a button, which must count as Cancel.
        QTest::newRow("saved: no question") << false << QString() << "Fresh";
        QTest::newRow("unsaved, cancelled") << true << "Cancel" << "Live";
        QTest::newRow("unsaved, closed") << true << QString() << "Live";
        QTest::newRow("unsaved, discarded") << true << "Discard" << "Fresh";
    }
    void newStrategyAsksBeforeDroppingUnsavedChanges() {
        QFETCH(bool, unsaved);
        QFETCH(QString, answer);
        QFETCH(QString, openName);
        Studio studio;
        StudioPage page;
        studio.undo.set_something_changed(unsaved);
        page.newStrategy();
        QCOMPARE(studio.folder.navigation.dialogs, QStringList{"New strategy | Name [Cancel, OK]"});
        // The spaces around the name must be gone in the result: the strategy is expected as
        // "Fresh" and its path as my_strat_files/Fresh.json.
        QVERIFY(studio.folder.navigation.answerDialog("OK", "  Fresh  "));
        // Advancing by zero runs the work that is due at once, before the second question is
        // looked for.
        studio.folder.clock.advance(0);
        if (unsaved) {
            QCOMPARE(studio.folder.navigation.dialogs.last(),
                     "Discard unsaved changes? | “Live” has changes that are not saved. [Cancel, Discard]");
            QVERIFY(studio.folder.navigation.answerDialog(answer));
        }
        QCOMPARE(studio.folder.navigation.dialogs.size(), unsaved ? 2 : 1);
        QCOMPARE(QString::fromStdString(json::textOf(studio.provider.tree(), "name")), openName);
        // Keeping Live must keep its unsaved mark too. A new strategy starts without one, so
        // discarding also clears the mark.
        QCOMPARE(studio.undo.somethingChanged(), openName == "Live" && unsaved);
        if (openName == "Fresh") QCOMPARE(studio.provider.path(), "my_strat_files/Fresh.json");
    }

    void aBlankNameMakesNothing() {
        Studio studio;
        StudioPage page;
        page.newStrategy();
        // OK with only spaces is accepted as an answer but leads nowhere: no second question, and
        // Live stays open.
        QVERIFY(studio.folder.navigation.answerDialog("OK", "   "));
        QCOMPARE(studio.folder.navigation.dialogs.size(), 1);
        QCOMPARE(QString::fromStdString(json::textOf(studio.provider.tree(), "name")), "Live");
    }

    void aDropIsOneUndoStepWithItsMessage() {
        Studio studio;
        BlockListModel model;
        const QAbstractItemModelTester modelChecked(&model, kChecked);
        QCOMPARE(titles(model), (QStringList{"SPY", "TLT", "Core", "GLD", "QQQ",
                                             "If SPY current price > 400", "THEN", "QQQ", "OTHERWISE", "BIL"}));
        // Both numbers are rows, not child positions. Row 2 is Core, the root's third child, so
        // SPY lands after the wt-cash-equal and the tree reads wrapper, SPY, group, If.
        model.reorder(0, 2); // SPY dropped before Core: after the hidden wrapper of TLT
        QCOMPARE(order(studio.provider), "wt-cash-equal SPY group if");
        QCOMPARE(studio.folder.navigation.snackBars.last(), "Moved SPY down [Undo]");
        QCOMPARE(studio.undo.undoStack().size(), 1u);
        // The rows already show the move although the clock has not been advanced since the drop.
        QCOMPARE(titles(model).mid(0, 2), (QStringList{"TLT", "SPY"}));

        QVERIFY(studio.folder.navigation.pressSnackBarAction());
        // After an undo the model is read only once the notice delay has passed; before that the
        // tree has changed but listeners may not have been told.
        studio.folder.clock.advance(TreeProvider::kNotifyDelayMs);
        QCOMPARE(order(studio.provider), "SPY wt-cash-equal group if");
        QCOMPARE(titles(model).mid(0, 2), (QStringList{"SPY", "TLT"}));

        // Row 3 is inside Core while row 1 belongs to the top level, so the drop is refused: a
        // message appears, the tree stays as it was and no step is added to the emptied stack.
        model.reorder(3, 1); // GLD out of its group
        QCOMPARE(studio.folder.navigation.snackBars.last(),
                 "Blocks move within their own group. To move one elsewhere, Cut it and Paste it there. (4 s)");
        QCOMPARE(studio.undo.undoStack().size(), 0u);
        QCOMPARE(order(studio.provider), "SPY wt-cash-equal group if");
    }

    void foldingHidesTheContentsAfterTheyShrinkAway() {
        Studio studio;
        BlockListModel model;
        const QAbstractItemModelTester modelChecked(&model, kChecked);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy settling(&model, &BlockListModel::settlingChanged);
        QCOMPARE(model.settling(), false);
        model.toggleFold(2); // Core
        QVERIFY(model.settling());
        QCOMPARE(settling.size(), 1);
        // Folding is stored on the node in the tree, yet it is no edit: the two checks after this
        // want no undo step and no unsaved mark.
        QVERIFY(studio.provider.tree().get("children").asArray().at(2).asObject().get("collapsed?").isTrue());
        QCOMPARE(studio.undo.undoStack().size(), 0u);
        QCOMPARE(studio.undo.somethingChanged(), false);
        // Still listed, leaving, while they shrink away; the folded block counts them.
        QCOMPARE(model.rowCount(), 10);
        QVERIFY(value(model, 3, "leaving").toBool());
        QCOMPARE(value(model, 2, "hiddenCount").toInt(), 2);
        QVERIFY(value(model, 2, "flash").toBool());
        // One millisecond before the limit the rows must still be settling, and exactly at the
        // limit they must be done. The second settlingChanged marks that end, after the one sent
        // by the toggle.
        studio.folder.clock.advance(BlockListModel::kFoldSettleMs - 1);
        QVERIFY(model.settling());
        studio.folder.clock.advance(1);
        QCOMPARE(model.settling(), false);
        QCOMPARE(settling.size(), 2);
        QCOMPARE(titles(model), (QStringList{"SPY", "TLT", "Core", "If SPY current price > 400",
                                             "THEN", "QQQ", "OTHERWISE", "BIL"}));
        // GLD and QQQ leave in two separate removals. A model reset would give the same titles but
        // lose the view's state, so it is ruled out.
        QCOMPARE(removed.size(), 2);
        QCOMPARE(reset.size(), 0);

        // Unfolding has no waiting phase for the list: the rows are back at once and are marked as
        // entering.
        model.toggleFold(2);
        QCOMPARE(titles(model).mid(2, 3), (QStringList{"Core", "GLD", "QQQ"}));
        QVERIFY(value(model, 3, "entering").toBool());
    }

    void theCursorChangesOnlyTheRowsThatChange() {
        Studio studio;
        Counter& counter = studio.folder.state<Counter>();
        // The two values of the analysis map belong to these two dates: the condition SPY > 400
        // holds on the first day and fails on the second.
        counter.set_date_time_y_axis(json::parse(R"(["2024-03-04","2024-03-05"])"));
        counter.set_other_data(json::parse(
            R"({"show_analysis_map":{"SPYcurrent_price_0_gt_400":[1,0]},"stack_plot_data":{}})").asObject());
        OffsetProvidor& cursor = studio.folder.state<OffsetProvidor>();
        cursor.set_flow_inspection(true);
        // The cursor is placed before the model is made, so the signals counted later come from
        // the move to day 1 alone.
        cursor.setoffset(0);
        BlockListModel model;
        const QAbstractItemModelTester modelChecked(&model, kChecked);
        QCOMPARE(value(model, 6, "activeChip").toString(), "active Mar 4");
        QVERIFY(value(model, 8, "inactive").toBool());

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        cursor.setoffset(1);
        QStringList rows;
        // Takes the top-left index of each signal, so the expected list asks for one signal per
        // row; a single signal covering rows 6 to 9 would give only "6".
        for (const QList<QVariant>& signal : changed) rows << QString::number(signal.at(0).toModelIndex().row());
        // THEN and its QQQ fade; OTHERWISE and BIL light up; nothing else is touched.
        QCOMPARE(rows, (QStringList{"6", "7", "8", "9"}));
        QCOMPARE(inserted.size() + removed.size(), 0);
        QCOMPARE(value(model, 8, "activeChip").toString(), "active Mar 5");
        QVERIFY(value(model, 7, "inactive").toBool());

        // With flow inspection off no row may stay faded, whatever day the cursor is on.
        cursor.set_flow_inspection(false);
        for (int i = 0; i < model.rowCount(); ++i) QVERIFY(!value(model, i, "inactive").toBool());
    }

    void tidyUpIsOneStepAndTheCardFollowsTheSetting() {
        Studio studio;
        StudioPage page;
        // The one block counted is the wt-cash-equal that holds only TLT; Core holds two blocks
        // and is left alone.
        QCOMPARE(page.tidyCount(), 1);
        QCOMPARE(page.tidyMenuText(), "Tidy up (1 block that do nothing)");
        QVERIFY(!page.tidyCardShown()); // only while all blocks are shown
        studio.folder.state<StudioState>().setShowAllBlocks(true);
        QVERIFY(page.tidyCardShown());
        page.tidyUp();
        QCOMPARE(order(studio.provider), "SPY TLT group if");
        QCOMPARE(studio.folder.navigation.snackBars.last(), "Removed 1 weight block that held a single block [Undo]");
        QVERIFY(!page.tidyCardShown());
        // Undo and redo run straight after each other, so the redo has to work on the tree as the
        // undo left it and lift TLT out again.
        studio.undo.undo_action();
        studio.undo.redo_action();
        QCOMPARE(order(studio.provider), "SPY TLT group if");
        studio.undo.undo_action();
        // Tells the listeners by hand that the tree changed, so that the page is up to date before
        // the card is dismissed.
        studio.provider.notifyListeners();
        QCOMPARE(order(studio.provider), "SPY wt-cash-equal group if");
        // The wrapper is back and all blocks are still shown, the state in which the card appeared
        // earlier; once dismissed it has to stay away.
        page.dismissTidy();
        QVERIFY(!page.tidyCardShown());
    }

    void thePageSaysWhatMayNotBacktest() {
        Studio studio;
        StudioPage page;
        QCOMPARE(page.problemsText(), "");
        QVERIFY(page.sentenceOffered());
        // Changes the node in place and so goes past the edit functions, which is why the
        // listeners are told on the next line. ZZZQ stands for a ticker the list lacks.
        studio.provider.tree().get("children").asArray().at(0).asObject().set("ticker", "ZZZQ");
        studio.provider.notifyListeners();
        QCOMPARE(page.problemsText(), "This may not backtest: these tickers are not in the app's ticker list, so use other tickers instead: ZZZQ.");
        // An empty strategy is no problem to report: it has no rows, no warning and no sentence.
        studio.provider.setTree(json::parse(R"({"step":"root","name":"Empty","children":[]})").asObject());
        QVERIFY(!page.hasRows());
        QCOMPARE(page.problemsText(), "");
        QVERIFY(!page.sentenceOffered());
    }
};

// Runs the tests on a QCoreApplication, which is enough because models and page state are tested
// without any GUI object.
QTEST_GUILESS_MAIN(TestStudio)
#include "tst_studio.moc"
