// The studio's edits without a window: every edit as one undo step that undo and redo take back
// and repeat to the byte, steps that keep finding their nodes after later steps are undone, the
// add-block and action sheets' entries, and the messages with their actions.

#include "ai_strategy.h"
#include "fresh_state.h"
#include "state/providers.h"
#include "studio/block_edits.h"
#include "plain_language.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "store_fixture.h"
#include "strategy_tree.h"
#include "studio/studio_sheets.h"
#include "studio/studio_state.h"
#include "tables/all_symbols.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

using json::Array;
using json::Object;

// Tickers outside the directory, so that added assets are named null.
const char* kTree = R"({"step":"root","name":"T","children":[
    {"step":"asset","ticker":"AAA1"},
    {"step":"wt-cash-equal","children":[{"step":"asset","ticker":"BBB1"}]},
    {"step":"wt-cash-specified","children":[
        {"step":"asset","ticker":"CCC1","weight":{"num":"1","den":100}},
        {"step":"asset","ticker":"DDD1","weight":{"num":"1","den":100}},
        {"step":"asset","ticker":"EEE1","weight":{"num":"1","den":100}}]},
    {"step":"wt-cash-equal","children":[{"step":"if","children":[
        {"step":"if-child","is-else-condition?":false,"lhs-fn":"cumulative-return",
         "lhs-window-days":"20","lhs-val":"SPY","comparator":"gt","rhs-fixed-value?":true,
         "rhs-val":"0","children":[{"step":"asset","ticker":"FFF1"}]},
        {"step":"if-child","is-else-condition?":true,"children":[]}]}]},
    {"step":"filter","select?":true,"select-fn":"top","select-n":"2","sort-by?":true,
     "sort-by-fn":"cumulative-return","sort-by-window-days":"20","children":[
        {"step":"asset","ticker":"GGG1"},{"step":"asset","ticker":"HHH1"}]}]})";

// Parses and encodes again, so expected text may be laid out freely and still be compared byte for
// byte with an encoded tree. Key order and the difference between "1" and 1 still count.
std::string normal(const char* text) {
    return json::encode(json::parse(text));
}

// The root's child at a path of positions: {2, 0} is the first block of the third.
Object at(const Object& tree, std::initializer_list<int> path) {
    // An Object is a handle on a shared node, so the result is the node in the tree and not a
    // copy: edits through it change the tree, and same() can compare it. An empty path gives the
    // root.
    Object node = tree;
    // Positions count every child in the tree, hidden wrappers included. In kTree {1} is the
    // wt-cash-equal and {1, 0} is BBB1; the If is {3, 0} because {3} is its wrapper.
    for (const int i : path) node = node.get("children").asArray()[static_cast<std::size_t>(i)].asObject();
    return node;
}

// Returns the first part with this key in the order of the description. kTree has one threshold
// and one count, so "rhs-val" and "select-n" each name a single part there; a missing key throws
// and so ends the test.
Part partWithKey(const Object& tree, const std::string& key) {
    for (const Part& part : describeStrategy(tree))
        if (part.key() == key) return part;
    throw StateError("no such part");
}

using Edit = std::function<void(const Object& tree)>;

// One strategy with the state objects around it. The references are taken from folder, so folder
// has to stay the first member. The tree is set straight on the provider, and the tests then count
// undo steps from an empty stack.
struct Studio {
    StoreFolder folder;
    RecordingCloudCopy cloud;
    TreeProvider& provider = folder.state<TreeProvider>();
    Undo& undo = folder.state<Undo>();
    StudioState& studio = folder.state<StudioState>();
    StudioSheets& sheets = folder.state<StudioSheets>();
    explicit Studio(const char* tree = kTree) {
        folder.clock.advance(0); // the start-up opening finds nothing
        provider.setTree(json::parse(tree).asObject());
    }
    // Gives the live root, not a snapshot. A test that needs the state before an edit has to keep
    // encoded() instead, because the handle shows later changes.
    Object tree() const { return provider.tree(); }
    std::string encoded() const { return json::encode(provider.tree()); }
    void undoStep() {
        undo.undo_action();
        provider.notifyListenersAfterDelay();
        folder.clock.advance(TreeProvider::kNotifyDelayMs);
    }
};

// What the add-block sheet offers: "id" for an enabled entry, "(id)" for a dimmed one, then the
// paste entry's subtitle.
QString offered(const StudioSheets& sheets) {
    QStringList out;
    QString paste;
    for (const QVariant& entry : sheets.addBlockEntries()) {
        const QVariantMap map = entry.toMap();
        const QString id = map.value("id").toString();
        // Brackets put the enabled state into the same string as the order, so one comparison
        // covers both: with nothing copied the line ends in "(paste) | Nothing copied yet".
        out << (map.value("enabled").toBool() ? id : "(" + id + ")");
        if (id == "paste") paste = map.value("subtitle").toString();
    }
    return out.join(' ') + " | " + paste;
}

// Keeps the sheet's order, so the tests that compare this string fix the order of the actions as
// well as their presence.
QString actionIds(const StudioSheets& sheets) {
    QStringList out;
    for (const QVariant& entry : sheets.actionEntries()) out << entry.toMap().value("id").toString();
    return out.join(' ');
}

} // namespace

// Lets a std::function travel through the test data columns, which hold QVariants. The macro
// specialises a Qt template and therefore stands outside the anonymous namespace.
Q_DECLARE_METATYPE(Edit)

