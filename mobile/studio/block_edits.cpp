/*
 * Changes the live strategy tree through pairs of closures handed to Undo: add_action runs the
 * first one at once and keeps both for undo and redo. Object and Array are handles, so a captured
 * copy still reaches the node in the tree, and closures find blocks by identity instead of
 * trusting a position. Whatever an edit needs from the old state is read before add_action, and
 * the tree's listeners are told afterwards. Messages with an action come last, because they tie
 * themselves to the history version that the new step has left.
 */
#include "block_edits.h"

#include "navigation/navigation_service.h"
#include "numbers.h"
#include "state/providers.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "strategy_tree.h"
#include "studio_sheets.h"
#include "studio_state.h"
#include "tables/all_symbols.h"

#include <QObject>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <unordered_set>

namespace kestrow {
namespace {

using json::Array;
using json::Object;
using json::Value;

std::string stepOf(const Object& node) { return json::textOf(node, "step"); }

// A pass-through that the studio does not show in its own row.
bool hiddenWrapper(const Object& node) {
    const StudioState& studio = appState<StudioState>();
    return !studio.showAllBlocks() && isPassThrough(node) && !studio.isKeptVisible(node);
}

// Compares identity, not content: two asset blocks with the same ticker are different blocks, and
// only the one meant may be moved or erased.
std::optional<std::size_t> positionIn(const Array& list, const Object& block) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].isObject() && list[i].asObject().same(block)) return i;
    return std::nullopt;
}

// Fills the list in place instead of replacing it, so every handle to it, in the tree or in a
// recorded step, sees the new content.
void refill(Array& list, const std::vector<Value>& items) {
    list.clear();
    for (const Value& item : items) list.push_back(item);
}

Value nameFor(const std::string& ticker) {
    if (const auto name = All_symbols().nameFor(ticker)) return std::string(*name);
    return nullptr;
}

// A percentage is stored as a fraction over 100: 35 becomes num 35, den 100.
Object weightOf(std::int64_t percent) {
    Object weight;
    weight.set("num", percent);
    weight.set("den", 100);
    return weight;
}

// The content of every map and list below a node, kept by handle: restoring it puts back the
// very objects that were there, so steps recorded after this one still find their nodes.
class Contents {
public:
    explicit Contents(const Object& top) { take(Value(top)); }

    // Puts each recorded map and list back to its entries at the time of the snapshot. Nodes added
    // since then are not touched; they merely drop out of the lists that held them.
    void restore() const {
        for (const auto& [object, entries] : objects_) {
            Object target = object;
            target.clear();
            for (const auto& [key, value] : entries) target.set(key, value);
        }
        for (const auto& [array, items] : arrays_) {
            Array target = array;
            refill(target, items);
        }
    }

private:
    void take(const Value& value) {
        if (value.isObject()) {
            const Object object = value.asObject();
            // A node reached by two paths is recorded once, and a loop in the data cannot recurse
            // forever.
            if (!seen_.insert(object.identity()).second) return;
            objects_.emplace_back(object, object.entries());
            for (const auto& entry : object) take(entry.second);
        } else if (value.isArray()) {
            const Array array = value.asArray();
            if (!seen_.insert(array.identity()).second) return;
            arrays_.emplace_back(array, array.items());
            for (const Value& item : array) take(item);
        }
    }

    std::unordered_set<const void*> seen_;
    std::vector<std::pair<Object, std::vector<Object::Entry>>> objects_;
    std::vector<std::pair<Array, std::vector<Value>>> arrays_;
};

// The value under a key, or its absence, so that undo gives back exactly the node it found.
struct KeptKey {
    std::string key;
    std::optional<Value> value;

    // A key that holds null is kept as a value; only a missing key leaves the optional empty and
    // is removed again by putBack.
    KeptKey(const Object& node, std::string k) : key(std::move(k)) {
        if (const Value* found = node.find(key)) value = *found;
    }
    void putBack(Object node) const {
        if (value)
            node.set(key, *value);
        else
            node.remove(key);
    }
};

// Acts on whatever step is on top of the history, which is why the message offering it must vanish
// as soon as the history moves on.
void undoLastStep() {
    appState<Undo>().undo_action();
    appState<TreeProvider>().notifyListenersAfterDelay();
}

} // namespace

