/*
 * Fills two list models from the shelves that _shelves() computes out of the strategy registry.
 * Both connect to TreeProvider::changed and rebuild their complete row list each time, handing it
 * to setRows() with a key per row. The first model has a row per shelf with a few tiles inside;
 * the second lists the samples of the shelf whose title was set, in the selected order.
 */
#include "discover_model.h"

#include "discover_shelves.h"
#include "navigation/navigation_service.h"
#include "reports/error_boundary.h"
#include "state/providers.h"
#include "store/tree_provider.h"
#include "common/strategy_cards.h"

#include <QColor>
#include <QVariantList>

namespace kestrow {

namespace {

TreeProvider& treeProvider() {
    return Providers::app().read<TreeProvider>();
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

MobileDiscoverModel::MobileDiscoverModel(QObject* parent)
    : KeyedListModel({"title", "subtitle", "icon", "background", "foreground", "count", "tiles"},
                     parent),
      trees_(treeProvider()) {
    connect(&trees_, &TreeProvider::changed, this, &MobileDiscoverModel::rebuild);
    rebuild();
}

void MobileDiscoverModel::rebuild() {
    guardQmlCall([&] {
        const json::Object& registry = trees_.all_strats();
        QList<Row> rows;
        for (const _Shelf& shelf : _shelves(registry)) {
            QVariantList tiles;
            // bandTiles() returns only paths whose registry entry is an object, which asObject()
            // here relies on.
            for (const std::string& path : bandTiles(shelf, registry))
                tiles.append(discoverTile(qs(path), registry.get(path).asObject()));
            rows.append({qs(shelf.title),
                         {{QStringLiteral("title"), qs(shelf.title)},
                          {QStringLiteral("subtitle"), qs(shelf.subtitle)},
                          {QStringLiteral("icon"), qs(shelf.icon)},
                          {QStringLiteral("background"), QColor::fromRgba(shelf.background)},
                          {QStringLiteral("foreground"), QColor::fromRgba(shelf.foreground)},
                          {QStringLiteral("count"), static_cast<int>(shelf.files.size())},
                          {QStringLiteral("tiles"), tiles}}});
        }
        setRows(rows);
    });
}

MobileShelfSheetModel::MobileShelfSheetModel(QObject* parent)
    : KeyedListModel(strategyCardRoles(), parent), trees_(treeProvider()) {
    // No rebuild here, unlike in the model above: there is nothing to list until setShelf() names
    // a shelf.
    connect(&trees_, &TreeProvider::changed, this, &MobileShelfSheetModel::rebuild);
}

void MobileShelfSheetModel::setShelf(const QString& title) {
    if (title == shelf_) return;
    shelf_ = title;
    // Rebuilt before the signal, because subtitle and icon share shelfChanged and are set during
    // the rebuild.
    rebuild();
    emit shelfChanged();
}

void MobileShelfSheetModel::setSort(int sort) {
    // The range check keeps sort_ a valid index into kSampleSorts, which rebuild() and sortLabel()
    // use unchecked. An index outside it leaves the order as it was.
    if (sort == sort_ || sort < 0 || sort >= static_cast<int>(std::size(kSampleSorts))) return;
    sort_ = sort;
    rebuild();
}

QString MobileShelfSheetModel::countText() const {
    return QString::number(count()) + QStringLiteral(" strategies");
}

QString MobileShelfSheetModel::sortLabel() const {
    // Qualified because the member of the same name would hide the free function.
    return qs(std::string(kestrow::sortLabel(kSampleSorts[sort_])));
}

QStringList MobileShelfSheetModel::sortLabels() const {
    QStringList labels;
    for (_SampleSort sort : kSampleSorts) labels << qs(std::string(kestrow::sortLabel(sort)));
    return labels;
}

void MobileShelfSheetModel::rebuild() {
    guardQmlCall([&] {
        const json::Object& registry = trees_.all_strats();
        QList<Row> rows;
        for (const _Shelf& shelf : _shelves(registry)) {
            // Shelves are matched by title, so titles must be distinct. When no shelf matches, the
            // list becomes empty.
            if (qs(shelf.title) != shelf_) continue;
            subtitle_ = qs(shelf.subtitle);
            icon_ = qs(shelf.icon);
            for (const std::string& path : sortedShelf(shelf, registry, kSampleSorts[sort_])) {
                const QString key = qs(path);
                // The path serves as the row's key and, compared with the open strategy's path,
                // tells the card whether it is the open one.
                rows.append({key, sampleCard(key, registry.get(path).asObject(), key == trees_.path())});
            }
        }
        setRows(rows);
        emit listChanged();
    });
}

} // namespace kestrow
