#include "block_list_model.h"

#include "block_look.h"
#include "navigation/navigation_service.h"
#include "run/counter.h"
#include "run/offset_providor.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "studio_state.h"
#include "tables/all_symbols.h"
#include "text.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace kestrow {
namespace {

template <class T> T& state() { return NavigationService::instance().providers().read<T>(); }

QString qs(const std::string& text) { return QString::fromStdString(text); }

bool hasChildren(const json::Object& node) {
    const json::Value list = node.get("children");
    return list.isArray() && !list.asArray().empty();
}

TickerColour counterColours() {
    return [](const std::string& ticker) {
        return static_cast<std::uint32_t>(state<Counter>().color_for_symbol(qs(ticker)).rgba());
    };
}

std::string titleOf(const json::Object& node) { return _blockLook(node, {}).title; }

} // namespace

BlockListModel::BlockListModel(QObject* parent)
    : QAbstractListModel(parent), foldTimer_([this] {
          fold_.settle();
          refresh();
      }) {
    const auto again = [this] { refresh(); };
    connect(&state<TreeProvider>(), &TreeProvider::changed, this, again);
    connect(&state<OffsetProvidor>(), &OffsetProvidor::changed, this, again);
    connect(&state<StudioState>(), &StudioState::changed, this, again);
    refresh();
}

int BlockListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(views_.size());
}

QHash<int, QByteArray> BlockListModel::roleNames() const {
    return {{DepthRole, "depth"},           {IsBranchRole, "isBranch"},
            {InactiveRole, "inactive"},     {LeavingRole, "leaving"},
            {EnteringRole, "entering"},     {BackgroundRole, "background"},
            {BorderRole, "border"},         {AccentRole, "accent"},
            {GlyphRole, "glyph"},           {TitleRole, "title"},
            {SubtitleRole, "subtitle"},     {BranchLabelRole, "branchLabel"},
            {OtherwiseRole, "otherwise"},   {ActiveChipRole, "activeChip"},
            {WeightTextRole, "weightText"}, {UnlistedRole, "unlisted"},
            {HiddenCountRole, "hiddenCount"}, {FoldableRole, "foldable"},
            {CollapsedRole, "collapsed"},   {GuideLinesRole, "guideLines"},
            {LevelMarkRole, "levelMark"},   {IsAssetRole, "isAsset"},
            {FlashRole, "flash"}};
}

QVariant BlockListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const View& v = views_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case DepthRole: return v.depth;
    case IsBranchRole: return v.isBranch;
    case InactiveRole: return v.inactive;
    case LeavingRole: return v.leaving;
    case EnteringRole: return v.entering;
    case BackgroundRole: return v.background;
    case BorderRole: return v.border;
    case AccentRole: return v.accent;
    case GlyphRole: return v.glyph;
    case TitleRole: return v.title;
    case SubtitleRole: return v.subtitle;
    case BranchLabelRole: return v.branchLabel;
    case OtherwiseRole: return v.otherwise;
    case ActiveChipRole: return v.activeChip;
    case WeightTextRole: return v.weightText;
    case UnlistedRole: return v.unlisted;
    case HiddenCountRole: return v.hiddenCount;
    case FoldableRole: return v.foldable;
    case CollapsedRole: return v.collapsed;
    case GuideLinesRole: return v.guideLines;
    case LevelMarkRole: return v.levelMark;
    case IsAssetRole: return v.isAsset;
    case FlashRole: return v.flash;
    default: return {};
    }
}

RowRules BlockListModel::rules() const {
    RowRules rules;
    const StudioState& studio = state<StudioState>();
    rules.showAllBlocks = studio.showAllBlocks();
    rules.keepVisible = [&studio](const json::Object& node) { return studio.isKeptVisible(node); };
    const OffsetProvidor& cursor = state<OffsetProvidor>();
    const Counter& counter = state<Counter>();
    if (cursor.flowInspection() && !counter.dates().isEmpty()) {
        rules.showAnalysis = &counter.showAnalysisMap();
        rules.day = cursor.offset();
    }
    return rules;
}

