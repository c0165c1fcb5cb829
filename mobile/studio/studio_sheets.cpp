/*
 * Drives three bottom-sheet flows of the strategy editor: adding a block, acting on a block, and
 * wrapping blocks under a weighting, and it decides which block the node editor opens for. Each
 * flow starts by storing its target nodes and building display entries, then announces the new
 * data and asks for the sheet. The sheet answers with an id or index, which is checked against
 * that stored state before the tree is edited. One flow can lead into another: an action may open
 * the add or wrap sheet, and a freshly added block may go straight to its editor.
 */
#include "studio_sheets.h"

#include "state/providers.h"

#include "block_edits.h"
#include "block_list_model.h"
#include "common/block_look.h"
#include "navigation/navigation_service.h"
#include "editors/node_editor.h"
#include "reports/error_boundary.h"
#include "run/counter.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "strategy_tree.h"
#include "text.h"
#include "editors/ticker_colours.h"
#include "editors/ticker_search.h"
#include "theme/palette.h"
#include "theme/theme_tokens.h"

#include <QColor>
#include <QVariantMap>

#include <algorithm>

namespace kestrow {

namespace {
const StateObjectRegistration registered = StateObjectRegistration::of<StudioSheets>();
} // namespace
namespace {

using json::Array;
using json::Object;
using json::Value;

QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string stepOf(const Object& node) { return json::textOf(node, "step"); }
std::string titleOf(const Object& node) { return _blockLook(node, {}).title; }
bool isElse(const Object& node) { return node.get("is-else-condition?").isTrue(); }

// A missing "children" value, one of another type and an empty array all count as no children. The
// "copyChildren" action depends on this test, since it later calls asArray() without checking the
// type again.
bool hasChildren(const Object& node) {
    const Value list = node.get("children");
    return list.isArray() && !list.asArray().empty();
}

// The clipboard has two forms, a single copied node or a list of copied siblings, and either one
// is enough to offer pasting.
bool clipboardHolds() {
    const Undo& undo = appState<Undo>();
    return undo.hasCopiedNode() || undo.hasCopiedNodes();
}

// One row of the add-block sheet. An empty kind marks a row that chooseAddEntry handles by its id
// instead of building a block from a template. The heading is filled only on the first row of a
// section.
struct Template {
    const char* id;
    const char* heading;
    const char* glyph;
    const char* title;
    const char* subtitle;
    std::optional<BlockTemplate> kind;
    std::uint32_t accent; // the badge, in the colour of the block it adds
};

// In the sheet's order; "asset" and "paste" are not templates.
const Template kAddEntries[] = {
    {"asset", "BUILDING BLOCKS", "$", "Asset", "A stock or ETF", std::nullopt, colors.front()},
    {"group", "", "[ ]", "Group", "Organize blocks inside a named group", BlockTemplate::group, theme::groupBlock.accent},
    {"weightEqually", "WEIGHT (ALLOCATION)", "=", "Weight equally",
     "Split evenly between all assets or blocks", BlockTemplate::weightEqually, theme::weightBlock.accent},
    {"weightSpecified", "", "%", "Weight specified",
     "Set each share yourself, assign the remainder", BlockTemplate::weightSpecified, theme::weightBlock.accent},
    {"inverseVolatility", "", "σ", "Weight by inverse volatility",
     "Calmer assets get more, over a window you pick", BlockTemplate::inverseVolatility, theme::weightBlock.accent},
    {"simpleCondition", "IF/ELSE (CONDITIONAL)", "if", "Simple condition",
     "An indicator of an asset against a value (e.g. 20-day return > 0%)",
     BlockTemplate::simpleCondition, theme::conditionBlock.accent},
    {"complexCondition", "", "vs", "Complex condition",
     "One indicator against another (e.g. SPY vs QQQ 5-day return)",
     BlockTemplate::complexCondition, theme::conditionBlock.accent},
    {"filter", "FILTER", "↕", "Filter",
     "Sort assets by an indicator and keep the top or bottom few", BlockTemplate::filter, theme::filterBlock.accent},
    {"paste", "CLIPBOARD", "⎘", "Paste", "", std::nullopt, theme::otherBlock.accent},
};

// One choice in the wrap sheet. The kind string does double duty: it identifies the choice to QML
// and is passed unchanged to _wrap.
struct WrapKind {
    const char* kind;
    const char* glyph;
    const char* title;
    const char* subtitle;
    std::uint32_t accent;
};

// showWrapSheet preselects "wt-cash-equal" by its literal text, so that string has to stay in step
// with the entry here or no row appears selected.
const WrapKind kWrapKinds[] = {
    {"wt-cash-equal", "=", "Weight equally", "Split evenly between them", theme::weightBlock.accent},
    {"wt-cash-specified", "%", "Weight specified", "Set each share yourself", theme::weightBlock.accent},
    {"wt-inverse-vol", "σ", "Inverse volatility", "Calmer blocks get more", theme::weightBlock.accent},
    {"group", "[ ]", "Group", "A named group; splits evenly", theme::groupBlock.accent},
};

// Fills in all five keys even when a caller gives only id and text, so a delegate can read any of
// them without testing for presence.
QVariantMap actionEntry(const QString& id, const QString& text, const QString& subtitle = {},
                        bool destructive = false, const QString& disc = {}) {
    return {{"id", id},
            {"text", text},
            {"subtitle", subtitle},
            {"destructive", destructive},
            {"disc", disc}};
}

void afterSheet(const QString& message) {
    NavigationService::instance().queueSnackBar(message, 4);
}

} // namespace

// The instance is read from Providers, not constructed here, so QML works on the same object as
// C++ code that reads StudioSheets from there.
StudioSheets* StudioSheets::create(QQmlEngine*, QJSEngine* js) {
    return static_cast<StudioSheets*>(stateObjectForQml(
        js, [] { return &Providers::app().read<StudioSheets>(); }));
}

// ---- add-block sheet ----

void StudioSheets::showAddBlockSheet(const json::Object& parent) {
    // Remembered because the choice arrives later, in chooseAddEntry, with nothing but an id.
    addParent_ = parent;
    // The root is recognised either as the very object the provider holds or by its step.
    const bool isRoot = parent.same(appState<TreeProvider>().tree()) || stepOf(parent) == "root";
    if (isRoot) {
        addBlockLine_ = QStringLiteral("Inside the strategy");
        // The hint about even shares appears only once the root already has a child; an empty
        // strategy gets just the short line.
        if (!objectChildren(parent).empty())
            addBlockLine_ += QStringLiteral(
                ". Blocks at the top level share the money evenly; a Weight block makes that "
                "clearer.");
    } else if (stepOf(parent) == "if-child") {
        addBlockLine_ = isElse(parent) ? QStringLiteral("Inside Otherwise") : QStringLiteral("Inside Then");
    } else {
        addBlockLine_ = QStringLiteral("Inside “%1”").arg(qs(titleOf(parent)));
    }

    // Inside a Filter each row with a template kind is disabled. The asset row has no kind, so it
    // stays enabled, and the paste row goes by the clipboard alone.
    const bool inFilter = stepOf(parent) == "filter";
    const Undo& undo = appState<Undo>();
    addBlockEntries_.clear();
    for (const Template& entry : kAddEntries) {
        const QString id = QString::fromLatin1(entry.id);
        bool enabled = true;
        QString subtitle = QString::fromUtf8(entry.subtitle);
        if (entry.kind && inFilter) {
            enabled = false;
            subtitle = QStringLiteral("A Filter can only hold assets");
        } else if (id == QLatin1String("paste")) {
            enabled = clipboardHolds();
            // A single copied node is tested first, so it decides the wording if both forms are
            // held.
            subtitle = undo.hasCopiedNode()    ? QStringLiteral("Paste the copied block")
                       : undo.hasCopiedNodes() ? QStringLiteral("Paste the copied blocks")
                                               : QStringLiteral("Nothing copied yet");
        }
        // Display texts are decoded as UTF-8 because glyphs such as σ and ⎘ lie outside Latin-1,
        // while the ids are plain ASCII. fromRgba keeps the alpha byte of the accent, which
        // QColor's plain integer constructor would ignore.
        addBlockEntries_.append(QVariantMap{{"id", id},
                                            {"heading", QString::fromUtf8(entry.heading)},
                                            {"glyph", QString::fromUtf8(entry.glyph)},
                                            {"title", QString::fromUtf8(entry.title)},
                                            {"subtitle", subtitle},
                                            {"accent", QColor::fromRgba(entry.accent)},
                                            {"enabled", enabled}});
    }
    // The data signal goes first so that bindings are refreshed before the sheet is asked to open;
    // the other two sheets keep the same order.
    emit addBlockChanged();
    emit addBlockSheetRequested();
}

void StudioSheets::addToTopLevel() {
    guardQmlCall([this] { showAddBlockSheet(appState<TreeProvider>().tree()); });
}

namespace {

// Turns a row index from QML into a tree row, or null for a missing model, a negative index or one
// past the end. The pointer is borrowed from the model, so use it at once and don't store it.
const TreeRow* rowAt(const BlockListModel* rows, int row) {
    if (!rows || row < 0 || row >= static_cast<int>(rows->treeRows().size())) return nullptr;
    return rows->treeRows()[static_cast<std::size_t>(row)].get();
}

} // namespace

void StudioSheets::tapRow(BlockListModel* rows, int row) {
    guardQmlCall([&] {
        const TreeRow* r = rowAt(rows, row);
        // An Otherwise branch has no condition of its own to edit, so its heading ignores the tap.
        // A Then heading passes this test and opens the editor on the branch.
        if (!r || (r->isBranch && isElse(r->node))) return;
        showNodeEditor(r->node, r->parent);
    });
}

void StudioSheets::openRowActions(BlockListModel* rows, int row) {
    guardQmlCall([&] {
        if (const TreeRow* r = rowAt(rows, row)) showNodeActions(r->node, r->parent, r->isBranch);
    });
}

void StudioSheets::addInsideRow(BlockListModel* rows, int row) {
    guardQmlCall([&] {
        if (const TreeRow* r = rowAt(rows, row)) showAddBlockSheet(r->node);
    });
}

void StudioSheets::deleteRow(BlockListModel* rows, int row) {
    guardQmlCall([&] {
        if (const TreeRow* r = rowAt(rows, row)) deleteNode(r->node, r->parent);
    });
}

void StudioSheets::chooseAddEntry(const QString& id) {
    guardQmlCall([this, &id] {
        if (!addParent_) return;
        // A local copy keeps the target fixed for the rest of the call, even if addParent_ is
        // reassigned by a sheet opened along the way.
        const Object parent = *addParent_;
        // Repeats the enabled check on the C++ side, so a disabled row does nothing even if its
        // tap gets through. An id that matches no row passes this loop but also matches nothing
        // below, so it has no effect.
        for (const QVariant& entry : addBlockEntries_) {
            const QVariantMap map = entry.toMap();
            if (map.value("id").toString() == id && !map.value("enabled").toBool()) return;
        }
        if (id == QLatin1String("asset")) {
            pickAsset(parent);
            return;
        }
        if (id == QLatin1String("paste")) {
            pasteInto(parent);
            return;
        }
        for (const Template& entry : kAddEntries) {
            // For example, "group" skips the asset row, which has no kind, matches the second row
            // and builds its block from BlockTemplate::group.
            if (!entry.kind || id != QLatin1String(entry.id)) continue;
            const Object block = blockFromTemplate(*entry.kind);
            // The block joins its parent before the editor opens, so the editor works on a node
            // that is already in the tree.
            addChild(parent, block);
            if (opensEditor(*entry.kind)) showNodeEditor(block, parent);
            return;
        }
    });
}

// The callback captures the parent by value because the pick may finish after this function has
// returned, when a reference would dangle. An empty result, which is also what an invalid QVariant
// converts to, adds nothing.
void StudioSheets::pickAsset(const json::Object& parent) {
    NavigationService::instance().pick(
        kTickerSearchPage, {{"title", QStringLiteral("Add an asset")}},
        [parent](const QVariant& picked) {
            const QString ticker = picked.toString();
            if (ticker.isEmpty()) return;
            addChild(parent, assetBlock(ticker.toStdString()));
        });
}

// ---- block actions ----

void StudioSheets::showNodeActions(const json::Object& node, const json::Object& parent,
                                   bool branch) {
    // Node and parent are kept together because the later choice needs both: deleting and wrapping
    // work on the pair, and copying a branch takes the parent.
    actionsNode_ = node;
    actionsParent_ = parent;
    actionsBranch_ = branch;
    actionsTitle_ = qs(branch ? describeCondition(node) : titleOf(node));

    const bool isAsset = stepOf(node) == "asset";
    const bool accepts = acceptsChildren(node);
    const Undo& undo = appState<Undo>();
    QVariantList entries;
    // Assets offer "Change ticker" in place of "Edit", and an Otherwise heading offers neither.
    if (!isAsset && !(branch && isElse(node)))
        entries << actionEntry("edit", branch ? QStringLiteral("Edit condition") : QStringLiteral("Edit"));
    if (isAsset) {
        const QString ticker = qs(json::textOf(node, "ticker"));
        entries << actionEntry("changeTicker", QStringLiteral("Change ticker"));
        // The colour is looked up by the lower-case ticker and passed as #AARRGGBB text, which
        // becomes the entry's disc.
        entries << actionEntry(
            "changeColor", QStringLiteral("Change color"), {}, false,
            appState<Counter>().color_for_symbol(ticker.toLower()).name(QColor::HexArgb));
    }
    if (accepts) entries << actionEntry("addInside", QStringLiteral("Add a block inside"));
    if (accepts && clipboardHolds())
        entries << actionEntry("pasteInside", undo.hasCopiedNode() ? QStringLiteral("Paste inside")
                                                                   : QStringLiteral("Paste blocks inside"));
    // Wrapping is withheld for If branches, which must stay directly under their If, and for
    // children of a Filter, which holds only assets and so has no place for a weight block.
    if (!branch && stepOf(parent) != "filter" && stepOf(node) != "if-child")
        entries << actionEntry("wrap", QStringLiteral("Wrap in…"),
                               QStringLiteral("Put it, and blocks beside it, under one weighting"));
    // The divider is an ordinary entry in the list, which is why chooseAction has to refuse its id
    // explicitly.
    entries << actionEntry("divider", {});
    entries << actionEntry("copy", branch ? QStringLiteral("Copy If/Else") : QStringLiteral("Copy"));
    entries << actionEntry("cut", branch ? QStringLiteral("Cut If/Else") : QStringLiteral("Cut"));
    if (hasChildren(node)) {
        entries << actionEntry("copyChildren", QStringLiteral("Copy children"));
        entries << actionEntry("clearChildren", QStringLiteral("Clear children"));
    }
    entries << actionEntry("delete", branch ? QStringLiteral("Delete If/Else") : QStringLiteral("Delete"),
                           {}, true);
    actionEntries_ = entries;
    emit actionsChanged();
    emit actionsSheetRequested();
}

void StudioSheets::chooseAction(const QString& id) {
    guardQmlCall([this, &id] {
        if (!actionsNode_ || !actionsParent_) return;
        // Only ids present in the current entries are accepted, so the branches below can rely on
        // the conditions under which showNodeActions added them. "copyChildren", for instance, was
        // offered only for a node with a non-empty children array.
        const bool offered = std::any_of(actionEntries_.begin(), actionEntries_.end(),
                                         [&](const QVariant& e) {
                                             return e.toMap().value("id").toString() == id;
                                         });
        if (!offered || id == QLatin1String("divider")) return;
        const Object node = *actionsNode_;
        const Object parent = *actionsParent_;
        // Copy and cut take a branch's whole If.
        const Object subject = stepOf(node) == "if-child" ? parent : node;
        Undo& undo = appState<Undo>();
        if (id == QLatin1String("edit")) {
            showNodeEditor(node, parent);
        } else if (id == QLatin1String("changeTicker")) {
            changeTickerOf(node);
        } else if (id == QLatin1String("changeColor")) {
            NavigationService::instance().push(kTickerColorSheet,
                                               {{"ticker", qs(json::textOf(node, "ticker"))}});
        } else if (id == QLatin1String("addInside")) {
            showAddBlockSheet(node);
        } else if (id == QLatin1String("pasteInside")) {
            pasteInto(node);
            afterSheet(QStringLiteral("Pasted"));
        } else if (id == QLatin1String("wrap")) {
            // The pair to wrap may differ from the tapped node and its parent, so _slotOf works it
            // out from the tree. showWrapSheet needs the slot to be a direct child of slotParent,
            // or no candidate starts out chosen.
            const auto [slot, slotParent] = _slotOf(appState<TreeProvider>().tree(), node, parent);
            showWrapSheet(slot, slotParent);
        } else if (id == QLatin1String("copy")) {
            undo.copy_node(subject);
            afterSheet(QStringLiteral("Copied"));
        } else if (id == QLatin1String("cut")) {
            undo.copy_node(subject);
            deleteNode(node, parent, false);
            afterSheet(QStringLiteral("Cut. Paste it inside any block."));
        } else if (id == QLatin1String("copyChildren")) {
            undo.copy_nodes(node.get("children").asArray());
            afterSheet(QStringLiteral("Children copied"));
        } else if (id == QLatin1String("clearChildren")) {
            clearChildren(node);
        } else if (id == QLatin1String("delete")) {
            deleteNode(node, parent, true);
        }
    });
}

// Captures the asset by value for the same reason as pickAsset; an empty pick leaves the ticker as
// it was.
void StudioSheets::changeTickerOf(const json::Object& asset) {
    NavigationService::instance().pick(kTickerSearchPage, {}, [asset](const QVariant& picked) {
        const QString ticker = picked.toString();
        if (ticker.isEmpty()) return;
        changeTicker(asset, ticker.toStdString());
    });
}

// ---- wrap sheet ----

void StudioSheets::showWrapSheet(const json::Object& slot, const json::Object& slotParent) {
    // Rebuilds the two lists in parallel: wrapChosen_[i] belongs to wrapCandidates_[i], so they
    // must be filled and cleared together. Only the block the sheet was opened for starts chosen.
    // With children A, B, C and slot B, the flags are false, true, false.
    wrapParent_ = slotParent;
    wrapCandidates_.clear();
    wrapChosen_.clear();
    for (const Object& candidate : objectChildren(slotParent)) {
        wrapCandidates_.push_back(candidate);
        wrapChosen_.push_back(candidate.same(slot));
    }
    wrapKind_ = QStringLiteral("wt-cash-equal");
    emit wrapChanged();
    emit wrapSheetRequested();
}

// Built afresh on each read so that "selected" follows wrapKind_; any change to that field must
// emit wrapChanged for QML to read the list again.
QVariantList StudioSheets::wrapKinds() const {
    QVariantList out;
    for (const WrapKind& kind : kWrapKinds)
        out.append(QVariantMap{{"kind", QString::fromLatin1(kind.kind)},
                               {"glyph", QString::fromUtf8(kind.glyph)},
                               {"title", QString::fromUtf8(kind.title)},
                               {"subtitle", QString::fromUtf8(kind.subtitle)},
                               {"accent", QColor::fromRgba(kind.accent)},
                               {"selected", wrapKind_ == QLatin1String(kind.kind)}});
    return out;
}

QVariantList StudioSheets::wrapCandidates() const {
    QVariantList out;
    // A lone block has nothing to be combined with, so the list is hidden. It remains in
    // wrapCandidates_ with its flag set, so the wrap itself still works.
    if (wrapCandidates_.size() < 2) return out;
    for (std::size_t i = 0; i < wrapCandidates_.size(); ++i) {
        // The block shown may not be the child itself, so it serves for the label only. Wrapping
        // uses the stored candidate, and the row index still matches it.
        const Object shown = _shownBlock(wrapCandidates_[i]);
        const std::string label =
            stepOf(shown) == "asset" ? _blockLook(shown, {}).title : titleOf(shown);
        // The explicit bool is needed because vector<bool> yields a proxy object, which is not
        // what the variant map should hold.
        out.append(QVariantMap{{"label", qs(label)}, {"chosen", bool(wrapChosen_[i])}});
    }
    return out;
}

QString StudioSheets::wrapButtonText() const {
    const auto n = std::count(wrapChosen_.begin(), wrapChosen_.end(), true);
    return n == 1 ? QStringLiteral("Wrap this block") : QStringLiteral("Wrap %1 blocks").arg(n);
}

void StudioSheets::chooseWrapKind(const QString& kind) {
    guardQmlCall([this, &kind] {
        // A kind outside the table is ignored and the earlier selection stands, so wrapKind_ holds
        // only known values once the sheet has been opened.
        for (const WrapKind& known : kWrapKinds) {
            if (kind != QLatin1String(known.kind)) continue;
            wrapKind_ = kind;
            emit wrapChanged();
        }
    });
}

void StudioSheets::toggleWrapCandidate(int index) {
    guardQmlCall([this, index] {
        if (index < 0 || index >= static_cast<int>(wrapChosen_.size())) return;
        const auto i = static_cast<std::size_t>(index);
        // Clearing the sole remaining choice is refused, so there is something to wrap. From
        // {true, false}, toggling index 0 does nothing; toggle index 1 first and index 0 can then
        // be cleared, leaving {false, true}.
        if (wrapChosen_[i] && std::count(wrapChosen_.begin(), wrapChosen_.end(), true) <= 1) return;
        wrapChosen_[i] = !wrapChosen_[i];
        emit wrapChanged();
    });
}

void StudioSheets::wrapChosen() {
    guardQmlCall([this] {
        if (!wrapParent_) return;
        // Gathered in the order of the parent's children, not the order in which the user ticked
        // them.
        std::vector<Object> chosen;
        for (std::size_t i = 0; i < wrapCandidates_.size(); ++i)
            if (wrapChosen_[i]) chosen.push_back(wrapCandidates_[i]);
        _wrap(*wrapParent_, chosen, wrapKind_.toStdString());
    });
}

// ---- node editor ----

void StudioSheets::showNodeEditor(const json::Object& node,
                                  const std::optional<json::Object>& parent) {
    // Picks the node that is really edited. An asset is sent to its action sheet, which needs a
    // parent, so without one nothing happens. That cannot loop back here, because the action sheet
    // offers no "Edit" for assets.
    const std::string step = stepOf(node);
    if (step == "asset") {
        if (parent) showNodeActions(node, *parent);
        return;
    }
    if (step == "if") {
        const std::vector<Object> branches = objectChildren(node);
        if (branches.empty()) return;
        // An If is edited through its first branch, with the If itself recorded as that branch's
        // parent in place of the one passed in. An If without branches opens nothing and leaves
        // the previous editor target untouched.
        editorNode_ = branches.front();
        editorParent_ = node;
        openNodeEditor(*editorNode_);
        return;
    }
    // Both fields are set before the editor is opened, so editorNode() and editorParent() already
    // describe the new target by then. The parent may be empty, as for the strategy's root.
    editorNode_ = node;
    editorParent_ = parent;
    openNodeEditor(node);
}

} // namespace kestrow
