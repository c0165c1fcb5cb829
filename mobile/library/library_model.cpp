/*
 * Turns the strategy registry into the Library page's cards and starts the page's flows. rebuild
 * fills the rows and the summary; it runs at construction, after a new query and whenever the tree
 * provider reports a change. refresh does not touch the rows itself: it refills the registry and
 * notifies, which leads back to rebuild.
 */
#include "library_model.h"

#include "library_list.h"
#include "navigation/navigation_service.h"
#include "reports/error_boundary.h"
#include "run/counter.h"
#include "navigation/prompts.h"
#include "state/mobile_nav.h"
#include "state/providers.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "common/strategy_cards.h"
#include "common/strategy_flows.h"

#include <QPointer>

namespace kestrow {

namespace {

Providers& providers() {
    return Providers::app();
}

QList<QByteArray> libraryRoles() {
    QList<QByteArray> roles = strategyCardRoles();
    roles << "own";
    return roles;
}

// A strategy without a name gives an empty text, which the delete question then shows between its
// quotes.
QString nameOf(const json::Object& tree) {
    const json::Value name = tree.get("name");
    return name.isNull() ? QString() : QString::fromStdString(json::textOf(name));
}

} // namespace

MobileLibraryModel::MobileLibraryModel(QObject* parent)
    : KeyedListModel(libraryRoles(), parent), trees_(providers().read<TreeProvider>()) {
    connect(&trees_, &TreeProvider::changed, this, &MobileLibraryModel::rebuild);
    rebuild();
}

void MobileLibraryModel::setQuery(const QString& query) {
    if (query == query_) return;
    const bool wasSearching = searching();
    query_ = query;
    emit queryChanged();
    // Swiped rows and search rows are different delegates: a new mode starts a new list.
    if (wasSearching != searching()) setRows({});
    rebuild();
}

bool MobileLibraryModel::searching() const {
    return isSearching(query_);
}

void MobileLibraryModel::rebuild() {
    guardQmlCall([&] {
        const json::Object& registry = trees_.all_strats();
        const std::vector<LibraryEntry> entries = libraryEntries(registry, query_);
        QList<Row> rows;
        for (const LibraryEntry& entry : entries) {
            // The open strategy's card is marked by comparing paths, so a change of the open
            // strategy needs a rebuild as well.
            const bool open = entry.path == trees_.path();
            QVariantMap values = entry.own ? libraryCard(entry.path, entry.tree, open)
                                           : sampleCard(entry.path, entry.tree, open);
            values[QStringLiteral("own")] = entry.own;
            rows.append({entry.path, values});
        }
        setRows(rows);
        summary_ = librarySummary(query_, static_cast<int>(entries.size()), ownCount(registry));
        emit listChanged();
    });
}

void MobileLibraryModel::refresh() {
    guardQmlCall([&] {
        // The files are read before the registry is cleared, so a read that throws leaves the old
        // entries in place. The registry is then refilled in place, because the provider hands it
        // out by reference.
        json::Object fresh = TreeProvider::_readStrategyFiles();
        json::Object& registry = trees_.all_strats();
        registry.clear();
        for (const auto& [path, tree] : fresh) registry.set(path, tree);
        trees_.notifyListeners();
    });
}

void MobileLibraryModel::newStrategy() {
    // Without the namespace the name would find this method itself instead of the shared flow;
    // deleteStrategy below does the same.
    guardQmlCall([&] { kestrow::newStrategy(this); });
}

void MobileLibraryModel::deleteStrategy(const QString& path) {
    guardQmlCall([&] {
        // The answer can come after the page is gone. Declining then does nothing, while a
        // confirmed delete still goes ahead, since it needs only the path.
        const QPointer<MobileLibraryModel> page(this);
        const json::Value tree = trees_.all_strats().get(path.toStdString());
        const QString name = tree.isObject() ? nameOf(tree.asObject()) : QString();
        confirmMobile(QStringLiteral("Delete \u201C") + name + QStringLiteral("\u201D?"),
                      QStringLiteral("This can not be undone."), [page, path](bool yes) {
            if (!yes) {
                if (page) emit page->deleteDeclined(path);
                return;
            }
            kestrow::deleteStrategy(path);
        });
    });
}

} // namespace kestrow