BlockListModel::View BlockListModel::viewOf(const TreeRow& row, const RowRules& rules,
                                            const QString& activeDay) const {
    View v;
    v.key = row.node.identity();
    v.depth = row.depth;
    v.isBranch = row.isBranch;
    v.inactive = row.inactive;
    v.leaving = row.leaving;
    v.entering = row.entering;
    v.guideLines = std::min(row.depth, 4);
    if (row.depth > 4) v.levelMark = QStringLiteral("L%1").arg(row.depth + 1);
    v.flash = state<StudioState>().flash(row.node);
    v.collapsed = row.node.get("collapsed?").isTrue();
    const bool asset = json::textOf(row.node, "step") == "asset";
    v.isAsset = asset;
    v.foldable = !asset && hasChildren(row.node);
    if (v.foldable && v.collapsed) v.hiddenCount = _descendantCount(row.node, rules);
    if (row.isBranch) {
        v.branchLabel = qs(branchLabel(row));
        v.otherwise = row.node.get("is-else-condition?").isTrue();
        if (rules.showAnalysis && !row.inactive)
            v.activeChip = QStringLiteral("active ") + activeDay;
        return v;
    }
    const BlockLook look = _blockLook(row.node, counterColours());
    v.background = QColor::fromRgba(look.background);
    v.border = QColor::fromRgba(look.border);
    v.accent = QColor::fromRgba(look.accent);
    v.glyph = qs(look.glyph);
    v.title = qs(look.title);
    v.subtitle = qs(look.subtitle);
    if (const auto weight = weightText(row)) v.weightText = qs(*weight);
    v.unlisted =
        asset && !All_symbols().containsKey(text::upperAscii(json::textOf(row.node, "ticker")));
    return v;
}

void BlockListModel::refresh() {
    const json::Object& tree = state<TreeProvider>().tree();
    const RowRules rowRules = rules();
    std::vector<RowPtr> fresh = _flatten(tree, rowRules);
    const bool armed = state<StudioState>().takeFoldArmed();
    fold_.take(fresh, armed);
    if (armed) foldTimer_.start(kFoldSettleMs);
    std::vector<RowPtr> shown = fold_.displayed(fresh);

    QString activeDay;
    if (rowRules.showAnalysis) {
        const QList<QDateTime>& dates = state<Counter>().dates();
        const int day = std::clamp(rowRules.day, 0, static_cast<int>(dates.size()) - 1);
        activeDay = QLocale(QLocale::English, QLocale::UnitedStates)
                        .toString(dates[day].date(), QStringLiteral("MMM d"));
    }
    // A block listed twice (a leaving row that came back before the fold settled) keeps its
    // first row, so that every key stays unique.
    std::vector<RowPtr> rows;
    std::vector<View> views;
    QSet<const void*> seen;
    for (RowPtr& row : shown) {
        if (seen.contains(row->node.identity())) continue;
        seen.insert(row->node.identity());
        views.push_back(viewOf(*row, rowRules, activeDay));
        rows.push_back(std::move(row));
    }
    apply(std::move(rows), std::move(views));
    refreshPins();
}