class TestStudioEdits : public QObject {
    Q_OBJECT

private slots:
    // Each edit on a fresh tree: the tree it gives, then undo, redo and undo again give the
    // tree before and after to the byte, and each is exactly one step.
    void everyEditUndoesAndRedoesToTheByte_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("changed"); // the root's children after the edit
        // The expected trees are put together from these pieces: head is the root's children 0 and
        // 1, specified is child 2, and rest is children 3 and 4. Commas between pieces are added
        // where they are joined, except that head already ends in one.
        const QString ifBlock =
            R"({"step":"if","children":[{"step":"if-child","is-else-condition?":false,"lhs-fn":"cumulative-return","lhs-window-days":"20","lhs-val":"SPY","comparator":"gt","rhs-fixed-value?":true,"rhs-val":"0","children":[{"step":"asset","ticker":"FFF1"}]},{"step":"if-child","is-else-condition?":true,"children":[]}]})";
        const QString filter =
            R"({"step":"filter","select?":true,"select-fn":"top","select-n":"2","sort-by?":true,"sort-by-fn":"cumulative-return","sort-by-window-days":"20","children":[{"step":"asset","ticker":"GGG1"},{"step":"asset","ticker":"HHH1"}]})";
        const QString rest = R"({"step":"wt-cash-equal","children":[)" + ifBlock + "]}," + filter;
        const QString specified =
            R"({"step":"wt-cash-specified","children":[{"step":"asset","ticker":"CCC1","weight":{"num":"1","den":100}},{"step":"asset","ticker":"DDD1","weight":{"num":"1","den":100}},{"step":"asset","ticker":"EEE1","weight":{"num":"1","den":100}}]})";
        const QString head = R"({"step":"asset","ticker":"AAA1"},{"step":"wt-cash-equal","children":[{"step":"asset","ticker":"BBB1"}]},)";