// ---- templates ----

json::Object assetBlock(const std::string& ticker) {
    Object block;
    block.set("step", "asset");
    block.set("ticker", ticker);
    block.set("name", nameFor(ticker));
    return block;
}

// ---- where a row stands in the tree ----

std::pair<json::Object, json::Object> _slotOf(const json::Object& tree, json::Object node,
                                              json::Object parent) {
    return _slotOf(tree, std::move(node), std::move(parent), hiddenWrapper);
}

json::Object _shownBlock(const json::Object& node) { return _shownBlock(node, hiddenWrapper); }

// ---- adding, pasting, deleting ----

void addChild(const json::Object& parent, const json::Object& node) {
    Object holder = parent;
    const Value present = holder.get("children");
    const bool madeList = !present.isArray();
    // A parent without a list gets one made here, outside the closures. Redo thus puts back the
    // same list object, and later steps that captured it still work on the list in the tree.
    Array list = madeList ? Array() : present.asArray();
    appState<Undo>().add_action({[holder, list, node, madeList]() mutable {
                                     if (madeList) holder.set("children", list);
                                     list.push_back(node);
                                 },
                                 [holder, list, node, madeList]() mutable {
                                     // The block is looked up again, not assumed to be last, and
                                     // the list goes too if this step brought it.
                                     if (const auto at = positionIn(list, node)) list.erase(*at);
                                     if (madeList) holder.remove("children");
                                 }});
    appState<TreeProvider>().notifyListeners();
}

int pasteInto(const json::Object& parent) {
    // A single copied block takes precedence over a copied set. For a set, each block is an undo
    // step of its own, so pasting three blocks takes three undos to reverse.
    const Undo& undo = appState<Undo>();
    if (undo.hasCopiedNode()) {
        addChild(parent, undo.get_copied_node_copy());
        return 1;
    }
    if (!undo.hasCopiedNodes()) return 0;
    int pasted = 0;
    for (const Value& block : undo.get_copied_nodes_copy()) {
        if (!block.isObject()) continue;
        addChild(parent, block.asObject());
        ++pasted;
    }
    return pasted;
}

// Each early return comes before add_action, so a block that cannot be found leaves neither a step
// nor a message.
void deleteNode(const json::Object& node, const json::Object& parent, bool announce) {
    const Object tree = appState<TreeProvider>().tree();
    Object shown = node;
    Object holder = parent;
    if (stepOf(node) == "if-child") {
        // A branch stands for its whole If, which goes as any other block does, hidden
        // wrapper included.
        const std::optional<Object> above = _parentOf(tree, parent);
        if (!above) return;
        shown = parent;
        holder = *above;
    }
    // The slot may be a hidden wrapper around the block; removing only the block would leave the
    // wrapper behind, empty and unseen.
    const auto [slot, slotParent] = _slotOf(tree, shown, holder);
    const Value listValue = slotParent.get("children");
    if (!listValue.isArray()) return;
    Array list = listValue.asArray();
    const std::optional<std::size_t> at = positionIn(list, slot);
    if (!at) return;
    appState<Undo>().add_action(
        {[list, slot]() mutable {
             if (const auto now = positionIn(list, slot)) list.erase(*now);
         },
         [list, slot, at = *at]() mutable { list.insert(std::min(at, list.size()), slot); }});
    appState<TreeProvider>().notifyListeners();
    if (announce) showUndoMessage(QStringLiteral("Block deleted"));
}

void clearChildren(const json::Object& node) {
    const Value present = node.get("children");
    if (!present.isArray()) return;
    Array list = present.asArray();
    // Copies the entries, not the blocks, so undo returns the same block objects to the same list.
    const std::vector<Value> before = list.items();
    appState<Undo>().add_action(
        {[list]() mutable { list.clear(); }, [list, before]() mutable { refill(list, before); }});
    appState<TreeProvider>().notifyListeners();
}

