// The list base of the screens: a new list reaches the view as single-row inserts, removes,
// moves and changes, never as a reset.

#include "errors.h"
#include "models/keyed_list_model.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace kestrow;
using Row = KeyedListModel::Row;

namespace {

// "a b c" → rows keyed a, b, c; "b=2" gives b the value 2 (else its value is its key).
QList<Row> rowsOf(const QString& spec) {
    QList<Row> rows;
    // Skipping empty parts makes an empty spec give no rows, where a plain split would give one
    // row with an empty key.
    for (const QString& item : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('='));
        rows.append({parts[0], {{"label", parts.value(1, parts[0])}}});
    }
    return rows;
}

// The way back from rowsOf, read through index() and data() as a view would do. The key sits in
// Qt::UserRole and the named roles follow from Qt::UserRole + 1 in the order given to the
// constructor.
QString contentOf(const KeyedListModel& model) {
    QStringList items;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        const QString key = index.data(Qt::UserRole).toString();
        const QString label = index.data(Qt::UserRole + 1).toString();
        items << (label == key ? key : key + QLatin1Char('=') + label);
    }
    return items.join(QLatin1Char(' '));
}

} // namespace

class TestKeyedListModel : public QObject {
    Q_OBJECT

private slots:
    void setRowsTellsOnlyWhatChanged_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("same rows: nothing") << "a b c"
                                            << "a b c" << QStringList();
        QTest::newRow("insert in the middle") << "a c"
                                              << "a b c" << QStringList{"insert 1"};
        QTest::newRow("remove the first") << "a b c"
                                          << "b c" << QStringList{"remove 0"};
        QTest::newRow("change one value") << "a b c"
                                          << "a b=2 c" << QStringList{"change 1"};
        QTest::newRow("move the last to the top") << "a b c"
                                                  << "c a b" << QStringList{"move 2→0"};
        // The later row is pulled up to its place; the earlier one is not pushed down, which would
        // be told as another move.
        QTest::newRow("swap two neighbours") << "a b c"
                                             << "a c b" << QStringList{"move 2→1"};
        QTest::newRow("from empty") << ""
                                    << "a b" << QStringList{"insert 0", "insert 1"};
        // Removals go from the end, so the index of a row still to be removed stays valid.
        QTest::newRow("to empty") << "a b"
                                  << "" << QStringList{"remove 1", "remove 0"};
        // Each index counts in the list as it stands at that step. Removing c at 2 and a at 0
        // leaves b d, moving d from 1 to 0 gives d b, d then changes to 4 in row 0, and x goes in
        // at 1: d=4 x b.
        QTest::newRow("all at once")
            << "a b c d"
            << "d=4 x b" << QStringList{"remove 2", "remove 0", "move 1→0", "change 0", "insert 1"};
    }

    void setRowsTellsOnlyWhatChanged() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, told);
        KeyedListModel model({"label"});
        // Checks the model's signals and indexes against Qt's rules as it changes and fails the
        // test on a breach, such as a wrong row count after an insert.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rowsOf(before));

        QStringList seen;
        connect(
            &model, &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex&, int first) { seen << QStringLiteral("insert %1").arg(first); });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [&](const QModelIndex&, int first) {
            seen << QStringLiteral("remove %1").arg(first);
        });
        // Qt reports the row before which the moved one lands, counted before the move. For a move
        // upwards, as in the table above, that equals its new index.
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [&](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                    seen << QStringLiteral("move %1→%2").arg(start).arg(row);
                });
        connect(&model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& top) {
            seen << QStringLiteral("change %1").arg(top.row());
        });
        connect(&model, &QAbstractItemModel::modelReset, this, [&] { seen << "reset"; });

        model.setRows(rowsOf(after));
        QCOMPARE(seen, told);
        QCOMPARE(contentOf(model), after);
        QCOMPARE(model.count(), rowsOf(after).size());
    }

    void setValuesChangesOneRowAndNamesItsRoles() {
        KeyedListModel model({"label", "value"});
        model.setRows(
            {{"a", {{"label", "A"}, {"value", 1}}}, {"b", {{"label", "B"}, {"value", 2}}}});
        QList<QList<int>> roles;
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& r) {
                    QCOMPARE(top.row(), 1);
                    QCOMPARE(bottom.row(), 1);
                    roles << r;
                });
        // Both values are passed but label is still B, so the change names the value role alone.
        model.setValues("b", {{"label", "B"}, {"value", 3}});
        // An unknown key changes nothing and emits nothing, so roles keeps its single entry.
        model.setValues("missing", {{"label", "X"}});
        QCOMPARE(roles, QList<QList<int>>{{Qt::UserRole + 2}});
        QCOMPARE(model.index(1).data(Qt::UserRole + 2).toInt(), 3);
        QCOMPARE(model.roleNames().value(Qt::UserRole + 2), QByteArray("value"));
        QCOMPARE(model.indexOf("b"), 1);
        QCOMPARE(model.indexOf("missing"), -1);
    }

    void twoRowsWithOneKeyAreRefused() {
        KeyedListModel model({"label"});
        model.setRows(rowsOf("a b"));
        // The refusal leaves the old list whole: after the exception the content is still a b and
        // not half updated.
        QVERIFY_THROWS_EXCEPTION(StateError, model.setRows(rowsOf("a b a")));
        QCOMPARE(contentOf(model), QStringLiteral("a b"));
    }
};

QTEST_GUILESS_MAIN(TestKeyedListModel)
#include "tst_keyed_list_model.moc"