        // The template brings a complete filter, the top 2 by 20-day cumulative return, with an
        // empty children list; it goes to the end of the root.
        QTest::newRow("add a filter at the top level")
            << Edit([](const Object& t) { addChild(t, blockFromTemplate(BlockTemplate::filter)); })
            << head + specified + "," + rest +
                   R"(,{"step":"filter","select?":true,"select-fn":"top","select-n":"2","sort-by?":true,"sort-by-fn":"cumulative-return","sort-by-window-days":"20","children":[]})";
        // The new asset belongs inside the filter, which closes rest. chopped(2) takes off its
        // last "]}" so that the asset can be written after HHH1 and the brackets closed again.
        QTest::newRow("add an asset the directory lacks")
            << Edit([](const Object& t) { addChild(at(t, {4}), assetBlock("ZZZ9")); })
            << head + specified + "," +
                   rest.chopped(2) + R"(,{"step":"asset","ticker":"ZZZ9","name":null}]})";
        // The caller names BBB1 and its direct parent. As the wt-cash-equal would be left empty
        // and was never shown, the delete removes it as well and the root goes from five children
        // to four.
        QTest::newRow("delete a block shown for its hidden wrapper takes the wrapper")
            << Edit([](const Object& t) { deleteNode(at(t, {1, 0}), at(t, {1})); })
            << R"({"step":"asset","ticker":"AAA1"},)" + specified + "," + rest;
        // Names the Otherwise branch and its If. A branch cannot go alone, so the whole If goes,
        // and then the wt-cash-equal that held nothing else.
        QTest::newRow("delete through a branch takes the If and its hidden wrapper")
            << Edit([](const Object& t) { deleteNode(at(t, {3, 0, 1}), at(t, {3, 0})); })
            << head + specified + "," + filter;
        // The weights that remain are not scaled up: CCC1 and EEE1 keep their "1" of 100, still as
        // strings.
        QTest::newRow("cut a block out of its specified weights")
            << Edit([](const Object& t) { deleteNode(at(t, {2, 1}), at(t, {2}), false); })
            << head +
                   R"({"step":"wt-cash-specified","children":[{"step":"asset","ticker":"CCC1","weight":{"num":"1","den":100}},{"step":"asset","ticker":"EEE1","weight":{"num":"1","den":100}}]},)" +
                   rest;
        // The block itself and its empty children array stay, so later steps can still add to the
        // same node.
        QTest::newRow("clear children")
            << Edit([](const Object& t) { clearChildren(at(t, {2})); })
            << head + R"({"step":"wt-cash-specified","children":[]},)" + rest;
        // The new block takes the place of the three and carries their total, 1 + 1 + 1 = 3.
        // Inside it the shares are counted afresh: 100 / 3 is 33 each, and the one left over goes
        // to the first. The new weights are numbers where the old ones were strings.
        QTest::newRow("wrap three equal shares in specified weights: 34, 33, 33")
            << Edit([](const Object& t) {
                   _wrap(at(t, {2}), {at(t, {2, 0}), at(t, {2, 1}), at(t, {2, 2})}, "wt-cash-specified");
               })
            << head +
                   R"({"step":"wt-cash-specified","children":[{"step":"wt-cash-specified","children":[{"step":"asset","ticker":"CCC1","weight":{"num":34,"den":100}},{"step":"asset","ticker":"DDD1","weight":{"num":33,"den":100}},{"step":"asset","ticker":"EEE1","weight":{"num":33,"den":100}}],"weight":{"num":3,"den":100}}]},)" +
                   rest;
        // The chosen blocks need not be neighbours. The group takes the place of the first one,
        // and the wt-cash-equal that stood between them follows after it.
        QTest::newRow("wrap the first and third block in a group")
            << Edit([](const Object& t) { _wrap(t, {at(t, {0}), at(t, {2})}, "group"); })
            << R"({"step":"group","name":"","children":[{"step":"asset","ticker":"AAA1"},)" +
                   specified + R"(]},{"step":"wt-cash-equal","children":[{"step":"asset","ticker":"BBB1"}]},)" + rest;
        // Works on the open strategy, so the tree passed in is not used. Children 1 and 3 are each
        // replaced by the single block they hold, while the specified weights with three blocks
        // stay.
        QTest::newRow("tidy up removes both pass-throughs")
            << Edit([](const Object&) { tidyStrategy(); })
            << R"({"step":"asset","ticker":"AAA1"},{"step":"asset","ticker":"BBB1"},)" + specified + "," +
                   ifBlock + "," + filter;
        // Spaces and the percent sign are stripped, so " 5% " is stored as "5". _editPart returns
        // nothing when it accepts the text and the reason when it refuses.
        QTest::newRow("a threshold through its sentence part")
            << Edit([](const Object& t) { QCOMPARE(_editPart(partWithKey(t, "rhs-val"), " 5% "), std::nullopt); })
            // Unnamed assets below the edited node are named, from the directory or by ticker.
            << head + specified + "," +
                   QString(rest)
                       .replace(R"("rhs-val":"0")", R"("rhs-val":"5")")
                       .replace(R"("ticker":"FFF1"})", R"("ticker":"FFF1","name":"FFF1"})");
        // AAA1 had no name at all, and the change writes an explicit null. Undo therefore has to
        // remove the key again and not merely restore a value.
        QTest::newRow("change a ticker the directory lacks")
            << Edit([](const Object& t) { changeTicker(at(t, {0}), "ZZZ9"); })
            << R"({"step":"asset","ticker":"ZZZ9","name":null},{"step":"wt-cash-equal","children":[{"step":"asset","ticker":"BBB1"}]},)" +
                   specified + "," + rest;
    }
    void everyEditUndoesAndRedoesToTheByte() {
        QFETCH(Edit, edit);
        QFETCH(QString, changed);
        Studio s;
        const std::string before = s.encoded();
        edit(s.tree());
        const std::string after = s.encoded();
        // The pieces in the column are only the root's children, so the root is put around them
        // before the text is brought into the encoder's form.
        QCOMPARE(after, normal(("{\"step\":\"root\",\"name\":\"T\",\"children\":[" + changed + "]}")
                                   .toUtf8()
                                   .constData()));
        // Checked before any undo: an edit recorded as two steps could pass the comparison above
        // and would then be only half undone by one press.
        QCOMPARE(s.undo.undoStack().size(), std::size_t(1));
        s.undo.undo_action();
        QCOMPARE(s.encoded(), before);
        s.undo.redo_action();
        QCOMPARE(s.encoded(), after);
        // The second undo shows that the redo left the step usable, with its nodes and positions
        // still matching the tree.
        s.undo.undo_action();
        QCOMPARE(s.encoded(), before);
    }

    // A script of edits on one tree, undone to the start and redone to the end: each step's
    // own tree comes back at every point, so no step lost its nodes to another.
    void aScriptOfEditsWalksBackAndForth() {
        Studio s;
        // Fills the clipboard with AAA1 before the first step, because the paste in the script
        // needs something to paste.
        s.undo.copy_node(at(s.tree(), {0}));
        std::vector<std::string> trees{s.encoded()};
        // The positions in each edit are those after the edits before it. Once AAA1 and the BBB1
        // block are wrapped, {0} is the new wrapper and {1} the specified weights, so the paste
        // goes into the wrapper and the clearing empties the weights. The wrapper then holds three
        // blocks, so the tidy leaves it for the last delete.
        const std::vector<Edit> script{
            [](const Object& t) { addChild(at(t, {4}), blockFromTemplate(BlockTemplate::group)); },
            [](const Object& t) { _wrap(t, {at(t, {0}), at(t, {1})}, "wt-cash-equal"); },
            [](const Object& t) { pasteInto(at(t, {0})); },
            [](const Object& t) { clearChildren(at(t, {1})); },
            [](const Object& t) { QCOMPARE(_editPart(partWithKey(t, "select-n"), "3"), std::nullopt); },
            [](const Object&) { tidyStrategy(); },
            [](const Object& t) { deleteNode(at(t, {0}), t); },
        };
        // Each edit must add exactly one step. Otherwise the loops below, which do one undo or
        // redo per saved tree, would drift away from the list.
        for (const Edit& edit : script) {
            edit(s.tree());
            trees.push_back(s.encoded());
        }
        // The step at i leads from trees[i - 1] to trees[i]. The index is unsigned, so the loop
        // ends at 1; entry 0 is the start and has no step before it.
        for (std::size_t i = trees.size() - 1; i > 0; --i) {
            s.undo.undo_action();
            QCOMPARE(s.encoded(), trees[i - 1]);
        }
        for (std::size_t i = 1; i < trees.size(); ++i) {
            s.undo.redo_action();
            QCOMPARE(s.encoded(), trees[i]);
        }
    }

    // An edit that swapped in copies of the nodes would leave the earlier step pointing at
    // nodes no longer in the tree: undoing both must bring back the tree before either.
    void undoneStepsStillFindTheirNodes_data() {
        QTest::addColumn<Edit>("later");
        QTest::newRow("clear children")
            << Edit([](const Object& t) { clearChildren(at(t, {4})); });
        QTest::newRow("a ticker list through its sentence part")
            << Edit([](const Object& t) {
                   // Made by hand with an empty key, since the tests need the filter's whole
                   // ticker list as one part. "SPY, tlt" also mixes a comma with lower case, both
                   // of which are accepted.
                   Part tickers("", PartKind::tickers, at(t, {4}), std::nullopt, "Tickers");
                   QCOMPARE(_editPart(tickers, "SPY, tlt"), std::nullopt);
               });
        QTest::newRow("a count through its sentence part")
            << Edit([](const Object& t) { QCOMPARE(_editPart(partWithKey(t, "select-n"), "1"), std::nullopt); });
    }
    void undoneStepsStillFindTheirNodes() {
        QFETCH(Edit, later);
        Studio s;
        const std::string before = s.encoded();
        // Kept as a handle on the filter so that identity can be tested later. An equal copy in
        // its place would satisfy the text comparison but not same().
        const Object filter = at(s.tree(), {4});
        // The earlier step: its undo has to find this filter and take ZZZ9 out of it, after the
        // later step has replaced or cleared the same children.
        addChild(filter, assetBlock("ZZZ9"));
        later(s.tree());
        s.undo.undo_action();
        s.undo.undo_action();
        QCOMPARE(s.encoded(), before);
        QVERIFY(at(s.tree(), {4}).same(filter));
        // Redoing both steps has to work on the same filter as well, not on a rebuilt one.
        s.undo.redo_action();
        s.undo.redo_action();
        QVERIFY(at(s.tree(), {4}).same(filter));
    }

    void aTickerListEditNamesTheNewAssetsFromTheDirectory() {
        Studio s;
        Part tickers("", PartKind::tickers, at(s.tree(), {4}), std::nullopt, "Tickers");
        // A space separates tickers just as a comma does, and lower case is accepted. The two new
        // assets take the places of GGG1 and HHH1.
        QCOMPARE(_editPart(tickers, "spy tlt"), std::nullopt);
        QCOMPARE(json::textOf(at(s.tree(), {4, 0}), "name"),
                 std::string(*All_symbols().nameFor("SPY")));
        QCOMPARE(json::textOf(at(s.tree(), {4, 1}), "name"),
                 std::string(*All_symbols().nameFor("TLT")));
        // A ticker that starts with a digit is refused with the text for the user, before anything
        // in the tree is touched.
        QCOMPARE(_editPart(tickers, "1ABC"), std::string("not a ticker: 1ABC"));
        QCOMPARE(s.undo.undoStack().size(), std::size_t(1)); // a refused edit is no step
    }

    void wrappedWeightsAreWholeAndAddUpToAHundred_data() {
        QTest::addColumn<QStringList>("shares");
        QTest::addColumn<QString>("weights");
        // Each share is scaled to its part of the sum: 30 of 50 is 60 and 20 of 50 is 40, with
        // nothing left to hand out.
        QTest::newRow("30 and 20") << QStringList{"30", "20"} << "60 40";
        QTest::newRow("40 and 20") << QStringList{"40", "20"} << "67 33";
        QTest::newRow("1, 1 and 1") << QStringList{"1", "1", "1"} << "34 33 33";
        // Each block's part is 16.67, rounded down to 16. That makes 96, and the four left over go
        // one each to the first four, because all remainders are equal.
        QTest::newRow("six equal") << QStringList{"5", "5", "5", "5", "5", "5"} << "17 17 17 17 16 16";
        // The parts are 14.29, 14.29 and 71.43, rounded down to 14, 14 and 71. The one left over
        // goes to the largest remainder, .43, so the last block gets 72 and not the first one 15.
        QTest::newRow("the largest remainders") << QStringList{"1", "1", "5"} << "14 14 72";
        QTest::newRow("no weights") << QStringList{"", "", ""} << "34 33 33";
        // Without any weights the split follows another rule than for six equal ones: 100 / 6 is
        // 16 each, and the whole rest of 4 goes to the first block, giving 20.
        QTest::newRow("six without weights") << QStringList{"", "", "", "", "", ""} << "20 16 16 16 16 16";
    }
    void wrappedWeightsAreWholeAndAddUpToAHundred() {
        QFETCH(QStringList, shares);
        QFETCH(QString, weights);
        Studio s(R"({"step":"root","children":[]})");
        std::vector<Object> blocks;
        for (const QString& share : shares) {
            Object block = assetBlock("SPY");
            // An empty share leaves the weight key out altogether, which is a different case from
            // a weight of zero.
            if (!share.isEmpty()) block.set("weight", json::parse("{\"num\":\"" + share.toStdString() + "\",\"den\":100}"));
            // Pushed straight into the tree's array, so the setup adds no undo step. The same
            // handle is kept in blocks, since the wrap has to find these very nodes among the
            // root's children.
            s.tree().get("children").asArray().push_back(block);
            blocks.push_back(block);
        }
        _wrap(s.tree(), blocks, "wt-cash-specified");
        QStringList out;
        // Read through the handles from before the wrap: the new weights are set on the nodes
        // themselves and not on copies.
        for (const Object& block : blocks) out << QString::fromStdString(json::textOf(block.get("weight").asObject(), "num"));
        QCOMPARE(out.join(' '), weights);
        // The strategy check has to accept the result too, including weights that add up to 100.
        QCOMPARE(problemsWith(s.tree(), All_symbols().keySet()), std::vector<std::string>{});
    }

    void wrapperMadeByWrappingSurvivesTidyAndStaysShown() {
        Studio s;
        const Object aaa = at(s.tree(), {0});
        // A wrapper around a single block looks just like the ones that are hidden and tidied
        // away. The wrap marks it as kept visible, which is all that sets it apart.
        _wrap(s.tree(), {aaa}, "wt-cash-equal");
        const Object wrapper = at(s.tree(), {0});
        QVERIFY(s.studio.isKeptVisible(wrapper));
        // For a hidden wrapper this gives the block inside it; for a kept one it has to give the
        // wrapper itself.
        QVERIFY(_shownBlock(wrapper).same(wrapper));
        tidyStrategy();
        QVERIFY(at(s.tree(), {0}).same(wrapper));
        // Two are removed, around BBB1 and around the If. A third would mean that the new wrapper
        // had been counted.
        QCOMPARE(s.folder.navigation.snackBars.last(),
                 "Removed 2 weight blocks that held a single block [Undo]");
    }

    void deletingKeepsShownWrappers_data() {
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("rootBlocks");
        // The root starts with five children. Four afterwards means the wrapper went with BBB1;
        // five means it stayed behind empty.
        QTest::newRow("hidden wrapper goes") << false << false << 4;
        QTest::newRow("all blocks shown: only the asset goes") << true << false << 5;
        QTest::newRow("a wrapper made by wrapping stays") << false << true << 5;
    }
    void deletingKeepsShownWrappers() {
        QFETCH(bool, showAll);
        QFETCH(bool, kept);
        QFETCH(int, rootBlocks);
        Studio s;
        if (showAll) s.studio.setShowAllBlocks(true);
        // Marks the wrapper in the way a wrap does, so that the delete treats it as a block the
        // user can see.
        if (kept) s.studio.keepVisible(at(s.tree(), {1}));
        deleteNode(at(s.tree(), {1, 0}), at(s.tree(), {1}));
        QCOMPARE(int(s.tree().get("children").asArray().size()), rootBlocks);
    }

    void undoOfADeleteGoesBackToItsPlaceOrTheEnd() {
        Studio s;
        const Object group = at(s.tree(), {2});
        const Object ddd = at(s.tree(), {2, 1});
        deleteNode(ddd, group);
        // With DDD1 gone the list is CCC1, EEE1, so position 1 now means EEE1. The undos run in
        // reverse: CCC1 returns first, then EEE1 at 1, then DDD1 at 1, which pushes EEE1 back to
        // 2.
        deleteNode(at(s.tree(), {2, 1}), group); // EEE1
        clearChildren(group);
        s.undo.undo_action();
        s.undo.undo_action();
        s.undo.undo_action();
        // Compares identity: the node taken out is put back, not a fresh one with the same ticker.
        QVERIFY(at(s.tree(), {2, 1}).same(ddd));
        // The list is shorter than when the block left it: it goes back at the end.
        Studio t;
        deleteNode(at(t.tree(), {2, 2}), at(t.tree(), {2}));
        // Takes the recorded step out of the stack so that its revert can be run by hand against a
        // list it does not expect.
        const Action putBack = t.undo.undoStack().back();
        // Empties the list without recording a step. EEE1 left from position 2, which no longer
        // exists, so the revert has to settle for position 0.
        at(t.tree(), {2}).get("children").asArray().clear();
        putBack.revert();
        QCOMPARE(json::textOf(at(t.tree(), {2, 0}), "ticker"), std::string("EEE1"));
    }

    // Which add-block entries react, by the parent's kind and the clipboard.
    void addBlockEntriesFollowParentAndClipboard_data() {
        QTest::addColumn<QList<int>>("parent"); // path from the root
        QTest::addColumn<int>("clipboard");     // 0 nothing, 1 one block, 2 a list
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("entries");
        const QString all = "asset group weightEqually weightSpecified inverseVolatility simpleCondition complexCondition filter";
        // A filter sorts single assets, so the other templates are dimmed under it. The clipboard
        // alone decides about paste, and a copied list may go into a filter.
        const QString dimmed = "asset (group) (weightEqually) (weightSpecified) (inverseVolatility) (simpleCondition) (complexCondition) (filter)";
        QTest::newRow("root, nothing copied")
            << QList<int>{} << 0
            << "Inside the strategy. Blocks at the top level share the money evenly; a Weight block makes that clearer."
            << all + " (paste) | Nothing copied yet";
        QTest::newRow("weight block, one block copied")
            << QList<int>{2} << 1 << "Inside “Weight specified”" << all + " paste | Paste the copied block";
        QTest::newRow("Then branch, a list copied")
            << QList<int>{3, 0, 0} << 2 << "Inside Then" << all + " paste | Paste the copied blocks";
        QTest::newRow("Otherwise branch") << QList<int>{3, 0, 1} << 0 << "Inside Otherwise" << all + " (paste) | Nothing copied yet";
        // A filter is named after its settings, so the line follows the top 2, the 20 days and the
        // sort function of kTree.
        QTest::newRow("filter, nothing copied") << QList<int>{4} << 0 << "Inside “Top 2 by 20-day cumulative return”"
                                                << dimmed + " (paste) | Nothing copied yet";
        QTest::newRow("filter, a list copied") << QList<int>{4} << 2 << "Inside “Top 2 by 20-day cumulative return”"
                                               << dimmed + " paste | Paste the copied blocks";
    }
    void addBlockEntriesFollowParentAndClipboard() {
        QFETCH(QList<int>, parent);
        QFETCH(int, clipboard);
        QFETCH(QString, line);
        QFETCH(QString, entries);
        Studio s;
        if (clipboard == 1) s.undo.copy_node(at(s.tree(), {0}));
        if (clipboard == 2) s.undo.copy_nodes(at(s.tree(), {2}).get("children").asArray());
        Object node = s.tree();
        // Walks the path by hand because at() takes an initializer list, which cannot be made from
        // a QList at run time. The empty path leaves the root.
        for (const int i : parent) node = node.get("children").asArray()[static_cast<std::size_t>(i)].asObject();
        s.sheets.showAddBlockSheet(node);
        QCOMPARE(s.sheets.addBlockLine(), line);
        QCOMPARE(offered(s.sheets), entries);
        // A dimmed entry does nothing.
        s.sheets.chooseAddEntry(clipboard == 0 ? "paste" : "filter");
        // With something copied and a parent that is no filter, the filter entry is enabled and
        // does add a step, so those rows are left out of the check.
        if (parent == QList<int>{4} || clipboard == 0) QVERIFY(s.undo.undoStack().empty());
    }

    void anEmptyStrategySaysOnlyWhereTheBlockGoes() {
        Studio s(R"({"step":"root","children":[]})");
        s.sheets.addToTopLevel();
        // The sentence on sharing the money evenly, which the root of a filled strategy gets, is
        // left out while there is nothing to share between.
        QCOMPARE(s.sheets.addBlockLine(), "Inside the strategy");
    }

    // Choosing a template adds a fresh block and opens the editor where the entry says so.
    void templatesAddFreshBlocksAndLeadOn_data() {
        QTest::addColumn<QString>("id");
        // For the conditions the editor opens on a branch and not on the If, since the branch
        // holds the comparison.
        QTest::addColumn<QString>("editorOn"); // step of the editor's node, or empty
        QTest::newRow("group") << "group" << "group";
        QTest::newRow("weight equally") << "weightEqually" << "";
        QTest::newRow("weight specified") << "weightSpecified" << "";
        QTest::newRow("inverse volatility") << "inverseVolatility" << "wt-inverse-vol";
        QTest::newRow("simple condition: its Then branch") << "simpleCondition" << "if-child";
        QTest::newRow("complex condition: its Then branch") << "complexCondition" << "if-child";
        QTest::newRow("filter") << "filter" << "filter";
    }
    void templatesAddFreshBlocksAndLeadOn() {
        QFETCH(QString, id);
        QFETCH(QString, editorOn);
        Studio s;
        const Object group = at(s.tree(), {2});
        s.sheets.showAddBlockSheet(group);
        s.sheets.chooseAddEntry(id);
        // The second choice is made without opening the sheet again, so the sheet still has to
        // know its parent. The group goes from three blocks to five.
        s.sheets.chooseAddEntry(id);
        const Array kids = group.get("children").asArray();
        QCOMPARE(int(kids.size()), 5);
        const Object first = kids[3].asObject();
        const Object second = kids[4].asObject();
        QCOMPARE(json::encode(first), json::encode(second));
        // Compares every node of one block with every node of the other. If the template handed
        // out shared nodes, editing one block would change the other.
        for (const Object& node : tree_nodes(first))
            for (const Object& other : tree_nodes(second)) QVERIFY(!node.same(other));
        // The arrays are compared apart from the nodes, since two empty templates sharing one
        // children array would pass the loop and still receive each other's blocks.
        QVERIFY(!first.get("children").asArray().same(second.get("children").asArray()));
        const auto editor = s.sheets.editorNode();
        QCOMPARE(editor ? QString::fromStdString(json::textOf(*editor, "step")) : QString(), editorOn);
        if (editorOn == "if-child") {
            // The editor belongs to the block added last, and it opens on the branch with the
            // condition, not on Otherwise.
            QVERIFY(s.sheets.editorParent()->same(second));
            QVERIFY(!editor->get("is-else-condition?").isTrue());
        }
    }

    void anAssetComesFromTheTickerSearch() {
        Studio s;
        s.folder.navigation.size = QSize(1400, 870);
        const Object group = at(s.tree(), {2});
        s.sheets.showAddBlockSheet(group);
        s.sheets.chooseAddEntry("asset");
        QCOMPARE(s.folder.navigation.routes, QStringList{"pick editors/TickerSearchPage.qml {\"title\":\"Add an asset\"}"});
        // An invalid QVariant is how the picker reports that the page was left without a choice;
        // it must add no asset and no step.
        QVERIFY(s.folder.navigation.answerPicker(QVariant())); // left without a ticker
        QVERIFY(s.undo.undoStack().empty());
        s.sheets.chooseAddEntry("asset");
        QVERIFY(s.folder.navigation.answerPicker(QStringLiteral("SPY")));
        // Compared as a whole, so this also fixes that an asset added under specified weights
        // starts without a weight of its own.
        QCOMPARE(json::encode(at(s.tree(), {2, 3})),
                 json::encode(json::parse("{\"step\":\"asset\",\"ticker\":\"SPY\",\"name\":\"" +
                                          std::string(*All_symbols().nameFor("SPY")) + "\"}")));
    }

    void pastingAListIsOneStepPerBlock() {
        Studio s;
        s.undo.copy_nodes(at(s.tree(), {2}).get("children").asArray());
        const Object filter = at(s.tree(), {4});
        s.sheets.showAddBlockSheet(filter);
        s.sheets.chooseAddEntry("paste");
        s.sheets.chooseAddEntry("paste");
        // The filter held two blocks and gets the three copied ones twice: 2 + 3 + 3 = 8.
        QCOMPARE(int(filter.get("children").asArray().size()), 8);
        QCOMPARE(s.undo.undoStack().size(), std::size_t(6));
        // Positions 2 and 5 are both CCC1, once from each paste. Each paste has to make nodes of
        // its own, or a change to one would show in the other.
        QVERIFY(!at(s.tree(), {4, 2}).same(at(s.tree(), {4, 5})));
        s.undo.undo_action();
        QCOMPARE(int(filter.get("children").asArray().size()), 7);
        // One undo takes back only the last block, EEE1, so the second paste's DDD1 is now at the
        // end.
        QCOMPARE(json::textOf(at(s.tree(), {4, 6}), "ticker"), std::string("DDD1"));
    }

    void theActionSheetOffersWhatTheBlockAllows_data() {
        QTest::addColumn<QList<int>>("node");
        QTest::addColumn<bool>("branch");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ids");
        // Something is copied, but an asset cannot hold blocks, so there is no pasteInside. Only
        // the kind of block and its parent decide about the rest.
        QTest::newRow("asset at the top level")
            << QList<int>{0} << false << true << "AAA1" << "changeTicker changeColor wrap divider copy cut delete";
        QTest::newRow("weight block, something copied")
            << QList<int>{2} << false << true << "Weight specified"
            << "edit addInside pasteInside wrap divider copy cut copyChildren clearChildren delete";
        // An If holds only its branches, so nothing can be added straight inside it; that is
        // offered on the branch headings.
        QTest::newRow("If block") << QList<int>{3, 0} << false << false << "If SPY 20-day cumulative return > 0%"
                                  << "edit wrap divider copy cut copyChildren clearChildren delete";
        QTest::newRow("Then branch heading") << QList<int>{3, 0, 0} << true << false << "SPY 20-day cumulative return > 0%"
                                             << "edit addInside divider copy cut copyChildren clearChildren delete";
        // Otherwise has no condition to edit. It is also empty in kTree, so copying and clearing
        // children are not offered.
        QTest::newRow("Otherwise branch heading") << QList<int>{3, 0, 1} << true << false << "Otherwise"
                                                  << "addInside divider copy cut delete";
        // A filter holds only assets, so wrap is missing here although an asset at the top level
        // has it.
        QTest::newRow("asset inside a filter") << QList<int>{4, 0} << false << false << "GGG1"
                                               << "changeTicker changeColor divider copy cut delete";
    }
    void theActionSheetOffersWhatTheBlockAllows() {
        QFETCH(QList<int>, node);
        QFETCH(bool, branch);
        QFETCH(bool, copied);
        QFETCH(QString, title);
        QFETCH(QString, ids);
        Studio s;
        if (copied) s.undo.copy_node(at(s.tree(), {0}));
        Object parent = s.tree();
        Object block = s.tree();
        for (const int i : node) {
            // Parent follows one level behind the block, which gives the sheet the direct parent;
            // for a top-level block that is the root.
            parent = block;
            block = block.get("children").asArray()[static_cast<std::size_t>(i)].asObject();
        }
        s.sheets.showNodeActions(block, parent, branch);
        QCOMPARE(s.sheets.actionsTitle(), title);
        QCOMPARE(actionIds(s.sheets), ids);
    }

    // The sheet's actions and the messages they leave, through the recording service.
    void actionsAndTheirMessages() {
        Studio s;
        RecordingNavigation& nav = s.folder.navigation;
        const Object branch = at(s.tree(), {3, 0, 0});
        s.sheets.showNodeActions(branch, at(s.tree(), {3, 0}), true);
        s.sheets.chooseAction("copy");
        // Copying from a branch heading copies the whole If, because a branch on its own could not
        // be pasted anywhere.
        QCOMPARE(json::encode(s.undo.get_copied_node_copy()), json::encode(at(s.tree(), {3, 0})));
        const Object group = at(s.tree(), {2});
        s.sheets.showNodeActions(group, s.tree());
        s.sheets.chooseAction("pasteInside");
        QCOMPARE(json::textOf(at(s.tree(), {2, 3}), "step"), std::string("if"));
        s.sheets.chooseAction("copyChildren");
        // The three weighted assets and the If just pasted behind them.
        QCOMPARE(int(s.undo.get_copied_nodes_copy().size()), 4);
        s.sheets.chooseAction("clearChildren");
        QVERIFY(group.get("children").asArray().empty());
        s.sheets.showNodeActions(at(s.tree(), {0}), s.tree());
        s.sheets.chooseAction("cut");
        QCOMPARE(json::textOf(s.undo.get_copied_node_copy(), "ticker"), std::string("AAA1"));
        // AAA1 has left the root, so every later position is one lower: {0} is now the
        // wt-cash-equal around BBB1.
        QCOMPARE(json::textOf(at(s.tree(), {0}), "step"), std::string("wt-cash-equal"));
        s.sheets.showNodeActions(at(s.tree(), {0, 0}), at(s.tree(), {0}));
        // Deleting BBB1 takes its hidden wrapper too. Together with the cut this brings the root
        // from five children to three.
        s.sheets.chooseAction("delete");
        // Clearing the children leaves no message. The short notes are queued and time out, while
        // the delete's message has no time limit because it carries the Undo.
        QCOMPARE(nav.snackBars, (QStringList{"Copied (4 s, queued)", "Pasted (4 s, queued)",
                                             "Children copied (4 s, queued)",
                                             "Cut. Paste it inside any block. (4 s, queued)",
                                             "Block deleted [Undo]"}));
        QCOMPARE(int(s.tree().get("children").asArray().size()), 3);
        QSignalSpy told(&s.provider, &TreeProvider::changed);
        // The button undoes the last step, the delete, and the tree is complete again before any
        // listener is told.
        QVERIFY(nav.pressSnackBarAction());
        QCOMPARE(int(s.tree().get("children").asArray().size()), 4);
        QCOMPARE(told.count(), 0); // the listeners hear of it 10 ms later
        s.folder.clock.advance(TreeProvider::kNotifyDelayMs);
        QCOMPARE(told.count(), 1);
        QCOMPARE(json::textOf(at(s.tree(), {0, 0}), "ticker"), std::string("BBB1"));
    }

    void changingATickerComesFromTheSearchAndUndoesExactly() {
        Studio s(R"({"step":"root","children":[{"step":"asset","ticker":"QQQ","name":"Old"},{"step":"asset","ticker":"AAA1"}]})");
        s.folder.navigation.size = QSize(500, 800);
        const std::string before = s.encoded();
        // Two starting points for one action: an asset with a name of its own, and one without a
        // name key.
        for (const int i : {0, 1}) {
            s.sheets.showNodeActions(at(s.tree(), {i}), s.tree());
            s.sheets.chooseAction("changeTicker");
            // The picker gives back only the ticker; the name is looked up in the directory and
            // replaces "Old".
            QVERIFY(s.folder.navigation.answerPicker(QStringLiteral("TLT")));
        }
        const std::string name(*All_symbols().nameFor("TLT"));
        QCOMPARE(s.encoded(), normal(("{\"step\":\"root\",\"children\":[{\"step\":\"asset\",\"ticker\":\"TLT\",\"name\":\"" +
                                      name + "\"},{\"step\":\"asset\",\"ticker\":\"TLT\",\"name\":\"" + name +
                                      "\"}]}").c_str()));
        s.undo.undo_action();
        s.undo.undo_action();
        QCOMPARE(s.encoded(), before); // a name the asset lacked stays absent
    }

    void wrapSheetChoosesBlocksAndKind() {
        Studio s;
        RecordingNavigation& nav = s.folder.navigation;
        // Called for BBB1 with its hidden wrapper as the parent, as a row in the list would do.
        // The choice of neighbours still has to come from the root.
        s.sheets.showNodeActions(at(s.tree(), {1, 0}), at(s.tree(), {1}));
        s.sheets.chooseAction("wrap");
        // The hidden wrapper is the slot, labelled by the block shown for it.
        QStringList labels;
        for (const QVariant& c : s.sheets.wrapCandidates())
            labels << c.toMap().value("label").toString() + (c.toMap().value("chosen").toBool() ? "*" : "");
        QCOMPARE(labels, (QStringList{"AAA1", "BBB1*", "Weight specified", "If SPY 20-day cumulative return > 0%",
                                      "Top 2 by 20-day cumulative return"}));
        QCOMPARE(s.sheets.wrapButtonText(), "Wrap this block");
        // BBB1 is the only one chosen, and a wrap needs at least one block, so this toggle has no
        // effect.
        s.sheets.toggleWrapCandidate(1); // the last chosen block stays chosen
        QCOMPARE(s.sheets.wrapButtonText(), "Wrap this block");
        // Chosen in the order 1, 3, 0, yet the wrapper below starts with AAA1: the blocks go in by
        // their place in the tree.
        s.sheets.toggleWrapCandidate(3);
        s.sheets.toggleWrapCandidate(0);
        QCOMPARE(s.sheets.wrapButtonText(), "Wrap 3 blocks");
        s.sheets.chooseWrapKind("wt-cash-equal");
        s.sheets.wrapChosen();
        // The slot at 1 moves as a whole, so BBB1 arrives still inside its own wt-cash-equal.
        QVERIFY(json::encode(at(s.tree(), {0})).starts_with(
            R"({"step":"wt-cash-equal","children":[{"step":"asset","ticker":"AAA1"},{"step":"wt-cash-equal")"));
        QCOMPARE(int(at(s.tree(), {0}).get("children").asArray().size()), 3);
        // Three of the five top-level blocks became one, which leaves the wrapper, the specified
        // weights and the filter.
        QCOMPARE(int(s.tree().get("children").asArray().size()), 3);
        QVERIFY(nav.snackBars.isEmpty()); // several blocks under equal weights: nothing more

        Studio one(R"({"step":"root","children":[{"step":"asset","ticker":"AAA1"}]})");
        one.sheets.showWrapSheet(at(one.tree(), {0}), one.tree());
        // The block has no neighbours, so there is nothing to choose from; the wrap still works on
        // the block the sheet was opened for.
        QVERIFY(one.sheets.wrapCandidates().isEmpty());
        one.sheets.wrapChosen();
        // A wrapper with one block splits nothing yet, so the message offers the next step. No
        // kind was chosen, and the line checked below shows that equal weights are the default.
        QCOMPARE(one.folder.navigation.snackBars,
                 QStringList{"Wrapped. Put more blocks inside it to split between them. [Add a block]"});
        QVERIFY(one.folder.navigation.pressSnackBarAction());
        QCOMPARE(one.sheets.addBlockLine(), "Inside “Weight equally”");
        // The message's button opened the add sheet on the new wrapper, so the group goes in
        // behind AAA1.
        one.sheets.chooseAddEntry("group");
        QCOMPARE(json::textOf(at(one.tree(), {0, 1}), "step"), std::string("group"));
    }

    void aWrapUnderSpecifiedWeightsCarriesTheirTotal() {
        Studio s(R"({"step":"root","children":[{"step":"wt-cash-specified","children":[
            {"step":"asset","ticker":"A1","weight":{"num":"40","den":100}},
            {"step":"asset","ticker":"B1"},
            {"step":"asset","ticker":"C1","weight":{"num":"20","den":100}}]}]})");
        const Object parent = at(s.tree(), {0});
        // The wrapper takes the weight 40 + 20 = 60, so the parent's split is unchanged. Inside,
        // 40 of 60 is 66.67 and 20 of 60 is 33.33, which become 67 and 33.
        _wrap(parent, {at(s.tree(), {0, 0}), at(s.tree(), {0, 2})}, "wt-cash-specified");
        const Object w = at(s.tree(), {0, 0});
        QCOMPARE(json::encode(w.get("weight")), std::string(R"({"num":60,"den":100})"));
        QCOMPARE(json::textOf(at(s.tree(), {0, 0, 0}).get("weight").asObject(), "num"), std::string("67"));
        QCOMPARE(json::textOf(at(s.tree(), {0, 0, 1}).get("weight").asObject(), "num"), std::string("33"));
        // B1 stood between the two wrapped blocks. It is not taken along and now follows the
        // wrapper, which is in A1's place.
        QCOMPARE(json::textOf(at(s.tree(), {0, 1}), "ticker"), std::string("B1"));
        QVERIFY(s.sheets.editorNode()->same(w)); // to set the shares
    }

    void aTidyRemovingOneSaysBlock() {
        // The wrapper is a wt-inverse-vol, so this also shows that the tidy is not limited to
        // equal weights.
        Studio s(R"({"step":"root","children":[{"step":"wt-inverse-vol","children":[{"step":"asset","ticker":"SPY"}]}]})");
        tidyStrategy();
        QCOMPARE(s.folder.navigation.snackBars, QStringList{"Removed 1 weight block that held a single block [Undo]"});
        QVERIFY(s.folder.navigation.pressSnackBarAction());
        QCOMPARE(json::textOf(at(s.tree(), {0}), "step"), std::string("wt-inverse-vol"));
    }
};

