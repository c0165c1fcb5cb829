// The editors without a window: the node editor's working copy per block kind (what it shows,
// what Done saves and what undo gives back), the switch between a value and another indicator,
// the condition timeline, the part editor and the ticker colour.

#include "editors/condition_timeline.h"
#include "editors/node_editor.h"
#include "editors/part_editor.h"
#include "run/counter.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "store_fixture.h"
#include "editors/ticker_colours.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// The tests keep the returned object and later read saved changes through it, so an Object has to
// act as a shared handle on the node rather than a deep copy.
json::Object parsed(const QString& text) { return json::parse(text.toStdString()).asObject(); }
// Comparing encoded text makes key order and value types count: a num saved as 50 would not match
// one saved as "50".
QString encoded(const json::Object& node) { return QString::fromStdString(json::encode(node)); }

// Members are initialised in declaration order, and the three references come out of folder, so
// folder has to stay first. Tests declare this before their drafts, which means the drafts are
// destroyed before the stores.
struct Editors {
    StoreFolder folder;
    RecordingCloudCopy cloud;
    Undo& undo = folder.state<Undo>();
    Counter& counter = folder.state<Counter>();
    TreeProvider& provider = folder.state<TreeProvider>();
};

// Gives one text per row in row order, so an index into the result is also the index that setShare
// and assignRemainder take. A misspelt role gives empty strings, not an error.
QStringList shareTexts(NodeEditorDraft& draft, const QString& role) {
    QStringList out;
    for (const KeyedListModel::Row& row : draft.shares()->rows()) out << row.values.value(role).toString();
    return out;
}
QStringList percents(NodeEditorDraft& draft) { return shareTexts(draft, "percentText"); }

// A result that holds only the condition series and the days.
json::Object resultWith(const QString& key, const QList<double>& series, int days) {
    json::Object result;
    json::Array dates;
    // The entries are a month apart although they stand for days. With days = 3 they are
    // 2015-01-02, 2015-02-02 and 2015-03-02, which the card test reads back as "Jan 2015" and "Mar
    // 2015".
    for (int i = 0; i < days; ++i)
        dates.push_back(QDate(2015, 1, 2).addMonths(i).toString(Qt::ISODate).toStdString());
    result.set("date_time_y_axis", dates);
    result.set("stack_plot_data", json::Object());
    json::Array values;
    for (double v : series) values.push_back(v);
    json::Object map;
    // The key has to be exactly the one the card builds from its branch; a series stored under
    // another key leaves the card unavailable.
    map.set(key.toStdString(), values);
    result.set("show_analysis_map", map);
    return result;
}

// The timeline tests find this branch's series under SPYcumulative_return_20_gt_0: left ticker,
// indicator with underscores for hyphens, window, comparator, right-hand value. Changing one of
// these fields here means changing the key in those tests too.
const char* kBranch = R"({"step":"if-child","is-else-condition?":false,"rhs-fixed-value?":true,
    "lhs-fn":"cumulative-return","lhs-window-days":"20","lhs-val":"SPY","comparator":"gt",
    "rhs-val":"0","children":[]})";

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. There is no init or cleanup slot, so tests that need the stores build their own
// Editors and share no state.
class TestEditors : public QObject {
    Q_OBJECT

private slots:
    // What the sheet shows for each kind of block.
    void fieldsPerBlockKind_data() {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("form");
        // Compared for the weight and filter forms alone; the empty text in the remaining rows is
        // not checked.
        QTest::addColumn<QString>("line");
        QTest::newRow("root") << R"({"step":"root","name":"Mine"})" << "Strategy" << "root" << "";
        QTest::newRow("group") << R"({"step":"group","name":"Core","children":[]})" << "Group"
                               << "group" << "";
        // The number in the sentence is counted from the children: two assets give "all 2 blocks".
        QTest::newRow("equal")
            << R"({"step":"wt-cash-equal","children":[{"step":"asset"},{"step":"asset"}]})"
            << "Weight (allocation)" << "weight" << "Money is split evenly between all 2 blocks.";
        QTest::newRow("specified") << R"({"step":"wt-cash-specified","children":[]})"
                                   << "Weight (allocation)" << "weight"
                                   << "Set each block’s share. Shares should add up to 100%.";
        QTest::newRow("inverse vol")
            << R"({"step":"wt-inverse-vol","window-days":"20","children":[]})"
            << "Weight (allocation)" << "weight"
            << "Calmer blocks get more money, judged by their volatility over a window.";
        QTest::newRow("filter")
            << R"({"step":"filter","children":[{"step":"asset"},{"step":"asset"},{"step":"asset"}]})"
            << "Filter" << "filter"
            << "Sort the 3 assets inside by an indicator, then keep the best or worst few.";
        QTest::newRow("branch") << kBranch << "If/Else condition" << "condition" << "";
        // A step the editor does not know falls back to the raw step text as its title and to the
        // form "none", so such a block can still be opened.
        QTest::newRow("unknown") << R"({"step":"rebalance-monthly"})" << "rebalance-monthly"
                                 << "none" << "";
    }
    void fieldsPerBlockKind() {
        QFETCH(QString, node);
        QFETCH(QString, title);
        QFETCH(QString, form);
        QFETCH(QString, line);
        Editors e;
        NodeEditorDraft draft(parsed(node));
        QCOMPARE(draft.title(), title);
        QCOMPARE(draft.form(), form);
        if (form == "weight") QCOMPARE(draft.weightLine(), line);
        if (form == "filter") QCOMPARE(draft.filterLine(), line);
        // The timeline exists for the condition form and is null for the other forms in the table,
        // so a caller has to check it before use.
        QCOMPARE(draft.timeline() != nullptr, form == "condition");
    }