void changeTicker(const json::Object& asset, const std::string& ticker) {
    const KeptKey oldTicker(asset, "ticker");
    const KeptKey oldName(asset, "name");
    // Looked up once and captured, so a redo writes the same name as the first run.
    const Value name = nameFor(ticker);
    Object node = asset;
    appState<Undo>().add_action({[node, ticker, name]() mutable {
                                     node.set("ticker", ticker);
                                     node.set("name", name);
                                 },
                                 [node, oldTicker, oldName] {
                                     oldTicker.putBack(node);
                                     oldName.putBack(node);
                                 }});
    appState<TreeProvider>().notifyListeners();
}

// ---- wrapping ----

void _wrap(const json::Object& parent, const std::vector<json::Object>& chosen,
           const std::string& kind) {
    // The rest relies on at least one block: front() marks the wrapper's place and the equal split
    // divides by the count.
    if (chosen.empty()) return;
    Array list = parent.get("children").asArray();
    const std::vector<Value> before = list.items();

    Object wrapper;
    wrapper.set("step", kind);
    if (kind == "wt-inverse-vol") wrapper.set("window-days", "20");
    if (kind == "group") wrapper.set("name", "");
    // One list for every redo, so that later steps that add inside the wrapper still find it.
    Array inside;
    wrapper.set("children", inside);

    std::vector<Value> after;
    // Builds the parent's new list. With A, B, C, D and B, D chosen in that order it becomes A, W,
    // C. The first entry of chosen sets the place, not the first in the list: chosen as D, B it
    // becomes A, C, W.
    for (const Value& entry : before) {
        const bool isChosen = entry.isObject() &&
                              std::any_of(chosen.begin(), chosen.end(), [&](const Object& c) {
                                  return c.same(entry.asObject());
                              });
        if (!isChosen)
            after.push_back(entry);
        else if (entry.asObject().same(chosen.front()))
            after.push_back(wrapper);
    }

    // Weights and shares are read before the step runs, since the step may overwrite the weights.
    std::vector<KeptKey> oldWeights;
    std::vector<double> shares;
    for (const Object& block : chosen) {
        oldWeights.emplace_back(block, "weight");
        shares.push_back(shareOf(block));
    }
    const double total = std::accumulate(shares.begin(), shares.end(), 0.0);
    // Under a parent with set weights the wrapper takes over the sum of its blocks: shares of 30
    // and 20 give it 50, so the parent's total stays as it was, up to rounding.
    if (stepOf(parent) == "wt-cash-specified")
        wrapper.set("weight", weightOf(static_cast<std::int64_t>(std::round(total))));

    std::vector<Object> newWeights;
    if (kind == "wt-cash-specified") {
        const auto n = static_cast<int>(chosen.size());
        std::vector<int> percents;
        if (total > 0) {
            percents = wholePercentages(shares);
        } else {
            // Without any shares to go by, the split is equal and the first block takes the
            // remainder: three blocks get 34, 33 and 33, which makes 100.
            const int d = 100 / n;
            percents.assign(chosen.size(), d);
            percents.front() = 100 - d * (n - 1);
        }
        for (const int percent : percents) newWeights.push_back(weightOf(percent));
    }

    appState<Undo>().add_action({[list, inside, chosen, newWeights, after]() mutable {
                                     refill(inside, {chosen.begin(), chosen.end()});
                                     // newWeights is empty for the other kinds, so their blocks
                                     // keep the weight they had.
                                     for (std::size_t i = 0; i < newWeights.size(); ++i) {
                                         Object block = chosen[i];
                                         block.set("weight", newWeights[i]);
                                     }
                                     refill(list, after);
                                 },
                                 [list, before, chosen, oldWeights]() mutable {
                                     // The wrapper leaves the tree with its inner list still
                                     // filled; redo refills that list from chosen, so nothing is
                                     // doubled.
                                     refill(list, before);
                                     for (std::size_t i = 0; i < chosen.size(); ++i)
                                         oldWeights[i].putBack(chosen[i]);
                                 }});

    StudioState& studio = appState<StudioState>();
    // Must come before the listeners are told: a wrapper around one block is a pass-through, and
    // the studio would hide it if it were not marked first.
    studio.keepVisible(wrapper);
    studio.armFold(wrapper);
    appState<TreeProvider>().notifyListeners();

    const bool several = chosen.size() >= 2;
    // Groups, inverse volatility and a set-weight split of two or more go to the editor. One block
    // under another kind gets the message, and several blocks under another kind get neither.
    if (kind == "group" || kind == "wt-inverse-vol" || (kind == "wt-cash-specified" && several)) {
        appState<StudioSheets>().showNodeEditor(wrapper, parent);
    } else if (kind == "wt-cash-specified" || !several) {
        showStepMessage(QStringLiteral("Wrapped. Put more blocks inside it to split between them."),
                        QStringLiteral("Add a block"),
                        [wrapper] { appState<StudioSheets>().showAddBlockSheet(wrapper); });
    }
}

