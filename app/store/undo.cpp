/*
 * Keeps two stacks of actions over the live tree that TreeProvider owns: a new edit goes on the
 * undo stack and empties the redo stack, while undo and redo move the last action across. Each
 * such step raises the unsaved-changes flag, which can hand the tree to CloudCopy. The clipboard
 * is independent of the stacks.
 */
#include "undo.h"

#include "state/providers.h"

#include "platform/console.h"
#include "navigation/navigation_service.h"
#include "store/cloud_copy.h"
#include "store/strategy_files.h"
#include "store/tree_provider.h"

namespace kestrow {

namespace {
const StateObjectRegistration registered = StateObjectRegistration::of<Undo>();
} // namespace

namespace {

TreeProvider& openStrategy() { return Providers::app().read<TreeProvider>(); }

} // namespace

Undo* Undo::create(QQmlEngine*, QJSEngine* js) {
    return static_cast<Undo*>(stateObjectForQml(
        js, [] { return &Providers::app().read<Undo>(); }));
}

void Undo::add_action(Action action) {
    // Recording comes before performing: a push that runs out of memory then leaves the tree
    // untouched, and the catch removes the action when perform throws. The redo stack is cleared
    // only after success.
    undo_.push_back(std::move(action));
    try {
        undo_.back().perform();
    } catch (...) {
        undo_.pop_back();
        throw;
    }
    redo_.clear();
    ++historyVersion_;
    openStrategy().set_needs_backtest(true, false);
    set_something_changed(true);
    emit changed();
}

void Undo::undo_action() {
    if (undo_.empty()) return;
    // A revert that throws leaves both stacks as they were, since the action moves only
    // afterwards: undo [A, B], redo [] becomes undo [A], redo [B].
    undo_.back().revert();
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    ++historyVersion_;
    set_something_changed(true);
    printStacks();
}

void Undo::redo_action() {
    if (redo_.empty()) return;
    redo_.back().perform();
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    ++historyVersion_;
    set_something_changed(true);
    printStacks();
}

void Undo::set_something_changed(bool flag) {
    somethingChanged_ = flag;
    // Without a navigation context no cloud copy is requested, but the flag still changes and
    // listeners are still told.
    if (flag && NavigationService::instance().hasContext()) {
        const TreeProvider& strategy = openStrategy();
        CloudCopy::instance().saveSoon(strategy.path(), strategy.tree());
    }
    emit changed();
}

void Undo::clear_history() {
    undo_.clear();
    redo_.clear();
    ++historyVersion_;
    emit changed();
}

void Undo::copy_node(const json::Object& node) {
    copiedNode_ = deep_copy(node);
    copiedNodes_.reset();
    consoleLine(QStringLiteral("copied node"));
    emit clipboardChanged();
}

void Undo::copy_nodes(const json::Array& nodes) {
    copiedNodes_ = deep_copy(nodes);
    copiedNode_.reset();
    consoleLine(QStringLiteral("copied nodes"));
    emit clipboardChanged();
}

json::Object Undo::get_copied_node_copy() const {
    if (!copiedNode_) throw StateError("no block is on the clipboard");
    return deep_copy(*copiedNode_);
}

json::Array Undo::get_copied_nodes_copy() const {
    if (!copiedNodes_) throw StateError("no list of blocks is on the clipboard");
    return deep_copy(*copiedNodes_);
}

void Undo::printStacks() const {
    consoleLine(QStringLiteral("UndoStack: %1, RedoStack: %2").arg(undo_.size()).arg(redo_.size()));
}

} // namespace kestrow
