#pragma once

// The node editor's working copy of one block: the strategy's name and description, a group's
// name, a weighting block's kind and its children's shares, a filter's sort and selection, an
// If/Else branch's condition. Every control writes the copy; Done applies all of it to the live
// tree as one undo step, and closing the sheet any other way throws it away.

#include "json.h"
#include "models/keyed_list_model.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrow {

class ConditionTimeline;

// The indicators the menus offer, by label in character-code order: (key, label).
const std::vector<std::pair<std::string, std::string>>& indicatorChoices();
// The first of `labels` that begins with `typed`, ignoring case; -1 when none does.
int typedMatch(const std::vector<std::string>& labels, const std::string& typed);

// Whole percentages for shares that keep the total the total line shows: each share rounded
// down, then one more to the largest remainders (the earlier share first on a tie) until the
// rounded total is reached. Whole shares stay as they are.
std::vector<long> wholeShares(const std::vector<double>& shares);

class NodeEditorDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by openNodeEditor for a block of the open strategy")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // "root", "group", "weight", "filter", "condition" or "none": which fields the sheet shows
    Q_PROPERTY(QString form READ form NOTIFY changed)
    Q_PROPERTY(QString step READ step NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(QString rhsValue READ rhsValue WRITE setRhsValue NOTIFY changed)
    // The working copy's entries, for the choices the sheet shows ("comparator", "select-fn", …)
    Q_PROPERTY(QVariantMap values READ values NOTIFY changed)
    // {key, label}
    Q_PROPERTY(QVariantList indicators READ indicators CONSTANT)
    // days key → shown count
    Q_PROPERTY(QVariantMap days READ days NOTIFY changed)
    // days key → the count as the row reads it: "1 day", "20 days"
    Q_PROPERTY(QVariantMap dayTexts READ dayTexts NOTIFY changed)
    // ticker key → {text, colour, known, unknown}
    Q_PROPERTY(QVariantMap tickers READ tickers NOTIFY changed)
    // indicator key of the copy → index in `indicators`, -1 when none is selected
    Q_PROPERTY(QVariantMap indicatorIndex READ indicatorIndex NOTIFY changed)
    Q_PROPERTY(QString comparator READ comparator NOTIFY changed)
    Q_PROPERTY(bool fixedValue READ fixedValue NOTIFY changed)
    Q_PROPERTY(QString valueSuffix READ valueSuffix NOTIFY changed)
    Q_PROPERTY(QString weightLine READ weightLine NOTIFY changed)
    // One row a child, keyed by its position: name, share (0–100), percentText, remainderTip.
    // Rows change in place, so a share's slider keeps its drag while the texts follow it.
    Q_PROPERTY(KeyedListModel* shares READ shares CONSTANT)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(bool totalIsHundred READ totalIsHundred NOTIFY changed)
    Q_PROPERTY(QString filterLine READ filterLine NOTIFY changed)
    Q_PROPERTY(QString selectFn READ selectFn NOTIFY changed)
    Q_PROPERTY(QString holdText READ holdText NOTIFY changed)
    Q_PROPERTY(int holdValue READ holdValue NOTIFY changed)
    Q_PROPERTY(int holdMax READ holdMax NOTIFY changed)
    // Only for a branch; the branch as stored, not the working copy.
    Q_PROPERTY(ConditionTimeline* timeline READ timeline CONSTANT)
public:
    explicit NodeEditorDraft(json::Object node, QObject* parent = nullptr);

    QString title() const;
    QString form() const;
    QString step() const;
    QString name() const { return name_; }
    void setName(const QString& text);
    QString description() const { return description_; }
    void setDescription(const QString& text);
    QString rhsValue() const { return rhsValue_; }
    void setRhsValue(const QString& text);
    QVariantMap values() const;
    QVariantList indicators() const;
    QVariantMap days() const;
    QVariantMap dayTexts() const;
    QVariantMap tickers() const;
    QVariantMap indicatorIndex() const;
    QString comparator() const;
    bool fixedValue() const;
    QString valueSuffix() const;
    QString weightLine() const;
    KeyedListModel* shares() { return &shares_; }
    QString totalText() const;
    bool totalIsHundred() const;
    QString filterLine() const;
    QString selectFn() const;
    QString holdText() const;
    int holdValue() const;
    int holdMax() const;
    ConditionTimeline* timeline() const { return timeline_; }

    const json::Object& draft() const { return draft_; }

    // An indicator, comparator or "top"/"bottom" choice.
    Q_INVOKABLE void setValue(const QString& key, const QString& value);
    // The indicator menus' type-ahead: the index of the first indicator whose label begins with
    // the letters typed so far, or -1.
    Q_INVOKABLE int indicatorTyped(const QString& typed) const;
    // The days row's minus and plus buttons; never below 1.
    Q_INVOKABLE void stepDays(const QString& key, int delta);
    // The days row's prompt: a whole number above 0 is written, any other answer nothing.
    Q_INVOKABLE void askDays(const QString& key, const QString& label);
    void answerDays(const QString& key, const std::optional<QString>& answer);
    // The ticker search; a picked ticker is written as returned.
    Q_INVOKABLE void pickTicker(const QString& key);
    Q_INVOKABLE void setFixedValue(bool fixed);
    Q_INVOKABLE void setWeightKind(const QString& step);
    Q_INVOKABLE void setShare(int child, double share);
    Q_INVOKABLE void assignRemainder(int child);
    Q_INVOKABLE void splitEvenly();
    Q_INVOKABLE void setHold(double value);
    // Done: one undo step with every change, then the tree's listeners are told.
    Q_INVOKABLE void apply();
    // The sheet is gone; the copy goes with it.
    Q_INVOKABLE void dispose();

signals:
    void changed();
    // The ticker search asked for by pickTicker is gone, with or without a ticker.
    void pickFinished();
    // Done has applied the copy: the sheet closes.
    void finished();

private:
    void set(const std::string& key, json::Value value);
    int shownDays(const std::string& key) const;
    QVariantMap tickerRow(const std::string& key) const;
    double total() const;
    void refreshShares();

    json::Object node_;
    json::Object draft_;
    std::vector<json::Object> kids_;
    std::vector<double> weights_;
    QString name_;
    QString description_;
    QString rhsValue_;
    ConditionTimeline* timeline_ = nullptr;
    KeyedListModel shares_;
};

// Opens the node editor sheet on the block: a working copy handed to the sheet, gone with it.
inline const QString kNodeEditorSheet = QStringLiteral("editors/NodeEditorSheet.qml");
void openNodeEditor(const json::Object& node);

} // namespace kestrow
