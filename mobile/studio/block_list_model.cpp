/*
 * Presents the strategy tree as a flat list of keyed rows for QML. A change of the tree or the
 * studio state runs refresh, which flattens the tree, lets fold_ add or hold rows during a fold,
 * and replaces the rows; a cursor move runs followCursor, which alters two values in the rows
 * already there. rows_ and the rows of the base class run in parallel, index by index, and the row
 * methods called from QML depend on that. Fold and reorder write to the tree's own nodes, not to
 * the rows.
 */
#include "block_list_model.h"

#include "block_edits.h"
#include "common/block_look.h"
#include "format/en_us_format.h"
#include "navigation/navigation_service.h"
#include "reports/error_boundary.h"
#include "run/counter.h"
#include "run/offset_providor.h"
#include "state/providers.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "studio_state.h"
#include "tables/all_symbols.h"
#include "text.h"

#include <QSet>

#include <algorithm>

namespace kestrow {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

bool holdsChildren(const json::Object& node) {
    const json::Value list = node.get("children");
    return list.isArray() && !list.asArray().empty();
}

TickerColour counterColours() {
    return [](const std::string& ticker) {
        return static_cast<std::uint32_t>(appState<Counter>().color_for_symbol(qs(ticker)).rgba());
    };
}

std::string titleOf(const json::Object& node) { return _blockLook(node, {}).title; }

} // namespace

BlockListModel::BlockListModel(QObject* parent)
    : KeyedListModel({"depth", "isBranch", "inactive", "leaving", "entering", "background",
                      "border", "accent", "glyph", "title", "subtitle", "branchLabel",
                      "otherwise", "activeChip", "weightText", "unlisted", "hiddenCount",
                      "foldable", "collapsed", "guideLines", "levelMark", "isAsset", "flash"},
                     parent),
      foldTimer_([this] {
          // Settles before refreshing, because refresh asks fold_ which rows to display; the
          // signal follows once the rows are up to date.
          fold_.settle();
          refresh();
          emit settlingChanged();
      }) {
    const auto again = [this] { refresh(); };
    connect(&appState<TreeProvider>(), &TreeProvider::changed, this, again);
    // The cursor has a path of its own, since it changes which branches are active but not which
    // rows exist.
    connect(&appState<OffsetProvidor>(), &OffsetProvidor::changed, this, [this] { followCursor(); });
    connect(&appState<StudioState>(), &StudioState::changed, this, again);
    refresh();
}

RowRules BlockListModel::rules() const {
    RowRules rules;
    const StudioState& studio = appState<StudioState>();
    rules.showAllBlocks = studio.showAllBlocks();
    rules.keepVisible = [&studio](const json::Object& node) { return studio.isKeptVisible(node); };
    const OffsetProvidor& cursor = appState<OffsetProvidor>();
    const Counter& counter = appState<Counter>();
    // showAnalysis doubles as the sign that flow inspection is on. It is set only when there are
    // dates, and activeDayText counts on that when it indexes them. The pointer leads into
    // Counter's own map, so rules are built afresh for each use.
    if (cursor.flowInspection() && !counter.dates().isEmpty()) {
        rules.showAnalysis = &counter.showAnalysisMap();
        rules.day = cursor.offset();
    }
    return rules;
}

