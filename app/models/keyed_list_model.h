#pragma once

// The base of every list a screen shows: rows with stable keys (a block's path, a strategy's
// file, a holding's ticker) and named values. setRows takes the whole new list and tells the
// view only what changed (single rows inserted, removed, moved or changed), never a reset, so
// the view keeps its scroll position, its delegates and their state.

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace kestrow {

class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Row {
        QString key;
        QVariantMap values; // by role name
    };

    // The role names the rows' values use; "key" is a role too.
    explicit KeyedListModel(QList<QByteArray> roleNames, QObject* parent = nullptr);

    // Brings the model to `rows`; two rows with one key are a StateError.
    void setRows(const QList<Row>& rows);
    // Changes the values of one row; an unknown key is ignored.
    void setValues(const QString& key, const QVariantMap& values);

    int count() const { return static_cast<int>(rows_.size()); }
    // -1 when no row has the key.
    Q_INVOKABLE int indexOf(const QString& key) const;
    const QList<Row>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return roles_; }

signals:
    void countChanged();

private:
    void changed(int row, const QVariantMap& values);

    QHash<int, QByteArray> roles_;
    QList<Row> rows_;
};

} // namespace kestrow