    // Done writes the copy as one undo step; undo gives back the very node, key order included.
    void doneSavesAndUndoRestores_data() {
        QTest::addColumn<QString>("node");
        // A small script: steps separated by semicolons, each a key, an equals sign and a value.
        // Values keep their spaces on the way to the setters, which is how the trimming rows work,
        // and cannot contain a semicolon.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("saved");
        // Both texts lose their outer white space, the temporary editing key disappears, and the
        // remaining keys keep their places, with description still after children.
        QTest::newRow("root name and description trimmed")
            << R"({"id":"x","step":"root","name":"Old","children":[],"description":"d","editing":true})"
            << "name=  New name  ;description= Why \n"
            << R"({"id":"x","step":"root","name":"New name","children":[],"description":"Why"})";
        QTest::newRow("group name")
            << R"({"step":"group","name":"Core","collapsed?":true,"children":[{"step":"asset","ticker":"SPY"}]})"
            << "name=Satellite"
            << R"({"step":"group","name":"Satellite","collapsed?":true,"children":[{"step":"asset","ticker":"SPY"}]})";
        // Done with nothing edited still changes the node, because it drops editing. The single
        // step is therefore needed for undo to bring that key back.
        QTest::newRow("no change still one step, editing dropped")
            << R"({"step":"filter","editing":true,"select-n":"2","children":[]})" << ""
            << R"({"step":"filter","select-n":"2","children":[]})";
        // A has no weight and starts at the even share, 100 / 2 = 50, while B keeps its 70. The
        // switch does not scale the shares to fit, so this block is saved with a total of 120.
        QTest::newRow("equal to specified writes whole shares")
            << R"({"step":"wt-cash-equal","children":[{"step":"asset","ticker":"A"},{"step":"asset","ticker":"B","weight":{"num":"70","den":100}}]})"
            << "kind=wt-cash-specified"
            << R"({"step":"wt-cash-specified","children":[{"step":"asset","ticker":"A","weight":{"num":"50","den":100}},{"step":"asset","ticker":"B","weight":{"num":"70","den":100}}]})";
        // Each share is 33.33 while editing. Rounded down they make 99, so the missing 1 goes to
        // the first block and the saved shares are 34, 33 and 33.
        QTest::newRow("split evenly over three keeps 100")
            << R"({"step":"wt-cash-specified","children":[{"step":"asset","ticker":"A"},{"step":"asset","ticker":"B"},{"step":"asset","ticker":"C"}]})"
            << "split"
            << R"({"step":"wt-cash-specified","children":[{"step":"asset","ticker":"A","weight":{"num":"34","den":100}},{"step":"asset","ticker":"B","weight":{"num":"33","den":100}},{"step":"asset","ticker":"C","weight":{"num":"33","den":100}}]})";
        // The new kind needs a window, so the default of 20 is added as a new last key. The old
        // weights stay in the children, where a later switch back can still find them.
        QTest::newRow("to inverse vol gets a window, weights untouched")
            << R"({"step":"wt-cash-specified","children":[{"step":"asset","ticker":"A","weight":{"num":"100","den":100}}]})"
            << "kind=wt-inverse-vol"
            << R"({"step":"wt-inverse-vol","children":[{"step":"asset","ticker":"A","weight":{"num":"100","den":100}}],"window-days":"20"})";
        // The slider's 3.4 is saved as the whole number "3". A key that was already there is
        // replaced in place, while select-fn and select-n are new and go after children.
        QTest::newRow("filter selection")
            << R"({"step":"filter","sort-by-fn":"cumulative-return","children":[]})"
            << "select-fn=bottom;hold=3.4;sort-by-fn=relative-strength-index"
            << R"({"step":"filter","sort-by-fn":"relative-strength-index","children":[],"select-fn":"bottom","select-n":"3"})";
        QTest::newRow("fixed value trimmed")
            << R"({"step":"if-child","rhs-fixed-value?":true,"rhs-val":"0","lhs-val":"SPY","children":[]})"
            << "value= -2.5 ;comparator=lte"
            << R"({"step":"if-child","rhs-fixed-value?":true,"rhs-val":"-2.5","lhs-val":"SPY","children":[],"comparator":"lte"})";
    }
    void doneSavesAndUndoRestores() {
        QFETCH(QString, node);
        QFETCH(QString, edit);
        QFETCH(QString, saved);
        Editors e;
        const json::Object block = parsed(node);
        // Taken as text before the draft exists, since Done changes the node behind block and a
        // second handle on it would change as well.
        const QString before = encoded(block);
        NodeEditorDraft draft(block);
        QSignalSpy finished(&draft, &NodeEditorDraft::finished);
        // Skipping empty parts turns the empty script into no steps at all, which the "no change"
        // row relies on.
        for (const QString& step : edit.split(';', Qt::SkipEmptyParts)) {
            const QString key = step.section('=', 0, 0);
            // Takes everything after the first equals sign. The bare step "split" has none, so its
            // key is the whole word and its value is empty.
            const QString value = step.section('=', 1);
            if (key == "name") draft.setName(value);
            else if (key == "description") draft.setDescription(value);
            else if (key == "value") draft.setRhsValue(value);
            else if (key == "kind") draft.setWeightKind(value);
            else if (key == "split") draft.splitEvenly();
            else if (key == "hold") draft.setHold(value.toDouble());
            else draft.setValue(key, value);
        }
        QCOMPARE(encoded(block), before); // the copy only
        draft.apply();
        // block is const and was never assigned to, yet it now reads differently: Done writes into
        // the node that the handle shares, not into a replacement.
        QCOMPARE(encoded(block), saved);
        QCOMPARE(finished.count(), 1);
        // One step however many edits the script made, so a single undo takes back the whole visit
        // to the sheet.
        QCOMPARE(e.undo.undoStack().size(), 1u);
        e.undo.undo_action();
        // Undo has to restore more than values: keys that Done added are gone again, and a dropped
        // editing key is back in its old place.
        QCOMPARE(encoded(block), before);
        e.undo.redo_action();
        QCOMPARE(encoded(block), saved);
    }

