#pragma once

// What the studio's add-block, block-action and wrap sheets show and do, and the requests that
// open them and the node editor. Each sheet is opened for nodes of the live tree held here;
// the QML sheets bind to the entries and hand the user's choice back by its id.

#include "json.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace kestrow {

class BlockListModel;

class StudioSheets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "Inside the strategy", "Inside Then", "Inside “Group”", …
    Q_PROPERTY(QString addBlockLine READ addBlockLine NOTIFY addBlockChanged)
    // {id, heading (first of its section, else empty), glyph, accent, title, subtitle, enabled}
    Q_PROPERTY(QVariantList addBlockEntries READ addBlockEntries NOTIFY addBlockChanged)
    Q_PROPERTY(QString actionsTitle READ actionsTitle NOTIFY actionsChanged)
    // {id ("divider" for a divider), text, subtitle, destructive, disc (a colour or "")}
    Q_PROPERTY(QVariantList actionEntries READ actionEntries NOTIFY actionsChanged)
    // {kind, glyph, accent, title, subtitle, selected}
    Q_PROPERTY(QVariantList wrapKinds READ wrapKinds NOTIFY wrapChanged)
    // {label, chosen}; empty when the block has no siblings to take in
    Q_PROPERTY(QVariantList wrapCandidates READ wrapCandidates NOTIFY wrapChanged)
    Q_PROPERTY(QString wrapButtonText READ wrapButtonText NOTIFY wrapChanged)
public:
    explicit StudioSheets(QObject* parent) : QObject(parent) {}
    static StudioSheets* create(QQmlEngine* qml, QJSEngine* js);

    void showAddBlockSheet(const json::Object& parent);
    // `branch`: opened from an If branch's own heading.
    void showNodeActions(const json::Object& node, const json::Object& parent, bool branch = false);
    void showWrapSheet(const json::Object& slot, const json::Object& slotParent);
    // An asset gets its action sheet, an If the editor of its THEN branch.
    void showNodeEditor(const json::Object& node, const std::optional<json::Object>& parent);

    // The block and parent the node editor was last asked to open for.
    const std::optional<json::Object>& editorNode() const { return editorNode_; }
    const std::optional<json::Object>& editorParent() const { return editorParent_; }

    // "Add to top level": the sheet for the root.
    Q_INVOKABLE void addToTopLevel();
    // What a row of the block list does: a tap opens the editor (an asset's actions; nothing
    // for an Otherwise heading), a long press or right click the actions, the heading's plus and
    // "Add a block inside" the add-block sheet, the hover bin the delete.
    Q_INVOKABLE void tapRow(kestrow::BlockListModel* rows, int row);
    Q_INVOKABLE void openRowActions(kestrow::BlockListModel* rows, int row);
    Q_INVOKABLE void addInsideRow(kestrow::BlockListModel* rows, int row);
    Q_INVOKABLE void deleteRow(kestrow::BlockListModel* rows, int row);
    Q_INVOKABLE void chooseAddEntry(const QString& id);
    Q_INVOKABLE void chooseAction(const QString& id);
    Q_INVOKABLE void chooseWrapKind(const QString& kind);
    // The last chosen block stays chosen.
    Q_INVOKABLE void toggleWrapCandidate(int index);
    Q_INVOKABLE void wrapChosen();

    QString addBlockLine() const { return addBlockLine_; }
    QVariantList addBlockEntries() const { return addBlockEntries_; }
    QString actionsTitle() const { return actionsTitle_; }
    QVariantList actionEntries() const { return actionEntries_; }
    QVariantList wrapKinds() const;
    QVariantList wrapCandidates() const;
    QString wrapButtonText() const;

signals:
    void addBlockSheetRequested();
    void actionsSheetRequested();
    void wrapSheetRequested();
    void addBlockChanged();
    void actionsChanged();
    void wrapChanged();

private:
    void pickAsset(const json::Object& parent);
    void changeTickerOf(const json::Object& asset);

    std::optional<json::Object> addParent_;
    QString addBlockLine_;
    QVariantList addBlockEntries_;

    std::optional<json::Object> actionsNode_;
    std::optional<json::Object> actionsParent_;
    bool actionsBranch_ = false;
    QString actionsTitle_;
    QVariantList actionEntries_;

    std::optional<json::Object> wrapParent_;
    std::vector<json::Object> wrapCandidates_;
    std::vector<bool> wrapChosen_;
    QString wrapKind_;

    std::optional<json::Object> editorNode_;
    std::optional<json::Object> editorParent_;
};

} // namespace kestrow
