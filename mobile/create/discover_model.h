#pragma once

// The Discover section's shelves for QML, and the list of one shelf's sheet with its sort
// order. Both follow the registry; neither changes anything.

#include "models/keyed_list_model.h"

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class TreeProvider;

// One row per shelf, keyed by title; its tiles are a list of tile maps.
class MobileDiscoverModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MobileDiscoverModel(QObject* parent = nullptr);

private:
    void rebuild();
    TreeProvider& trees_;
};

// The samples of one shelf as sample cards, in the chosen order; a new sheet starts with
// "Suggested".
class MobileShelfSheetModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString shelf READ shelf WRITE setShelf NOTIFY shelfChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY shelfChanged)
    Q_PROPERTY(QString icon READ icon NOTIFY shelfChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY listChanged)
    Q_PROPERTY(int sort READ sort WRITE setSort NOTIFY listChanged)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY listChanged)
    Q_PROPERTY(QStringList sortLabels READ sortLabels CONSTANT)
public:
    explicit MobileShelfSheetModel(QObject* parent = nullptr);

    const QString& shelf() const { return shelf_; }
    void setShelf(const QString& title);
    const QString& subtitle() const { return subtitle_; }
    const QString& icon() const { return icon_; }
    QString countText() const;
    int sort() const { return sort_; }
    void setSort(int sort);
    QString sortLabel() const;
    QStringList sortLabels() const;

signals:
    void shelfChanged();
    void listChanged();

private:
    void rebuild();

    TreeProvider& trees_;
    QString shelf_;
    QString subtitle_;
    QString icon_;
    int sort_ = 0;
};

} // namespace kestrow
