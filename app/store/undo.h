#pragma once

// The undo history of the open strategy, the unsaved-changes flag and the block clipboard.
// Every edit of the live tree except folding goes through add_action.

#include "json.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace kestrow {

// One undoable edit over the live tree, usually through node objects captured when it was
// built. perform, revert, perform again must leave the same tree each time.
struct Action {
    std::function<void()> perform;
    std::function<void()> revert;
};

class Undo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    Q_PROPERTY(bool somethingChanged READ somethingChanged NOTIFY changed)
    Q_PROPERTY(bool hasCopiedNode READ hasCopiedNode NOTIFY clipboardChanged)
    Q_PROPERTY(bool hasCopiedNodes READ hasCopiedNodes NOTIFY clipboardChanged)
public:
    explicit Undo(QObject* parent) : QObject(parent) {}
    static Undo* create(QQmlEngine* qml, QJSEngine* js);

    // Performs the edit and records it. When perform throws, the edit is not recorded and the
    // error goes on to the caller, so that a later undo never reverts what never happened.
    void add_action(Action action);
    // Neither tells the tree's listeners: the caller asks TreeProvider to, 10 ms later.
    void undo_action();
    void redo_action();
    // Raising the flag also asks for the cloud copy of the open strategy.
    void set_something_changed(bool flag);
    // A new history for another strategy; the clipboard stays.
    void clear_history();

    // One block or a list of blocks, never both; each is kept as a JSON copy.
    void copy_node(const json::Object& node);
    void copy_nodes(const json::Array& nodes);
    // A fresh copy on every call, so that one clipboard can be pasted many times. Calling the
    // one whose clipboard is empty is a StateError.
    json::Object get_copied_node_copy() const;
    json::Array get_copied_nodes_copy() const;

    const std::vector<Action>& undoStack() const { return undo_; }
    const std::vector<Action>& redoStack() const { return redo_; }
    // Moves on with every edit, undo, redo and cleared history: a message that offers to undo
    // one step checks that the history still ends with that step.
    std::uint64_t historyVersion() const { return historyVersion_; }
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    bool somethingChanged() const { return somethingChanged_; }
    bool hasCopiedNode() const { return copiedNode_.has_value(); }
    bool hasCopiedNodes() const { return copiedNodes_.has_value(); }

signals:
    void changed();
    void clipboardChanged();

private:
    void printStacks() const;

    std::vector<Action> undo_;
    std::vector<Action> redo_;
    std::uint64_t historyVersion_ = 0;
    bool somethingChanged_ = false;
    std::optional<json::Object> copiedNode_;
    std::optional<json::Array> copiedNodes_;
};

} // namespace kestrow
