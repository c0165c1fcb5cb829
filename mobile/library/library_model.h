#pragma once

// The Library page's list: own strategies as cards (samples too while searching), the line
// above them, what the empty page says, and the page's flows (new strategy, delete, refresh).
// It follows the open strategy and the registry.

#include "models/keyed_list_model.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class TreeProvider;

class MobileLibraryModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY queryChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY listChanged)
public:
    explicit MobileLibraryModel(QObject* parent = nullptr);

    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    bool searching() const;
    const QString& summary() const { return summary_; }

    // Reads every strategy file again into the registry.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void newStrategy();
    // Asks first; `declined` is emitted when the card is to go back.
    Q_INVOKABLE void deleteStrategy(const QString& path);

signals:
    void queryChanged();
    void listChanged();
    void deleteDeclined(const QString& path);

private:
    void rebuild();

    TreeProvider& trees_;
    QString query_;
    QString summary_;
};

} // namespace kestrow
