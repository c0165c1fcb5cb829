// The undo history over the live tree, the unsaved-changes flag with its cloud copy, and the
// block clipboard.

#include "console_capture.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "store_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// The returned array is a handle on the tree's own list, not a copy: what is pushed through it
// appears in the live tree.
json::Array childrenOf(const TreeProvider& provider) {
    return provider.tree().get("children").asArray();
}

// The tickers of the root's blocks, in order: "a b".
QString tickers(const TreeProvider& provider) {
    QStringList out;
    for (const json::Value& child : childrenOf(provider))
        out << QString::fromStdString(json::textOf(child.asObject(), "ticker"));
    return out.join(' ');
}

// Adds one asset block; its undo takes that very block out again.
Action addAsset(TreeProvider& provider, const QString& ticker) {
    // The block is created once and both closures hold the same object. Undo followed by redo
    // therefore puts back that very block and not a new one with equal content.
    json::Object block;
    block.set("step", "asset");
    block.set("ticker", ticker.toStdString());
    // Fetched now and not when the action runs, so the action keeps working on this list even if
    // the provider later opens another tree.
    json::Array children = childrenOf(provider);
    return {[children, block]() mutable { children.push_back(block); },
            [children, block]() mutable {
                auto& items = children.items();
                // Compares identity and not content, so a second block with the same ticker would
                // stay in place.
                std::erase_if(items, [&](const json::Value& v) { return v.same(block); });
            }};
}

} // namespace