// The "Undo" of a persistent message belongs to the step it announced: with the application's
// own navigation service the message goes once the history moves on.
class TestUndoMessages : public QObject {
    Q_OBJECT

    class Service : public NavigationService {
    public:
        // Registers itself as the navigation service, so edits called as free functions reach this
        // one. The destructor clears the registration before the next fixture makes its own.
        Service() { NavigationService::setInstance(this); }
        ~Service() override { NavigationService::setInstance(nullptr); }
        Providers& providers() { return state_; }

    private:
        FreshState state_;
    };

    // Builds the application's service on a fake clock and in a folder of its own. Previous is
    // read while the members are built, before the constructor changes the current folder.
    struct Fixture {
        FakeScheduler clock;
        QTemporaryDir dir;
        QString previous = QDir::currentPath();
        std::unique_ptr<Service> nav;
        Fixture() {
            // The scheduler and the folder have to be in place before the service is made, since
            // the state it owns may use either from the start.
            Scheduler::setInstance(&clock);
            QDir::setCurrent(dir.path());
            nav = std::make_unique<Service>();
            nav->providers().read<TreeProvider>().setTree(json::parse(kTree).asObject());
        }
        ~Fixture() {
            // Has to come first: members are destroyed only after this body, by which time the
            // scheduler would be unset and the folder changed back. The temporary folder is then
            // left before QTemporaryDir removes it.
            nav.reset();
            QDir::setCurrent(previous);
            Scheduler::setInstance(nullptr);
        }
        Object tree() { return nav->providers().read<TreeProvider>().tree(); }
        Undo& undo() { return nav->providers().read<Undo>(); }
    };

private slots:
    void theDeletedMessageGoesWithTheNextStep_data() {
        QTest::addColumn<Edit>("next");
        QTest::addColumn<bool>("stays");
        QTest::newRow("another edit")
            << Edit([](const Object& t) { addChild(t, assetBlock("ZZZ9")); }) << false;
        // The lambda cannot see the fixture, so it reaches the history through the application's
        // providers, which here are those of the fixture's service.
        QTest::newRow("undo from the title bar")
            << Edit([](const Object&) { Providers::app().read<Undo>().undo_action(); })
            << false;
        // Saving changes only the unsaved mark and leaves the history alone, so the button would
        // still undo the delete it was shown for.
        QTest::newRow("saving leaves it")
            << Edit([](const Object&) {
                   Providers::app().read<Undo>().set_something_changed(false);
               })
            << true;
    }
    void theDeletedMessageGoesWithTheNextStep() {
        QFETCH(Edit, next);
        QFETCH(bool, stays);
        Fixture f;
        deleteNode(at(f.tree(), {0}), f.tree());
        QCOMPARE(f.nav->snackBarText(), "Block deleted");
        QCOMPARE(f.nav->snackBarAction(), "Undo");
        // The message is checked right after the step, without advancing the clock, so it has to
        // go at once and not after a delay.
        next(f.tree());
        QCOMPARE(f.nav->snackBarShown(), stays);
    }