void BlockListModel::apply(std::vector<RowPtr> rows, std::vector<View> views) {
    QSet<const void*> keep;
    for (const View& v : views) keep.insert(v.key);
    for (int i = static_cast<int>(views_.size()) - 1; i >= 0; --i) {
        if (keep.contains(views_[static_cast<std::size_t>(i)].key)) continue;
        beginRemoveRows({}, i, i);
        views_.erase(views_.begin() + i);
        rows_.erase(rows_.begin() + i);
        endRemoveRows();
    }
    for (std::size_t i = 0; i < views.size(); ++i) {
        const int at = static_cast<int>(i);
        if (i >= views_.size() || views_[i].key != views[i].key) {
            const auto found = std::find_if(views_.begin() + static_cast<long>(i), views_.end(),
                                            [&](const View& v) { return v.key == views[i].key; });
            if (found == views_.end()) {
                beginInsertRows({}, at, at);
                views_.insert(views_.begin() + at, views[i]);
                rows_.insert(rows_.begin() + at, rows[i]);
                endInsertRows();
                continue;
            }
            const int from = static_cast<int>(found - views_.begin());
            beginMoveRows({}, from, from, {}, at);
            std::rotate(views_.begin() + at, views_.begin() + from, views_.begin() + from + 1);
            std::rotate(rows_.begin() + at, rows_.begin() + from, rows_.begin() + from + 1);
            endMoveRows();
        }
        rows_[i] = rows[i];
        if (views_[i] == views[i]) continue;
        views_[i] = views[i];
        emit dataChanged(index(at), index(at));
    }
}

void BlockListModel::toggleFold(int row) {
    if (row < 0 || row >= rowCount()) return;
    json::Object node = rows_[static_cast<std::size_t>(row)]->node;
    state<StudioState>().armFold(node);
    node.set("collapsed?", !node.get("collapsed?").isTrue());
    state<TreeProvider>().notifyListeners();
}

void BlockListModel::reorder(int from, int to) {
    const ReorderPlan plan = planReorder(rows_, from, to, titleOf);
    NavigationService& navigation = NavigationService::instance();
    if (plan.kind == ReorderPlan::Kind::Nothing) return;
    TreeProvider& tree = state<TreeProvider>();
    if (plan.kind == ReorderPlan::Kind::Refused) {
        navigation.showSnackBar(qs(plan.message), 4);
        tree.notifyListeners();
        return;
    }
    json::Array siblings = plan.siblings;
    const json::Value block = plan.block;
    const std::size_t oldIndex = plan.oldIndex;
    const std::size_t newIndex = plan.newIndex;
    state<Undo>().add_action({[=]() mutable { moveWithin(siblings, block, newIndex); },
                              [=]() mutable { moveWithin(siblings, block, oldIndex); }});
    navigation.showActionSnackBar(qs(plan.message), QStringLiteral("Undo"), [] {
        state<Undo>().undo_action();
        state<TreeProvider>().notifyListenersAfterDelay();
    });
}

void BlockListModel::copyBlock(int row) {
    if (row < 0 || row >= rowCount()) return;
    state<Undo>().copy_node(rows_[static_cast<std::size_t>(row)]->node);
    NavigationService::instance().showSnackBar(QStringLiteral("Copied. Paste it inside any block."), 4);
}

void BlockListModel::updatePins(int topRow) {
    topRow_ = topRow;
    refreshPins();
}

void BlockListModel::refreshPins() {
    std::vector<RowPtr> ancestors;
    if (topRow_ >= 0 && topRow_ < rowCount()) ancestors = rows_[static_cast<std::size_t>(topRow_)]->ancestors;
    if (ancestors == pinnedAncestors_) return;
    pinnedAncestors_ = ancestors;
    pinRows_ = pinsFor(ancestors, titleOf);
    pins_.clear();
    for (const Pin& pin : pinRows_)
        pins_.append(QVariantMap{{QStringLiteral("depth"), pin.depth},
                                 {QStringLiteral("label"), qs(pin.label)}});
    emit pinsChanged();
}

int BlockListModel::indexOfPin(int pin) const {
    if (pin < 0 || pin >= static_cast<int>(pinRows_.size())) return -1;
    const auto found = std::find(rows_.begin(), rows_.end(), pinRows_[static_cast<std::size_t>(pin)].row);
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

int BlockListModel::estimatedDistance(int from, int to) const {
    const int count = rowCount();
    from = std::clamp(from, 0, count);
    to = std::clamp(to, 0, count);
    int distance = 0;
    for (int i = std::min(from, to); i < std::max(from, to); ++i)
        distance += estimatedHeight(*rows_[static_cast<std::size_t>(i)]);
    return to < from ? -distance : distance;
}

} // namespace kestrow
