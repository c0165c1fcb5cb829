#pragma once

// What the studio keeps for the whole run, shared by its screens: "Show all blocks" (stored in
// the preference "show_all_blocks"), the sentence view, the strategies whose tidy offer was
// dismissed, the wrapper blocks made by wrapping (shown even when they do nothing) and the
// target and time of the last fold, which drive the fold animation and the glow.

#include "json.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <unordered_map>

class QQmlEngine;
class QJSEngine;

namespace kestrow {

class StudioState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showAllBlocks READ showAllBlocks NOTIFY changed)
    Q_PROPERTY(bool sentenceView READ sentenceView NOTIFY changed)
public:
    static inline const QString kShowAllBlocksKey = QStringLiteral("show_all_blocks");
    static constexpr int kFlashMs = 650;

    explicit StudioState(QObject* parent) : QObject(parent) {}
    static StudioState* create(QQmlEngine* qml, QJSEngine* js);

    bool showAllBlocks() const { return showAllBlocks_; }
    // Stores the preference and asks the tree's listeners to redraw their rows.
    void setShowAllBlocks(bool on);
    // The stored setting, once the preferences are read; nobody is asked to redraw.
    void loadShowAllBlocks();

    bool sentenceView() const { return sentenceView_; }
    void setSentenceView(bool on);

    bool tidyDismissed(const QString& path) const { return tidyDismissed_.contains(path); }
    void dismissTidy(const QString& path);

    // Identity set; its nodes are kept alive so that an identity is never reused.
    void keepVisible(const json::Object& wrapper);
    bool isKeptVisible(const json::Object& node) const;

    // A fold, unfold or wrap of `node` happened now.
    void armFold(const json::Object& node);
    // Whether a fold happened since the last call; the mark is used up.
    bool takeFoldArmed();
    // The node was folded less than 650 ms ago.
    bool flash(const json::Object& node) const;

signals:
    void changed();

private:
    bool showAllBlocks_ = false;
    bool sentenceView_ = false;
    QSet<QString> tidyDismissed_;
    std::unordered_map<const void*, json::Object> keepVisible_;
    std::optional<json::Object> foldTarget_;
    bool foldArmed_ = false;
    QDateTime foldAt_ = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
};

} // namespace kestrow