    void aNewerMessageIsNotTakenAwayForTheOlderOne() {
        Fixture f;
        deleteNode(at(f.tree(), {0}), f.tree());
        // A second step with its own message. The delete's message ends here, and its end must not
        // take the new one down with it.
        tidyStrategy();
        QCOMPARE(f.nav->snackBarText(), "Removed 2 weight blocks that held a single block");
        // Undoes the step the visible message was shown for. Of the two steps only the delete is
        // left, and its old message does not come back.
        f.nav->triggerSnackBarAction(); // undoes the tidy
        QVERIFY(!f.nav->snackBarShown());
        QCOMPARE(f.undo().undoStack().size(), std::size_t(1)); // the delete stays done
    }
};

// Written out because Qt's ready-made main runs only one test class. The edits need a
// QGuiApplication but open no window.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int failed = 0;
    {
        // Each class lives in its own block, so the first is destroyed before the second is made.
        TestStudioEdits edits;
        failed += QTest::qExec(&edits, argc, argv);
    }
    {
        TestUndoMessages messages;
        failed += QTest::qExec(&messages, argc, argv);
    }
    // qExec gives 0 when all tests pass, so the sum is 0 only if both classes passed, whichever of
    // them failed otherwise.
    return failed;
}

#include "tst_studio_edits.moc"
