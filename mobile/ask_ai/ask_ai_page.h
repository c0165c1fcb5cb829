#pragma once

// The Ask-AI page's state, for as long as the page is shown: the mode of the next request, the
// request under way, the conversation, the proposal under review with its difference against
// the open strategy, and the last failure. Closing the page forgets all of it; a request still
// under way then keeps running and its result is dropped.

#include "ai_prompts.h"
#include "models/keyed_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace kestrow {

// Hides the snack bar shown, then pushes the page; with `explain` it opens with the explain
// request already sent.
void openAskAi(bool explain = false);

class MobileAskAiPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "change", "ask" or "create".
    Q_PROPERTY(QString mode READ modeName NOTIFY changed)
    Q_PROPERTY(bool hasStrategy READ hasStrategy NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString busyText READ busyText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString pendingRequest READ pendingRequest NOTIFY changed)
    // The muted hint under an empty conversation; empty when none shows.
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool explainChipShown READ explainChipShown NOTIFY changed)
    Q_PROPERTY(QString fieldHint READ fieldHint NOTIFY changed)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(bool hasProposal READ hasProposal NOTIFY changed)
    Q_PROPERTY(QString proposalName READ proposalName NOTIFY changed)
    Q_PROPERTY(QString proposalSentence READ proposalSentence NOTIFY changed)
    Q_PROPERTY(QString proposalCode READ proposalCode NOTIFY changed)
    // "This may not backtest: …", or empty when the proposal has no problems.
    Q_PROPERTY(QString problemsNote READ problemsNote NOTIFY changed)
    Q_PROPERTY(bool showCode READ showCode NOTIFY changed)
    Q_PROPERTY(QString applyText READ applyText NOTIFY changed)
    // The turns: question, answer, actionLabel, actionRequest, showActions (only the newest
    // answer, and only while nothing is under way or under review).
    Q_PROPERTY(QObject* turns READ turnsObject CONSTANT)
    // The proposal's difference: depth, text, kind (-1 removed, 0 kept, 1 added).
    Q_PROPERTY(QObject* diff READ diffObject CONSTANT)
public:
    static constexpr int kSharedKeyLimit = 50;
    static inline const QString kQuotaText = QStringLiteral(
        "The built-in OpenAI key allows 50 requests per session. Add your own key in Settings to "
        "keep going.");
    static inline const QString kExplainRequest = QStringLiteral(
        "Explain how this strategy works in plain words: what it holds, when it switches, and how "
        "that showed up in its backtest.");

    explicit MobileAskAiPageState(QObject* parent = nullptr);

    QString modeName() const;
    ai::AiMode mode() const { return mode_; }
    bool hasStrategy() const;
    bool busy() const { return busy_; }
    QString busyText() const;
    QString error() const { return error_.value_or(QString()); }
    QString pendingRequest() const { return pendingRequest_.value_or(QString()); }
    QString hint() const;
    bool explainChipShown() const;
    bool answerActionsShown() const;
    QString fieldHint() const;
    const QString& prompt() const { return prompt_; }
    void setPrompt(const QString& text);
    bool hasProposal() const { return proposal_.has_value(); }
    QString proposalName() const;
    QString proposalSentence() const;
    QString proposalCode() const;
    QString problemsNote() const;
    bool showCode() const { return showCode_; }
    QString applyText() const;
    const KeyedListModel& turns() const { return turnsModel_; }
    const KeyedListModel& diff() const { return diffModel_; }
    QObject* turnsObject() { return &turnsModel_; }
    QObject* diffObject() { return &diffModel_; }
    const std::vector<ai::AiTurn>& conversation() const { return turns_; }

    // The page is set up: Change with a strategy open, else New; `explain` sends the explain
    // request right after the first frame.
    Q_INVOKABLE void open(bool explain);
    // The mode switch; Change and Ask need a strategy, and the switch is off while busy.
    Q_INVOKABLE void chooseMode(const QString& mode);
    Q_INVOKABLE void generate();
    Q_INVOKABLE void tryAction(const QString& request);
    Q_INVOKABLE void explain();
    Q_INVOKABLE void discard();
    Q_INVOKABLE void toggleCode();
    // Applies the proposal, shows the Studio tab and leaves the page.
    Q_INVOKABLE void apply();
    Q_INVOKABLE void close();

signals:
    void changed();
    void promptChanged();
    // A request went out: the list scrolls to its end so the bubble and progress are in view.
    void requestSent();

private:
    void send(const QString& request);
    void dispatch(const QString& request);
    void fail(std::exception_ptr error);
    void finish();
    void refreshTurns();
    void refreshDiff();

    ai::AiMode mode_ = ai::AiMode::create;
    QString prompt_;
    bool busy_ = false;
    bool checking_ = false; // between a request and its quota answer
    int attempt_ = 0;
    std::optional<QString> error_;
    std::optional<QString> pendingRequest_;
    std::optional<ai::AiProposal> proposal_;
    bool showCode_ = false;
    bool modePicked_ = false;
    std::vector<ai::AiTurn> turns_;
    KeyedListModel turnsModel_;
    KeyedListModel diffModel_;
};

} // namespace kestrow