class TestUndo : public QObject {
    Q_OBJECT

private:
    // The live tree with an empty list of blocks. The folder has to be declared first: members are
    // initialised in the order of their declaration, and the provider and the history are both
    // taken from it.
    struct Open {
        StoreFolder folder;
        TreeProvider& provider = folder.state<TreeProvider>();
        Undo& undo = folder.state<Undo>();
        Open() {
            json::Object tree;
            tree.set("name", "Live");
            tree.set("children", json::Array());
            provider.setTree(tree);
            // With both flags down, a flag found up after a script was raised by the script.
            provider.set_needs_backtest(false, false); // as a finished run leaves them
        }
    };

private slots:
    // "+x" adds block x, "<" undoes, ">" redoes, "ran" is the end of a run.
    void scriptsOfEdits_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("blocks");
        QTest::addColumn<int>("undoSize");
        QTest::addColumn<int>("redoSize");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("needsBacktest");
        QTest::addColumn<int>("treeNotifications");
        QTest::addColumn<QStringList>("console");
        // The expected notifications come from two kinds of step: an edit gives one and the end of
        // a run gives one, while undo and redo give none by themselves.
        QTest::newRow("one edit") << "+a" << "a" << 1 << 0 << true << true << 1 << QStringList{};
        // One notification for "+a" and one for "ran" make 2. The tree is empty again after the
        // undo, yet it still counts as unsaved, and no new backtest is asked for.
        QTest::newRow("undo leaves the run flags alone")
            << "+a ran <" << "" << 0 << 1 << true << false << 2
            << QStringList{"UndoStack: 0, RedoStack: 1"};
        QTest::newRow("undo then redo") << "+a ran < >" << "a" << 1 << 0 << true << false << 2
                                        << QStringList{"UndoStack: 0, RedoStack: 1",
                                                       "UndoStack: 1, RedoStack: 0"};
        // "+a +b" leaves two entries, "<" moves b over to the redo stack, and "+c" drops b and
        // records c: 2 to undo, 0 to redo. Edits print nothing, so the single console line comes
        // from the undo.
        QTest::newRow("a new edit empties the redo stack")
            << "+a +b < +c" << "a c" << 2 << 0 << true << true << 3
            << QStringList{"UndoStack: 1, RedoStack: 1"};
        QTest::newRow("undo in order") << "+a +b < <" << "" << 0 << 2 << true << true << 2
                                       << QStringList{"UndoStack: 1, RedoStack: 1",
                                                      "UndoStack: 0, RedoStack: 2"};
        // Nothing to undo or redo means no console line, no flag and no signal.
        QTest::newRow("empty stacks change nothing")
            << "< >" << "" << 0 << 0 << false << false << 0 << QStringList{};
    }
    void scriptsOfEdits() {
        QFETCH(QString, script);
        QFETCH(QString, blocks);
        QFETCH(int, undoSize);
        QFETCH(int, redoSize);
        QFETCH(bool, unsaved);
        QFETCH(bool, needsBacktest);
        QFETCH(int, treeNotifications);
        QFETCH(QStringList, console);
        Open open;
        // The spies start after Open has set up the tree, so its own notifications are not
        // counted.
        QSignalSpy treeChanged(&open.provider, &TreeProvider::changed);
        QSignalSpy undoChanged(&open.undo, &Undo::changed);
        ConsoleCapture capture;

        for (const QString& step : script.split(' ')) {
            if (step.startsWith('+')) open.undo.add_action(addAsset(open.provider, step.mid(1)));
            else if (step == "<") open.undo.undo_action();
            else if (step == ">") open.undo.redo_action();
            else if (step == "ran") open.provider.set_needs_backtest(false, false);
        }

        QCOMPARE(tickers(open.provider), blocks);
        QCOMPARE(int(open.undo.undoStack().size()), undoSize);
        QCOMPARE(int(open.undo.redoStack().size()), redoSize);
        QCOMPARE(open.undo.somethingChanged(), unsaved);
        QCOMPARE(open.provider.needsBacktest(), needsBacktest);
        // An edit marks the results as out of date but does not ask for a run at once.
        QVERIFY(!open.provider.runNow());
        QCOMPARE(treeChanged.count(), treeNotifications);
        // The history signals exactly in the scripts that also leave the unsaved flag up.
        QCOMPARE(undoChanged.isEmpty(), !unsaved);
        QCOMPARE(capture.lines(), console);
    }

    void listenersHearOfEachUndoTenMillisecondsLater() {
        Open open;
        open.undo.add_action(addAsset(open.provider, "a"));
        open.undo.add_action(addAsset(open.provider, "b"));
        QSignalSpy treeChanged(&open.provider, &TreeProvider::changed);
        // The delay is asked for at 0 ms and again at 4 ms, and the loop ends at 8 ms, before
        // either is due. They fall due at 10 and 14 ms, which the two later advances reach one at
        // a time; the second request neither replaces nor postpones the first.
        for (int i = 0; i < 2; ++i) {
            open.undo.undo_action();
            open.provider.notifyListenersAfterDelay();
            open.folder.clock.advance(4);
        }
        QCOMPARE(treeChanged.count(), 0);
        open.folder.clock.advance(2);
        QCOMPARE(treeChanged.count(), 1);
        open.folder.clock.advance(4);
        QCOMPARE(treeChanged.count(), 2);
    }

    // An edit that failed half-way is not on the stack, so Undo reverts the edit before it.
    void anEditThatThrowsIsNotRecorded() {
        Open open;
        open.undo.add_action(addAsset(open.provider, "a"));
        open.undo.add_action(addAsset(open.provider, "b"));
        // Leaves a on the undo stack and b on the redo stack, so the test can see whether a failed
        // edit disturbs either one.
        open.undo.undo_action();
        // Both flags are lowered so that one raised by the failing edit would show.
        open.undo.set_something_changed(false);
        open.provider.set_needs_backtest(false, false);
        QSignalSpy treeChanged(&open.provider, &TreeProvider::changed);
        QSignalSpy undoChanged(&open.undo, &Undo::changed);
        bool reverted = false;

        QVERIFY_THROWS_EXCEPTION(
            StateError, open.undo.add_action({[] { throw StateError("no such block"); },
                                              [&] { reverted = true; }}));

        QCOMPARE(open.undo.undoStack().size(), std::size_t(1));
        // The edit has to run before the redo stack is emptied and before anything is recorded; in
        // another order the exception would leave b lost or a broken entry behind.
        QCOMPARE(open.undo.redoStack().size(), std::size_t(1));
        QVERIFY(!open.undo.somethingChanged() && !open.provider.needsBacktest());
        QCOMPARE(treeChanged.count() + undoChanged.count(), 0);
        open.undo.undo_action();
        // The undo took a out and did not call the undo half of the edit that failed.
        QVERIFY(!reverted);
        QCOMPARE(tickers(open.provider), QString());
    }

    void raisingTheFlagAsksForTheCloudCopyOnceTheScreenIsUp() {
        Open open;
        RecordingCloudCopy cloud;
        open.folder.state<TreeProvider>().new_strat_file("Mine");
        // Creating the strategy has already asked for a save, which must not be counted below.
        cloud.requests.clear();

        open.undo.set_something_changed(true); // no root screen yet
        open.folder.navigation.size = QSize(1400, 870);
        open.undo.set_something_changed(false);
        open.undo.add_action(addAsset(open.provider, "a"));
        open.undo.undo_action();
        // The flag raised while there was no screen is not made up for later: the two requests
        // come from the steps after the size was set. Requests for the same path are not merged.
        QCOMPARE(cloud.requests,
                 (QStringList{"save my_strat_files/Mine.json", "save my_strat_files/Mine.json"}));
    }

    void theClipboardHoldsOneBlockOrOneListOfIndependentCopies() {
        Open open;
        Undo& undo = open.undo;
        QSignalSpy undoChanged(&undo, &Undo::changed);
        json::Object block;
        block.set("step", "asset");
        block.set("ticker", "SPY");
        ConsoleCapture capture;

        undo.copy_node(block);
        // Changing the source after copying must not reach the clipboard, so the checks below
        // still expect SPY.
        block.set("ticker", "QQQ");
        QVERIFY(undo.hasCopiedNode() && !undo.hasCopiedNodes());
        // Asking for the kind that is not held throws, so a caller has to test hasCopiedNode or
        // hasCopiedNodes first.
        QVERIFY_THROWS_EXCEPTION(StateError, undo.get_copied_nodes_copy());
        json::Object first = undo.get_copied_node_copy();
        const json::Object second = undo.get_copied_node_copy();
        QVERIFY(!first.same(second));
        // Each paste gets its own object: changing this one alters neither the second paste nor
        // what the clipboard still holds.
        first.set("ticker", "IWM");
        QCOMPARE(json::textOf(second, "ticker"), std::string("SPY"));
        QCOMPARE(json::textOf(undo.get_copied_node_copy(), "ticker"), std::string("SPY"));

        // The same block is listed twice and has to come out as two separate objects, or an edit
        // of one pasted block would change the other. Copying a list also throws out the single
        // block held before.
        undo.copy_nodes(json::Array{block, block});
        QVERIFY(!undo.hasCopiedNode() && undo.hasCopiedNodes());
        QVERIFY_THROWS_EXCEPTION(StateError, undo.get_copied_node_copy());
        const json::Array pasted = undo.get_copied_nodes_copy();
        QCOMPARE(pasted.size(), std::size_t(2));
        QVERIFY(!pasted[0].same(pasted[1]) && !pasted[0].same(block));

        undo.copy_node(block);
        QVERIFY(undo.hasCopiedNode() && !undo.hasCopiedNodes());
        QCOMPARE(capture.lines(), (QStringList{"copied node", "copied nodes", "copied node"}));
        // Copying sends no signal, so a view that shows whether pasting is possible cannot rely on
        // changed for it.
        QCOMPARE(undoChanged.count(), 0);

        // Opening another strategy starts a new history and keeps the clipboard.
        undo.add_action(addAsset(open.provider, "a"));
        open.folder.write("my_strat_files/other.json", R"({"step": "root"})");
        open.provider.load_strat_file("my_strat_files/other.json");
        QVERIFY(!undo.canUndo() && !undo.canRedo() && undo.hasCopiedNode());
    }
};

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