// ---- sentence parts and tidying ----

std::optional<std::string> _editPart(const Part& part, std::string_view typed) {
    // A part without a node has nothing to take a snapshot of, so the edit is applied directly and
    // no step is recorded.
    if (!part.node()) return applyEdit(part, typed, All_symbols().keySet());
    const Object node = *part.node();
    const auto before = std::make_shared<Contents>(node);
    if (auto refused = applyEdit(part, typed, All_symbols().keySet())) return refused;
    // A changed ticker comes back without a name, a changed list as new unnamed assets.
    for (Object block : tree_nodes(node)) {
        if (stepOf(block) != "asset" || !block.get("name").isNull()) continue;
        const std::string ticker = json::textOf(block, "ticker");
        const Value name = nameFor(ticker);
        // A ticker the directory lacks is used as its own name, so the block is not left unnamed.
        block.set("name", name.isNull() ? Value(ticker) : name);
    }
    const auto after = std::make_shared<Contents>(node);
    // The edit has already been made to the live node. It is rolled back here so that add_action
    // makes it again as the step's first run, from the same state that undo returns to.
    before->restore();
    appState<Undo>().add_action({[after] { after->restore(); }, [before] { before->restore(); }});
    appState<TreeProvider>().notifyListeners();
    return std::nullopt;
}

void tidyStrategy() {
    const Object tree = appState<TreeProvider>().tree();
    // Filled by the first run and shared by both closures. A redo applies the recorded cleanup
    // instead of searching again, as the set of blocks kept visible may have changed by then.
    auto record = std::make_shared<std::optional<PassThroughCleanup>>();
    appState<Undo>().add_action(
        {[tree, record] {
             if (*record) {
                 (*record)->apply();
                 return;
             }
             const StudioState& studio = appState<StudioState>();
             *record = removePassThroughs(
                 tree, [&studio](const Object& node) { return studio.isKeptVisible(node); });
         },
         [record] {
             if (*record) (*record)->revert();
         }});
    appState<TreeProvider>().notifyListeners();
    // Relies on add_action having run the first closure, which fills the record.
    const std::size_t n = (*record)->unwraps.size();
    showUndoMessage(QStringLiteral("Removed %1 weight %2 that held a single block")
                        .arg(n)
                        .arg(n == 1 ? QStringLiteral("block") : QStringLiteral("blocks")));
}

// ---- messages tied to one step ----

void showStepMessage(const QString& text, const QString& actionLabel,
                     std::function<void()> action) {
    NavigationService& navigation = NavigationService::instance();
    navigation.showActionSnackBar(text, actionLabel, std::move(action));
    Undo& undo = appState<Undo>();
    // The version is read after the step was recorded, so callers must record first and show the
    // message second.
    const std::uint64_t step = undo.historyVersion();
    const int bar = navigation.snackBarSerial();
    // Gone with the next edit, undo or redo: its action was meant for this step only.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&undo, &Undo::changed, &undo, [connection, step, bar] {
        NavigationService& nav = NavigationService::instance();
        // Another message has taken the place of this one, or it is gone: only the connection is
        // dropped, as dismissing now would take down the newer message.
        if (!nav.snackBarShown() || nav.snackBarSerial() != bar) {
            QObject::disconnect(*connection);
            return;
        }
        // A change signal that leaves the version alone does not end the message.
        if (appState<Undo>().historyVersion() == step) return;
        QObject::disconnect(*connection);
        nav.dismissSnackBar();
    });
}

void showUndoMessage(const QString& text) {
    showStepMessage(text, QStringLiteral("Undo"), undoLastStep);
}

} // namespace kestrow
