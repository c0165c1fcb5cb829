#pragma once

// The rows of the studio's block list as a list model keyed by block identity: a change of the
// tree, a fold or a move of the day cursor inserts, removes, moves and changes single rows, so
// that each block keeps its delegate (and its running animation) while other rows come and go.

#include "block_rows.h"

#include <QAbstractListModel>
#include <QColor>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "platform/scheduler.h"

namespace kestrow {

class BlockListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The pins for the top row last asked for (updatePins).
    Q_PROPERTY(QVariantList pins READ pins NOTIFY pinsChanged)
public:
    enum Role {
        DepthRole = Qt::UserRole + 1,
        IsBranchRole,
        InactiveRole,
        LeavingRole,
        EnteringRole,
        BackgroundRole,
        BorderRole,
        AccentRole,
        GlyphRole,
        TitleRole,
        SubtitleRole,
        BranchLabelRole,
        OtherwiseRole,
        ActiveChipRole,
        WeightTextRole,
        UnlistedRole,
        HiddenCountRole,
        FoldableRole,
        CollapsedRole,
        GuideLinesRole,
        LevelMarkRole,
        IsAssetRole,
        FlashRole,
    };
    Q_ENUM(Role)

    static constexpr int kFoldSettleMs = 450;

    explicit BlockListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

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

    const std::vector<RowPtr>& rows() const { return rows_; }
    QVariantList pins() const { return pins_; }

signals:
    void pinsChanged();

private:
    // What a delegate shows of a row; compared to find the rows that changed.
    struct View {
        const void* key = nullptr;
        int depth = 0;
        bool isBranch = false, inactive = false, leaving = false, entering = false;
        QColor background, border, accent;
        QString glyph, title, subtitle, branchLabel, activeChip, weightText, levelMark;
        bool otherwise = false, unlisted = false, foldable = false, collapsed = false;
        bool isAsset = false, flash = false;
        int hiddenCount = 0, guideLines = 0;
        friend bool operator==(const View&, const View&) = default;
    };

    RowRules rules() const;
    View viewOf(const TreeRow& row, const RowRules& rules, const QString& activeDay) const;
    void apply(std::vector<RowPtr> rows, std::vector<View> views);
    void refreshPins();

    std::vector<RowPtr> rows_;
    std::vector<View> views_;
    FoldRows fold_;
    Timer foldTimer_;
    std::vector<RowPtr> pinnedAncestors_;
    std::vector<Pin> pinRows_;
    QVariantList pins_;
    int topRow_ = -1;
};

} // namespace kestrow