    void wholeSharesKeepTheShownTotal_data() {
        QTest::addColumn<QList<double>>("shares");
        QTest::addColumn<QList<long>>("whole");
        QTest::newRow("thirds") << QList<double>{100.0 / 3, 100.0 / 3, 100.0 / 3} << QList<long>{34, 33, 33};
        // Each share is 16.67. Rounded down the six make 96, so the four missing points go one
        // each to the first four.
        QTest::newRow("sixths") << QList<double>(6, 100.0 / 6) << QList<long>{17, 17, 17, 17, 16, 16};
        QTest::newRow("whole stay") << QList<double>{29, 71} << QList<long>{29, 71};
        // Rounding each share by itself would give 13, 13 and 75, which is 101. Only one of the
        // equal halves may go up, and the earlier one does.
        QTest::newRow("halves") << QList<double>{12.5, 12.5, 75} << QList<long>{13, 12, 75};
        // The total to keep is the rounded sum, not 100: 60.4 + 60.4 = 120.8 shows as 121. Rounded
        // down the two make 120, so the first gets the extra 1.
        QTest::newRow("over 100 stays over") << QList<double>{60.4, 60.4} << QList<long>{61, 60};
    }
    void wholeSharesKeepTheShownTotal() {
        QFETCH(QList<double>, shares);
        QFETCH(QList<long>, whole);
        const std::vector<long> got = wholeShares({shares.begin(), shares.end()});
        QCOMPARE(QList<long>(got.begin(), got.end()), whole);
    }

