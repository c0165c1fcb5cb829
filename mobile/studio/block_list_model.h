#pragma once

// The rows of the studio's block list as a list model keyed by block identity: a change of the
// tree, a fold or a move of the day cursor inserts, removes, moves and changes single rows, so
// that each block keeps its delegate (and its running animation) while other rows come and go.

#include "block_rows.h"

#include "models/keyed_list_model.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "platform/scheduler.h"

namespace kestrow {

class BlockListModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    // The pins for the top row last asked for (updatePins): {depth, label}.
    Q_PROPERTY(QVariantList pins READ pins NOTIFY pinsChanged)
    // A fold's leaving and entering rows are still marked: the fold timer has not fired yet.
    Q_PROPERTY(bool settling READ settling NOTIFY settlingChanged)
public:
    static constexpr int kFoldSettleMs = 450;

    explicit BlockListModel(QObject* parent = nullptr);

    // Rebuilds the rows from the live tree and applies the difference.
    Q_INVOKABLE void refresh();

    // The fold button: folds or unfolds the row's block, not as an undo step.
    Q_INVOKABLE void toggleFold(int row);
    // A dragged row dropped before row `to`: one undo step, or refused with a message.
    Q_INVOKABLE void reorder(int from, int to);
    // The row's block on the block clipboard.
    Q_INVOKABLE void copyBlock(int row);
    // Recomputes the pins for the row at the top; nothing changes while its ancestors are the
    // same rows as last time.
    Q_INVOKABLE void updatePins(int topRow);
    // Where a pin's row is now, or -1.
    Q_INVOKABLE int indexOfPin(int pin) const;
    // The estimated distance from the top of row `from` to the top of row `to` (negative upward).
    Q_INVOKABLE int estimatedDistance(int from, int to) const;

    const std::vector<RowPtr>& treeRows() const { return rows_; }
    QVariantList pins() const { return pins_; }
    bool settling() const { return foldTimer_.isActive(); }

signals:
    void pinsChanged();
    void settlingChanged();

private:
    RowRules rules() const;
    QVariantMap valuesOf(const TreeRow& row, const RowRules& rules, const QString& activeDay) const;
    void refreshPins();
    // A move of the day cursor (or flow inspection switched): only the fading and the "active"
    // chips change, found from the rows as they are.
    void followCursor();
    static QString activeDayText(const RowRules& rules);

    std::vector<RowPtr> rows_; // in the model's order
    FoldRows fold_;
    Timer foldTimer_;
    std::vector<RowPtr> pinnedAncestors_;
    std::vector<Pin> pinRows_;
    QVariantList pins_;
    int topRow_ = -1;
    bool fading_ = false; // flow inspection was in force at the last build or cursor move
};

} // namespace kestrow
