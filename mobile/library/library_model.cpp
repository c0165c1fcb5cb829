#include "library_model.h"

#include "library_list.h"
#include "navigation/navigation_service.h"
#include "reports/error_boundary.h"
#include "run/counter.h"
#include "navigation/prompts.h"
#include "state/mobile_nav.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "common/strategy_cards.h"

#include <QPointer>

namespace kestrow {

namespace {

Providers& providers() {
    return NavigationService::instance().providers();
}

QList<QByteArray> libraryRoles() {
    QList<QByteArray> roles = strategyCardRoles();
    roles << "own";
    return roles;
}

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
        json::Object fresh = TreeProvider::_readStrategyFiles();
        json::Object& registry = trees_.all_strats();
        registry.clear();
        for (const auto& [path, tree] : fresh) registry.set(path, tree);
        trees_.notifyListeners();
    });
}

void MobileLibraryModel::newStrategy() {
    guardQmlCall([&] {
        const QPointer<MobileLibraryModel> page(this);
        promptMobile(QStringLiteral("New strategy"), QStringLiteral("Name"),
                     [page](const std::optional<QString>& answer) {
            if (!answer || answer->trimmed().isEmpty() || !page) return;
            const QString name = answer->trimmed();
            const auto make = [page, name] {
                if (!page) return;
                Providers& state = providers();
                state.read<TreeProvider>().new_strat_file(name);
                Undo& undo = state.read<Undo>();
                undo.clear_history();
                undo.set_something_changed(false);
                state.read<Counter>().clear_everything();
                state.read<MobileNav>().go(MobileTab::studio);
            };
            Undo& undo = providers().read<Undo>();
            if (!undo.somethingChanged()) return make();
            confirmMobile(QStringLiteral("Discard unsaved changes?"),
                          QStringLiteral("\u201C") + nameOf(providers().read<TreeProvider>().tree()) +
                              QStringLiteral("\u201D has changes that are not saved."),
                          [make](bool yes) {
                              if (yes) make();
                          },
                          QStringLiteral("Discard"));
        });
    });
}

void MobileLibraryModel::deleteStrategy(const QString& path) {
    guardQmlCall([&] {
        const QPointer<MobileLibraryModel> page(this);
        const json::Value tree = trees_.all_strats().get(path.toStdString());
        const QString name = tree.isObject() ? nameOf(tree.asObject()) : QString();
        confirmMobile(QStringLiteral("Delete \u201C") + name + QStringLiteral("\u201D?"),
                      QStringLiteral("This can not be undone."), [page, path](bool yes) {
            if (!yes) {
                if (page) emit page->deleteDeclined(path);
                return;
            }
            TreeProvider& trees = providers().read<TreeProvider>();
            trees.delete_strat_file_if_exists(path);
            trees.notifyListeners();
        });
    });
}

} // namespace kestrow