QVariantMap BlockListModel::valuesOf(const TreeRow& row, const RowRules& rules,
                                     const QString& activeDay) const {
    const bool asset = json::textOf(row.node, "step") == "asset";
    const bool collapsed = row.node.get("collapsed?").isTrue();
    // A block without children has nothing to fold, so it shows no fold control even if its
    // collapsed flag is set.
    const bool foldable = !asset && holdsChildren(row.node);
    QVariantMap v{
        {QStringLiteral("depth"), row.depth},
        {QStringLiteral("isBranch"), row.isBranch},
        {QStringLiteral("inactive"), row.inactive},
        {QStringLiteral("leaving"), row.leaving},
        {QStringLiteral("entering"), row.entering},
        {QStringLiteral("guideLines"), std::min(row.depth, 4)},
        {QStringLiteral("levelMark"),
         row.depth > 4 ? QStringLiteral("L%1").arg(row.depth + 1) : QString()},
        {QStringLiteral("flash"), appState<StudioState>().flash(row.node)},
        {QStringLiteral("collapsed"), collapsed},
        {QStringLiteral("isAsset"), asset},
        {QStringLiteral("foldable"), foldable},
        {QStringLiteral("hiddenCount"),
         foldable && collapsed ? _descendantCount(row.node, rules) : 0},
        // Every row has every value, so that a delegate's properties are never left unset.
        {QStringLiteral("background"), QColor(Qt::transparent)},
        {QStringLiteral("border"), QColor(Qt::transparent)},
        {QStringLiteral("accent"), QColor(Qt::transparent)},
        {QStringLiteral("glyph"), QString()},
        {QStringLiteral("title"), QString()},
        {QStringLiteral("subtitle"), QString()},
        {QStringLiteral("branchLabel"), QString()},
        {QStringLiteral("otherwise"), false},
        {QStringLiteral("activeChip"), QString()},
        {QStringLiteral("weightText"), QString()},
        {QStringLiteral("unlisted"), false},
    };
    // A branch row has a label in place of a block's look, so it leaves here with the defaults
    // above for colours, title and weight.
    if (row.isBranch) {
        v.insert(QStringLiteral("branchLabel"), qs(branchLabel(row)));
        v.insert(QStringLiteral("otherwise"), row.node.get("is-else-condition?").isTrue());
        if (rules.showAnalysis && !row.inactive)
            v.insert(QStringLiteral("activeChip"), QStringLiteral("active ") + activeDay);
        return v;
    }
    const BlockLook look = _blockLook(row.node, counterColours());
    v.insert(QStringLiteral("background"), QColor::fromRgba(look.background));
    v.insert(QStringLiteral("border"), QColor::fromRgba(look.border));
    v.insert(QStringLiteral("accent"), QColor::fromRgba(look.accent));
    v.insert(QStringLiteral("glyph"), qs(look.glyph));
    v.insert(QStringLiteral("title"), qs(look.title));
    v.insert(QStringLiteral("subtitle"), qs(look.subtitle));
    if (const auto weight = weightText(row)) v.insert(QStringLiteral("weightText"), qs(*weight));
    v.insert(QStringLiteral("unlisted"),
             asset && !All_symbols().containsKey(text::upperAscii(json::textOf(row.node, "ticker"))));
    return v;
}

void BlockListModel::refresh() {
    const json::Object& tree = appState<TreeProvider>().tree();
    const RowRules rowRules = rules();
    std::vector<RowPtr> fresh = _flatten(tree, rowRules);
    // The armed state is taken once per refresh and decides whether this change of rows is treated
    // as a fold and starts the settle timer.
    const bool armed = appState<StudioState>().takeFoldArmed();
    fold_.take(fresh, armed);
    if (armed) {
        foldTimer_.start(kFoldSettleMs);
        emit settlingChanged();
    }
    std::vector<RowPtr> shown = fold_.displayed(fresh);

    const QString activeDay = activeDayText(rowRules);
    fading_ = rowRules.showAnalysis != nullptr;
    // A block listed twice (a leaving row that came back before the fold settled) keeps its
    // first row, so that every key stays unique.
    std::vector<RowPtr> rows;
    QList<Row> values;
    QSet<const void*> seen;
    for (RowPtr& row : shown) {
        const void* identity = row->node.identity();
        if (seen.contains(identity)) continue;
        seen.insert(identity);
        // The key is the node's address in hex. Edits keep the node objects, so a block that moves
        // or changes keeps its key and its row can be matched with the earlier one.
        values.append({QString::number(reinterpret_cast<quintptr>(identity), 16),
                       valuesOf(*row, rowRules, activeDay)});
        // Moved only after its values are read, since the row pointer is given up here.
        rows.push_back(std::move(row));
    }
    // Set before the base class announces the new rows, so that code reacting to the change finds
    // rows_ already matching.
    rows_ = std::move(rows);
    setRows(values);
    refreshPins();
}

QString BlockListModel::activeDayText(const RowRules& rules) {
    if (!rules.showAnalysis) return {};
    const QList<QDateTime>& dates = appState<Counter>().dates();
    // An offset outside the dates is held to the nearest one: with 10 dates, day 14 reads index 9.
    // The size must not be zero, which the early return ensures through rules().
    const int day = std::clamp(rules.day, 0, static_cast<int>(dates.size()) - 1);
    const QDate date = dates[day].date();
    return qs(format::date({date.year(), date.month(), date.day()}, "MMM d"));
}