    void sharesRowsAndTotal() {
        Editors e;
        // num comes as text in the first child and as a number in the second, and both have to
        // read as 60. The group has no ticker, so its row shows its name.
        NodeEditorDraft draft(parsed(R"({"step":"wt-cash-specified","children":[
            {"step":"asset","ticker":"SPY","weight":{"num":"60","den":100}},
            {"step":"group","name":"Bonds","weight":{"num":60,"den":100},"children":[]},
            {"step":"asset","ticker":"GLD","weight":{"num":"x","den":100}}]})"));
        // A num that is not a number starts at an even share.
        QCOMPARE(percents(draft), (QStringList{"60%", "60%", "33%"}));
        QCOMPARE(shareTexts(draft, "name"), (QStringList{"SPY", "Bonds", "GLD"}));
        // The total is the sum of the unrounded shares: 60 + 60 + 33.33 = 153.33, shown as 153.
        QCOMPARE(draft.totalText(), "Total 153%");
        QVERIFY(!draft.totalIsHundred());
        // The others total 120: nothing is left for the first.
        QCOMPARE(shareTexts(draft, "remainderTip")[2], "Assign the remainder (0%)");
        // 100 less 120 is negative, so the share stops at 0 and the other two rows keep their 60.
        draft.assignRemainder(2);
        QCOMPARE(percents(draft), (QStringList{"60%", "60%", "0%"}));
        // Setting one share leaves the others alone: the total is now 60 + 10 + 0 = 70, which
        // leaves 30 for the last row.
        draft.setShare(1, 10);
        draft.assignRemainder(2); // the others total 70
        QCOMPARE(percents(draft), (QStringList{"60%", "10%", "30%"}));
        QVERIFY(draft.totalIsHundred());
        draft.splitEvenly();
        QCOMPARE(percents(draft), (QStringList{"33%", "33%", "33%"}));
        // The rows read 33 three times, yet the total is 100 and not 99, because the draft keeps
        // the fractions until Done turns them into whole shares.
        QCOMPARE(draft.totalText(), "Total 100%");
        QVERIFY(draft.totalIsHundred());
    }

    void holdSlider_data() {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        const QString five = R"("children":[{"step":"asset"},{"step":"asset"},{"step":"asset"},{"step":"asset"},{"step":"asset"}])";
        // Without select-n the slider stands at 1, and its upper end is the number of children, 5.
        QTest::newRow("missing") << "{\"step\":\"filter\"," + five + "}" << "Hold 1 of 5" << 5;
        // The upper end is 2 even with a single asset, so the range does not shrink to one point.
        QTest::newRow("one asset") << R"({"step":"filter","select-n":"1","children":[{"step":"asset"}]})"
                                   << "Hold 1 of 1" << 2;
        // A stored count above the number of assets is shown as it is, and the upper end grows to
        // 8 to hold it. Cutting it to 3 would change the strategy merely by opening the sheet.
        QTest::newRow("more than held")
            << R"({"step":"filter","select-n":"8","children":[{"step":"asset"},{"step":"asset"},{"step":"asset"}]})"
            << "Hold 8 of 3" << 8;
    }
    void holdSlider() {
        QFETCH(QString, node);
        QFETCH(QString, text);
        QFETCH(int, max);
        Editors e;
        NodeEditorDraft draft(parsed(node));
        QCOMPARE(draft.holdText(), text);
        QCOMPARE(draft.holdMax(), max);
        // None of the rows has a select-fn, so this is the default shown for a missing one.
        QCOMPARE(draft.selectFn(), "top");
    }

    // A missing key shows its default and is not written unless its control is used.
    void defaultsAreShownNotWritten() {
        Editors e;
        const json::Object block = parsed(R"({"step":"if-child","lhs-val":"SPY","rhs-fixed-value?":true,"children":[]})");
        NodeEditorDraft draft(block);
        QCOMPARE(draft.days()["lhs-window-days"].toInt(), 20);
        QCOMPARE(draft.comparator(), "gt");
        // -1 means no choice is selected. Unlike the window and the comparator, a missing
        // indicator gets no default.
        QCOMPARE(draft.indicatorIndex()["lhs-fn"].toInt(), -1);
        draft.apply();
        // With a fixed value Done writes rhs-val even when it was missing, here as empty text at
        // the end. The comparator and the window, shown as gt and 20 above, stay out of the node.
        QCOMPARE(encoded(block), R"({"step":"if-child","lhs-val":"SPY","rhs-fixed-value?":true,"children":[],"rhs-val":""})");
    }

    void typedLettersChooseAnIndicator() {
        const std::vector<std::string> labels = {"Cumulative return", "EMA", "Max drawdown",
                                                 "Relative strength index", "Relative volume"};
        // The typed text must be the start of a label, whatever its case, and the first match in
        // list order wins: "rel" fits entries 3 and 4 and gives 3, and "RELATIVE V" is needed to
        // reach 4. Empty text and text longer than the label give -1.
        const struct {
            const char* typed;
            int index;
        } cases[] = {{"r", 3}, {"re", 3}, {"rel", 3}, {"RELATIVE V", 4}, {"e", 1}, {"em", 1},
                     {"rex", -1}, {"", -1}, {"cumulative return and more", -1}};
        for (const auto& c : cases) QCOMPARE(typedMatch(labels, c.typed), c.index);
        // The draft offers its own list the same way.
        NodeEditorDraft draft(parsed(R"({"step":"filter","sort-by-fn":"cumulative-return","children":[]})"));
        const int index = draft.indicatorTyped("rel");
        // Has to come before the lookup below: QVERIFY leaves the test on failure, so a -1 is
        // never used as a list index.
        QVERIFY(index >= 0);
        QVERIFY(draft.indicators()[index].toMap().value("label").toString().startsWith("Relative"));
    }

    void daysRow() {
        Editors e;
        NodeEditorDraft draft(parsed(R"({"step":"wt-inverse-vol","window-days":"2","children":[]})"));
        QCOMPARE(draft.dayTexts()["window-days"].toString(), "2 days");
        // Steps are relative to the shown count: 2 - 1 = 1, which also changes the wording from
        // "days" to "day".
        draft.stepDays("window-days", -1);
        QCOMPARE(draft.days()["window-days"].toInt(), 1);
        QCOMPARE(draft.dayTexts()["window-days"].toString(), "1 day");
        draft.stepDays("window-days", -1); // disabled at 1
        QCOMPARE(draft.days()["window-days"].toInt(), 1);
        // Zero, a negative number, a word and an empty optional, which stands for no answer, all
        // leave the stored window as it was.
        for (const std::optional<QString>& answer :
             {std::optional<QString>("0"), std::optional<QString>("-3"), std::optional<QString>("abc"),
              std::optional<QString>()})
            draft.answerDays("window-days", answer);
        QCOMPARE(draft.days()["window-days"].toInt(), 1);
        draft.answerDays("window-days", QString(" 7 "));
        // Read from the draft's node rather than from days(), to show that the trimmed count is
        // stored as the text "7".
        QCOMPARE(QString::fromStdString(json::textOf(draft.draft(), "window-days")), "7");

        // The prompt goes through the navigation service with the shown count.
        draft.askDays("window-days", "Volatility window");
        // The test navigation keeps each dialog as one line of title, field label and buttons, and
        // opens nothing. The draft changes once the test answers.
        QCOMPARE(e.folder.navigation.dialogs.last(), "Volatility window | Days [Cancel, OK]");
        QVERIFY(e.folder.navigation.answerDialog("OK", "45"));
        QCOMPARE(draft.days()["window-days"].toInt(), 45);
    }

    void tickerRowsAndPicking() {
        Editors e;
        // The lower-case ticker is still recognised and shown in capitals with its name. The
        // unknown one is shown as a request to choose, while its text stays in the node.
        const json::Object block = parsed(R"({"step":"if-child","lhs-val":"spy","rhs-val":"ZZZZQQ","rhs-fixed-value?":false,"children":[]})");
        NodeEditorDraft draft(block);
        QCOMPARE(draft.tickers()["lhs-val"].toMap()["text"].toString(), "SPY · SPDR S&P 500 ETF Trust");
        const QVariantMap unknown = draft.tickers()["rhs-val"].toMap();
        QCOMPARE(unknown["text"].toString(), "Choose a ticker");
        QVERIFY(unknown["unknown"].toBool());

        draft.pickTicker("rhs-val");
        QCOMPARE(e.folder.navigation.routes.last(), "pick editors/TickerSearchPage.qml");
        // An invalid QVariant is what the picker returns when it is closed without a choice; it
        // must not overwrite the ticker.
        QVERIFY(e.folder.navigation.answerPicker(QVariant())); // left without a ticker
        QCOMPARE(QString::fromStdString(json::textOf(draft.draft(), "rhs-val")), "ZZZZQQ");
        draft.pickTicker("rhs-val");
        QVERIFY(e.folder.navigation.answerPicker(QStringLiteral("QQQ")));
        QVERIFY(!draft.tickers()["rhs-val"].toMap()["unknown"].toBool());
        // The pick has reached the draft's copy but not the node, which still holds the old ticker
        // until Done.
        QCOMPARE(QString::fromStdString(json::textOf(block, "rhs-val")), "ZZZZQQ");
        draft.apply();
        QCOMPARE(QString::fromStdString(json::textOf(block, "rhs-val")), "QQQ");
    }

    void switchingTheRightHandSide() {
        Editors e;
        NodeEditorDraft draft(parsed(R"({"step":"if-child","lhs-fn":"cumulative-return","lhs-window-days":"10",
            "lhs-val":"SPY","comparator":"gt","rhs-fixed-value?":true,"rhs-val":"0","children":[]})"));
        QVERIFY(draft.fixedValue());
        QCOMPARE(draft.valueSuffix(), "%");
        // The right-hand side held the number "0", which is no ticker, so ticker, indicator and
        // window are filled in from the left: SPY, cumulative-return and 10.
        draft.setFixedValue(false);
        // Read again after each switch below, so it has to follow the draft's live copy and not be
        // a snapshot of this moment.
        const json::Object& copy = draft.draft();
        QCOMPARE(QString::fromStdString(json::textOf(copy, "rhs-val")), "SPY");
        QCOMPARE(QString::fromStdString(json::textOf(copy, "rhs-fn")), "cumulative-return");
        QCOMPARE(QString::fromStdString(json::textOf(copy, "rhs-window-days")), "10");
        draft.pickTicker("rhs-val");
        QVERIFY(e.folder.navigation.answerPicker(QStringLiteral("QQQ")));
        // The number typed before the first switch was set aside and comes back as "0"; the picked
        // ticker QQQ must not end up as the value.
        draft.setFixedValue(true);
        QCOMPARE(QString::fromStdString(json::textOf(copy, "rhs-val")), "0");
        // A ticker already on the right stays when switching back.
        draft.setFixedValue(false);
        QCOMPARE(QString::fromStdString(json::textOf(copy, "rhs-val")), "SPY");
        QCOMPARE(QString::fromStdString(json::textOf(copy, "rhs-fn")), "cumulative-return");
    }

    // The back-test compares with another indicator unless the branch says true; the editor
    // opens on what is tested, and its Value field does not start with the right-hand ticker.
    void branchWithoutTheFlagOpensOnAnotherIndicator() {
        Editors e;
        NodeEditorDraft draft(parsed(R"({"step":"if-child","lhs-fn":"relative-strength-index","lhs-val":"SPY",
            "rhs-fn":"relative-strength-index","rhs-val":"QQQ","children":[]})"));
        QVERIFY(!draft.fixedValue());
        QCOMPARE(draft.rhsValue(), "");
        QCOMPARE(draft.valueSuffix(), "");
        // No number was ever entered in this draft, so there is none to bring back. The field
        // becomes empty instead of keeping QQQ, which would then be compared as if it were a
        // value.
        draft.setFixedValue(true);
        QCOMPARE(QString::fromStdString(json::textOf(draft.draft(), "rhs-val")), "");
    }

    void indicatorChoicesByLabel() {
        QStringList labels;
        for (const auto& [key, label] : indicatorChoices()) labels << QString::fromStdString(label);
        // Sorted by label, not by key. The order matters beyond looks, because a typed letter
        // selects the first label that fits.
        QCOMPARE(labels, (QStringList{"Cumulative return", "Current Price", "EMA", "Max Drawdown",
                                      "Moving Average Price", "Moving average return",
                                      "Relative strength index", "Standard deviation price",
                                      "Standard deviation return"}));
        Editors e;
        NodeEditorDraft draft(parsed(R"({"step":"filter","sort-by-fn":"median-price","children":[]})"));
        // An indicator that is not offered is treated like a missing one: nothing is selected,
        // rather than the first entry.
        QCOMPARE(draft.indicatorIndex()["sort-by-fn"].toInt(), -1);
    }

    void timelineOfAFixtureCondition_data() {
        QTest::addColumn<QList<double>>("series");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("lastDay");
        // Each pair is a run of true days with the end left out, so {0, 1, 0} gives 1, 2 and a run
        // up to the last day ends at the length of the series.
        QTest::addColumn<QList<int>>("bands"); // from, to pairs
        // A condition that was never true still has a timeline, with 0 percent and no bands. A
        // missing timeline means that no series was found.
        QTest::newRow("all false") << QList<double>{0, 0, 0, 0} << 0 << false << QList<int>{};
        QTest::newRow("all true") << QList<double>{1, 1, 1} << 100 << true << QList<int>{0, 3};
        QTest::newRow("one in the middle") << QList<double>{0, 1, 0} << 33 << false << QList<int>{1, 2};
        // Five of eight days are true, 62.5 percent, which rounds up to 63. The final 0.5 does not
        // count as true, so the second run ends before index 7 and the last day is false.
        QTest::newRow("two runs, the last to the end")
            << QList<double>{1, 1, 0, 0, 1, 1, 1, 0.5} << 63 << false << QList<int>{0, 2, 4, 7};
        QTest::newRow("half rounds away from zero") << QList<double>{1, 0} << 50 << false << QList<int>{0, 1};
        QTest::newRow("ends true") << QList<double>{0, 1, 1} << 67 << true << QList<int>{1, 3};
    }
    void timelineOfAFixtureCondition() {
        QFETCH(QList<double>, series);
        QFETCH(int, percent);
        QFETCH(bool, lastDay);
        QFETCH(QList<int>, bands);
        json::Object map;
        json::Array values;
        for (double v : series) values.push_back(v);
        map.set("SPYcumulative_return_20_gt_0", values);
        const std::optional<Timeline> timeline =
            conditionTimeline(map, json::parse(kBranch).asObject());
        // Checked first, since reading through an empty optional below would be undefined.
        QVERIFY(timeline);
        QCOMPARE(timeline->percent, percent);
        QCOMPARE(timeline->lastDay, lastDay);
        QList<int> got;
        for (const TimelineBand& band : timeline->bands) got << band.from << band.to;
        QCOMPARE(got, bands);
    }

    void timelineCardFollowsTheRuns() {
        Editors e;
        const json::Object branch = json::parse(kBranch).asObject();
        // Created before there is any result, so the later checks show that the card takes up a
        // new run through the counter without being rebuilt.
        ConditionTimeline card(branch, e.counter);
        QVERIFY(!card.available());
        QCOMPARE(card.shareText(), "Run a backtest to see when this condition was true.");

        QSignalSpy changed(&card, &ConditionTimeline::changed);
        e.counter.onDataLoaded(resultWith("SPYcumulative_return_20_gt_0", {0, 1, 1}, 3));
        // At least one signal is asked for, not an exact count, so the card may announce a single
        // run more than once.
        QVERIFY(changed.count() >= 1);
        QVERIFY(card.available());
        QCOMPARE(card.shareText(), "True on 67% of days");
        QCOMPARE(card.lastDayText(), "True on the last day");
        QCOMPARE(card.firstDate(), "Jan 2015");
        QCOMPARE(card.lastDate(), "Mar 2015");
        const QVariantMap band = card.bands().front().toMap();
        // The card gives its bands as fractions of the width, not as day indexes: the run from 1
        // to 3 in a series of 3 becomes 1/3 to 1.
        QCOMPARE(band["from"].toDouble(), 1.0 / 3);
        QCOMPARE(band["to"].toDouble(), 1.0);

        // An incomplete condition has no key: only the line that asks for a run.
        ConditionTimeline incomplete(parsed(R"({"step":"if-child","children":[]})"), e.counter);
        // The counter still holds a result at this point, so it is the missing fields of the
        // condition that make this card unavailable.
        QVERIFY(!incomplete.available());
        // Another branch's series says nothing about this one.
        e.counter.clear_everything();
        e.counter.onDataLoaded(resultWith("QQQcumulative_return_20_gt_0", {1, 1}, 2));
        QVERIFY(!card.available());
    }

    // The part editor: chips, the ticker row, the number slider and what counts as a change.
    void partEditorTickers() {
        Editors e;
        json::Object root = parsed(R"({"step":"root","children":[{"step":"asset","ticker":"SPY"},{"step":"asset","ticker":"QQQ"}]})");
        const Part part("SPY QQQ", PartKind::tickers, root, std::nullopt, "Tickers");
        QStringList submitted;
        // The callback returns an empty optional when it accepts the text and a message when it
        // refuses. This one accepts everything and records what it was given.
        PartEditorDraft draft(part, [&](const QString& text) { submitted << text; return std::optional<QString>(); },
                              "SPY, QQQ +X", "Change");
        // The trailing +X in the start text gives no chip, and neither does the comma.
        QCOMPARE(draft.tickerList(), (QStringList{"SPY", "QQQ"}));
        QCOMPARE(draft.title(), "Tickers");
        QCOMPARE(draft.nowText(), "Now: SPY QQQ");
        QVERIFY(!draft.modified());
        draft.removeTicker(1);
        QVERIFY(draft.modified());
        draft.addTicker("QQQ");
        // A change is judged against the list the editor opened with, not by whether something was
        // touched, so taking QQQ out and putting it back counts as no change.
        QVERIFY(!draft.modified());
        draft.addTicker("QQQ"); // already a chip
        QCOMPARE(draft.tickerList().size(), 2);
        draft.removeTicker(0);
        draft.pickTicker();
        QVERIFY(e.folder.navigation.answerPicker(QStringLiteral("SPY")));
        QCOMPARE(draft.tickerList(), (QStringList{"QQQ", "SPY"}));
        // The same two tickers in another order do count as a change, because the order is part of
        // the submitted text.
        QVERIFY(draft.modified());
        QSignalSpy finished(&draft, &PartEditorDraft::finished);
        draft.submit();
        // The chips are joined by single spaces in their present order.
        QCOMPARE(submitted, QStringList{"QQQ SPY"});
        QCOMPARE(finished.count(), 1);
    }

    void partEditorTickerAndNumbers() {
        Editors e;
        json::Object asset = parsed(R"({"step":"asset","ticker":"spy"})");
        PartEditorDraft ticker(Part("SPY", PartKind::ticker, asset, "ticker", "Ticker"),
                               [](const QString&) { return std::optional<QString>(); },
                               partStartText(Part("SPY", PartKind::ticker, asset, "ticker", "Ticker")), "Change");
        // The text comes from the node, "spy", and not from the part's own label, "SPY".
        QCOMPARE(ticker.text(), "spy");
        QCOMPARE(ticker.tickerName(), "SPDR S&P 500 ETF Trust");
        ticker.pickTicker();
        QVERIFY(e.folder.navigation.answerPicker(QStringLiteral("SPY")));
        // Only the case differs from the stored "spy", so choosing the same ticker again is no
        // change.
        QVERIFY(!ticker.modified());
        ticker.pickTicker();
        QVERIFY(e.folder.navigation.answerPicker(QStringLiteral("QQQ")));
        QVERIFY(ticker.modified());

        json::Object filter = parsed(R"({"step":"filter","select-n":"20"})");
        const Part days("20-day return", PartKind::number, filter, "select-n", "Days to look back");
        int calls = 0;
        PartEditorDraft number(days, [&](const QString&) { ++calls; return std::optional<QString>("enter a whole number of 1 or more"); },
                               partStartText(days), "Change");
        QCOMPARE(number.text(), "20");
        QVERIFY(number.sliderShown());
        // The slider's upper end depends on the value: 30 is enough for 20, while 45 below moves
        // it to 400.
        QCOMPARE(number.sliderMax(), 30);
        number.setText("45");
        QCOMPARE(number.sliderMax(), 400);
        // The slider hides for a value it cannot stand on: below 1, above 400, not whole, or not a
        // number. The typed text itself is kept.
        for (const QString& hidden : {"0", "401", "2.5", "abc"}) {
            number.setText(hidden);
            QVERIFY2(!number.sliderShown(), qPrintable(hidden));
        }
        number.setText(" 20 ");
        QVERIFY(!number.modified());
        number.submit(); // unchanged: nothing is submitted
        QCOMPARE(calls, 0);
        // The slider reports fractions, and the text takes the nearest whole number, so 7.6
        // becomes 8.
        number.setSlider(7.6);
        QCOMPARE(number.text(), "8");
        number.submit();
        QCOMPARE(calls, 1);
        // A refusal leaves the message and the typed text in place, so that the user can correct
        // the 8 instead of starting again.
        QCOMPARE(number.error(), "enter a whole number of 1 or more");
        QCOMPARE(number.text(), "8");

        json::Object weighted = parsed(R"({"step":"asset","weight":{"num":40,"den":100}})");
        // A weight is an object in the node, so its start text is the percentage taken from num
        // and den: 40 of 100 gives "40".
        QCOMPARE(partStartText(Part("40%", PartKind::number, weighted, "weight", "Weight (%)")), "40");
        // The node has no rhs-val, so the field starts empty and does not take over the "?" of the
        // part's label.
        QCOMPARE(partStartText(Part("?", PartKind::value, weighted, "rhs-val", "Threshold")), "");
    }

    void openedEditorsGoWithTheirSheet() {
        Editors e;
        const json::Object block = parsed(R"({"step":"group","name":"Core","children":[]})");
        openNodeEditor(block);
        // The recorded route has more after the page name; the first two words, the action and the
        // page, are what is compared.
        QCOMPARE(e.folder.navigation.routes.last().section(' ', 0, 1), "push editors/NodeEditorSheet.qml");
        // The draft is found among the children of the navigation object, which therefore owns it
        // while the sheet is open.
        auto* draft = e.folder.navigation.findChild<NodeEditorDraft*>();
        QVERIFY(draft);
        QPointer<NodeEditorDraft> watch(draft);
        draft->dispose();
        // Waits with the event loop running, since the deletion need not happen inside dispose().
        // The QPointer turns null when the object is gone; the plain pointer must not be used
        // after that call.
        QTRY_VERIFY(watch.isNull());
    }

    void colourChoiceIsKeptAndRedrawn() {
        Editors e;
        // Checked before the lookups, as 37 is the last valid index in a list of 38.
        QCOMPARE(tickerColourChoices().size(), 38u);
        QCOMPARE(tickerColourChoices()[19], 0xFF0D9488u);
        QCOMPARE(tickerColourChoices()[37], 0xFF455A64u);
        QSignalSpy counterChanged(&e.counter, &Counter::changed);
        QSignalSpy treeChanged(&e.provider, &TreeProvider::changed);
        TickerColorPicker picker;
        picker.setTicker("spy");
        QCOMPARE(picker.title(), "Color for SPY");
        picker.choose(20);
        // The title shows the ticker in capitals, but the colour is stored under the text as it
        // was given, "spy".
        QCOMPARE(e.counter.colourOverrides().value("spy"), QColor::fromRgba(0xFFD32F2F));
        // One choice makes the counter and the tree announce themselves exactly once each, so both
        // redraw and neither does so twice.
        QCOMPARE(counterChanged.count(), 1);
        QCOMPARE(treeChanged.count(), 1);
    }
};

// The include below is needed because a class with Q_OBJECT is defined in this source file;
// without its generated code the test would not link.
QTEST_MAIN(TestEditors)
#include "tst_editors.moc"
