/*
 * Turns a whole new list into single row edits by matching keys. setRows drops unwanted rows, then
 * inserts or moves the others into place, and hands each kept row to changed, which setValues uses
 * too. Each edit of the rows sits between its begin and end calls, as Qt's views require.
 */
#include "models/keyed_list_model.h"

#include "errors.h"

#include <QSet>

namespace kestrow {

namespace {

constexpr int kKeyRole = Qt::UserRole;

} // namespace

KeyedListModel::KeyedListModel(QList<QByteArray> roleNames, QObject* parent)
    : QAbstractListModel(parent) {
    roles_.insert(kKeyRole, QByteArrayLiteral("key"));
    for (int i = 0; i < roleNames.size(); ++i)
        roles_.insert(kKeyRole + 1 + i, roleNames[i]);
}

void KeyedListModel::setRows(const QList<Row>& rows) {
    // Keys are checked before the first edit, so a duplicate throws with the model untouched.
    QSet<QString> wanted;
    for (const Row& row : rows) {
        if (wanted.contains(row.key))
            throw StateError("two rows of a list have the key \"" + row.key.toStdString() + "\"");
        wanted.insert(row.key);
    }
    const int before = count();

    // Going backwards keeps the indexes still to be visited valid after a removal.
    for (int i = count() - 1; i >= 0; --i) {
        if (wanted.contains(rows_[i].key)) continue;
        beginRemoveRows({}, i, i);
        rows_.removeAt(i);
        endRemoveRows();
    }
    // Now every row left is wanted; walk the new list and bring each row to its place.
    for (int i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        int at = -1;
        // Rows before i are already in place. From A, B, C to C, A: B is removed, C moves from 1
        // to 0, and A is then found at 1.
        for (int j = i; j < count(); ++j) {
            if (rows_[j].key == row.key) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            beginInsertRows({}, i, i);
            rows_.insert(i, row);
            endInsertRows();
            continue;
        }
        if (at != i) {
            // The row always moves up (at > i), so i is the destination Qt expects; a move down
            // would need one more.
            beginMoveRows({}, at, at, {}, i);
            rows_.move(at, i);
            endMoveRows();
        }
        changed(i, row.values);
    }
    if (count() != before) emit countChanged();
}

void KeyedListModel::setValues(const QString& key, const QVariantMap& values) {
    const int row = indexOf(key);
    if (row >= 0) changed(row, values);
}

void KeyedListModel::changed(int row, const QVariantMap& values) {
    if (rows_[row].values == values) return;
    // A missing value compares as an invalid QVariant. If only names that are not roles differ,
    // the list stays empty, which Qt takes to mean that any role may have changed.
    QList<int> roles;
    for (auto it = roles_.cbegin(); it != roles_.cend(); ++it) {
        if (rows_[row].values.value(QString::fromUtf8(it.value())) !=
            values.value(QString::fromUtf8(it.value())))
            roles.append(it.key());
    }
    rows_[row].values = values;
    emit dataChanged(index(row), index(row), roles);
}

int KeyedListModel::indexOf(const QString& key) const {
    for (int i = 0; i < count(); ++i) {
        if (rows_[i].key == key) return i;
    }
    return -1;
}

int KeyedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant KeyedListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = rows_[index.row()];
    if (role == kKeyRole) return row.key;
    const auto name = roles_.constFind(role);
    return name == roles_.constEnd() ? QVariant() : row.values.value(QString::fromUtf8(*name));
}

} // namespace kestrow