void BlockListModel::followCursor() {
    guardQmlCall([this] {
        const RowRules rowRules = rules();
        // Without flow inspection, before and now, a move of the cursor shows nothing here.
        if (!rowRules.showAnalysis && !fading_) return;
        // Remembers that marks are on display, so the first call after inspection ends still gets
        // past the check above and clears them.
        fading_ = rowRules.showAnalysis != nullptr;
        const QString activeDay = activeDayText(rowRules);
        const std::vector<bool> inactive = inactiveRows(rows_, rowRules);
        const QList<Row>& shown = this->rows();
        // Bounded by both lists, so a difference in length cannot read past either.
        for (std::size_t i = 0; i < rows_.size() && i < static_cast<std::size_t>(shown.size()); ++i) {
            // Taken as a copy, because setValues changes the list that is being read.
            const Row current = shown[static_cast<qsizetype>(i)];
            const QString chip = rows_[i]->isBranch && fading_ && !inactive[i]
                                     ? QStringLiteral("active ") + activeDay
                                     : QString();
            // Rows whose two values stay the same are skipped, so a cursor move updates only the
            // rows it affects.
            if (current.values.value(QStringLiteral("inactive")).toBool() == inactive[i] &&
                current.values.value(QStringLiteral("activeChip")).toString() == chip)
                continue;
            QVariantMap values = current.values;
            // An element of vector<bool> is a proxy object, so it is turned into a real bool
            // before it goes into the variant.
            values.insert(QStringLiteral("inactive"), bool(inactive[i]));
            values.insert(QStringLiteral("activeChip"), chip);
            setValues(current.key, values);
        }
    });
}

void BlockListModel::toggleFold(int row) {
    guardQmlCall([&] {
        if (row < 0 || row >= count()) return;
        json::Object node = rows_[static_cast<std::size_t>(row)]->node;
        // Armed before the listeners are told, since the refresh they set off is what takes the
        // armed state. Folding is written straight to the node and makes no undo step.
        appState<StudioState>().armFold(node);
        node.set("collapsed?", !node.get("collapsed?").isTrue());
        appState<TreeProvider>().notifyListeners();
    });
}

void BlockListModel::reorder(int from, int to) {
    guardQmlCall([&] {
        const ReorderPlan plan = planReorder(rows_, from, to, titleOf);
        NavigationService& navigation = NavigationService::instance();
        if (plan.kind == ReorderPlan::Kind::Nothing) return;
        TreeProvider& tree = appState<TreeProvider>();
        // A refused move changes nothing in the tree, but its listeners are still told, so the
        // list is built again from the unchanged order.
        if (plan.kind == ReorderPlan::Kind::Refused) {
            navigation.showSnackBar(qs(plan.message), 4);
            tree.notifyListeners();
            return;
        }
        json::Array siblings = plan.siblings;
        const json::Value block = plan.block;
        // Both indices come from the plan and are fixed in the closures: redo moves the block to
        // the new one, undo to the old one.
        const std::size_t oldIndex = plan.oldIndex;
        const std::size_t newIndex = plan.newIndex;
        appState<Undo>().add_action({[=]() mutable { moveWithin(siblings, block, newIndex); },
                                     [=]() mutable { moveWithin(siblings, block, oldIndex); }});
        showUndoMessage(qs(plan.message));
    });
}

void BlockListModel::copyBlock(int row) {
    guardQmlCall([&] {
        if (row < 0 || row >= count()) return;
        appState<Undo>().copy_node(rows_[static_cast<std::size_t>(row)]->node);
        NavigationService::instance().showSnackBar(QStringLiteral("Copied. Paste it inside any block."), 4);
    });
}

void BlockListModel::updatePins(int topRow) {
    // Kept so that a later refresh can work out the pins again without a new scroll. A row outside
    // the list gives no ancestors and so clears the pins.
    topRow_ = topRow;
    refreshPins();
}

void BlockListModel::refreshPins() {
    std::vector<RowPtr> ancestors;
    if (topRow_ >= 0 && topRow_ < count()) ancestors = rows_[static_cast<std::size_t>(topRow_)]->ancestors;
    // Scrolling among rows with the same ancestors ends here, without a signal, so the pinned
    // strip is not rebuilt at each step.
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
    // The pin holds the row itself, not an index, so its present place is searched for; a row that
    // is no longer listed gives -1.
    const auto found = std::find(rows_.begin(), rows_.end(), pinRows_[static_cast<std::size_t>(pin)].row);
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

// Sums the estimated heights from the lower index up to, but not including, the higher one: from 2
// to 5 adds rows 2, 3 and 4, and from 5 to 2 gives the same sum as a negative. Both ends are
// clamped, so count() as an end means the bottom of the list.
int BlockListModel::estimatedDistance(int from, int to) const {
    const int rows = count();
    from = std::clamp(from, 0, rows);
    to = std::clamp(to, 0, rows);
    int distance = 0;
    for (int i = std::min(from, to); i < std::max(from, to); ++i)
        distance += estimatedHeight(*rows_[static_cast<std::size_t>(i)]);
    return to < from ? -distance : distance;
}

} // namespace kestrow
