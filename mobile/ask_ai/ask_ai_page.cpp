/*
 * Holds the state of the Ask AI page: the mode, the prompt, the answered turns, the latest
 * proposal and the error. A request goes from generate(), which checks the shared key's limit,
 * through send(), which resets the page for a new request, to dispatch(), which asks for an answer
 * or for a strategy. The replies come back through callbacks that store the result or the error
 * and end in finish(). Turns and difference rows are pushed into two list models, while the other
 * texts are worked out from the state when read, so changes to it are followed by `changed`.
 */
#include "ask_ai_page.h"

#include "ai/ai_client.h"
#include "ai/ai_flows.h"
#include "ai/apply_ai_proposal.h"
#include "common/strategy_flows.h"
#include "errors.h"
#include "navigation/navigation_service.h"
#include "platform/scheduler.h"
#include "plain_language.h"
#include "reports/error_boundary.h"
#include "state/mobile_nav.h"
#include "state/providers.h"
#include "store/strategy_files.h"
#include "store/tree_provider.h"
#include "text.h"
#include "tree_diff.h"

#include <QPointer>

namespace kestrow {

using ai::AiMode;

namespace {

Providers& providers() { return Providers::app(); }
TreeProvider& treeProvider() { return providers().read<TreeProvider>(); }

QString qs(const std::string& text) { return QString::fromStdString(text); }

// A missing name and a JSON null both give an empty text.
QString nameOf(const json::Object& tree) {
    const json::Value* name = tree.find("name");
    return name && !name->isNull() ? qs(json::textOf(*name)) : QString();
}

// The reverse of modeName(); a new mode needs its name in both.
std::optional<AiMode> modeNamed(const QString& name) {
    if (name == QLatin1String("change")) return AiMode::change;
    if (name == QLatin1String("ask")) return AiMode::ask;
    if (name == QLatin1String("create")) return AiMode::create;
    return std::nullopt;
}

} // namespace

void openAskAi(bool explain) {
    NavigationService& navigation = NavigationService::instance();
    navigation.dismissSnackBar();
    navigation.push(QStringLiteral("ask_ai/MobileAskAiPage.qml"),
                    {{QStringLiteral("explain"), explain}});
}

// The role names given to the two models are the keys that refreshTurns() and refreshDiff() fill
// in, so both places must change together.
MobileAskAiPageState::MobileAskAiPageState(QObject* parent)
    : QObject(parent),
      turnsModel_({"question", "answer", "actionLabel", "actionRequest", "showActions"}),
      diffModel_({"depth", "text", "kind"}) {
    // The hints, the chip and the old side of the difference follow the open strategy.
    connect(&treeProvider(), &TreeProvider::changed, this, [this] {
        refreshDiff();
        emit changed();
    });
}

QString MobileAskAiPageState::modeName() const {
    switch (mode_) {
    case AiMode::change: return QStringLiteral("change");
    case AiMode::ask: return QStringLiteral("ask");
    case AiMode::create: break;
    }
    return QStringLiteral("create");
}

// A tree counts as a strategy only when "children" is an array with something in it; a tree with
// just a name does not.
bool MobileAskAiPageState::hasStrategy() const {
    const json::Value* list = treeProvider().tree().find("children");
    return list && list->isArray() && !list->asArray().empty();
}

// Attempt 1 reads as writing; from attempt 2 on the text speaks of fixing and gives the number.
// The ask mode has no such attempts and is handled first.
QString MobileAskAiPageState::busyText() const {
    if (!busy_) return {};
    if (mode_ == AiMode::ask) return QStringLiteral("Thinking about it…");
    if (attempt_ >= 2)
        return QStringLiteral("Fixing it so it can be backtested (try %1)…").arg(attempt_);
    return QStringLiteral("Writing the strategy…");
}

// Shown only on an untouched page: a pending or failed request, or any answered turn, takes its
// place.
QString MobileAskAiPageState::hint() const {
    if (pendingRequest_ || !turns_.empty()) return {};
    const QString name = nameOf(treeProvider().tree());
    switch (mode_) {
    case AiMode::change:
        return QStringLiteral("Describe how to change “") + name +
               QStringLiteral("”, e.g. “add a bond hedge when the market falls”.");
    case AiMode::ask:
        return QStringLiteral("Ask anything about “") + name +
               QStringLiteral("” or its backtest, e.g. “why did it do badly in 2022?”.");
    case AiMode::create: break;
    }
    return QStringLiteral("Describe a new strategy in plain words.");
}

bool MobileAskAiPageState::explainChipShown() const {
    return hasStrategy() && turns_.empty() && !pendingRequest_ && !proposal_ && !busy_;
}

bool MobileAskAiPageState::answerActionsShown() const { return !busy_ && !proposal_; }

QString MobileAskAiPageState::fieldHint() const {
    if (mode_ == AiMode::ask)
        return turns_.empty() ? QStringLiteral("Ask a question…") : QStringLiteral("Ask a follow-up…");
    return proposal_ ? QStringLiteral("Ask for something different…")
                     : QStringLiteral("Describe what you want…");
}

void MobileAskAiPageState::setPrompt(const QString& text) {
    if (text == prompt_) return;
    prompt_ = text;
    emit promptChanged();
}

QString MobileAskAiPageState::proposalName() const {
    return proposal_ ? nameOf(proposal_->tree) : QString();
}

QString MobileAskAiPageState::proposalSentence() const {
    if (!proposal_) return {};
    return guardQmlCall([this] { return qs(describeStrategyText(proposal_->tree)); }, QString(),
                        CrashReports::kUncaughtKind);
}

QString MobileAskAiPageState::proposalCode() const {
    return proposal_ ? qs(proposal_->code) : QString();
}

QString MobileAskAiPageState::problemsNote() const {
    if (!proposal_ || proposal_->problems.empty()) return {};
    QStringList problems;
    for (const std::string& problem : proposal_->problems) problems.append(qs(problem));
    return mayNotBacktestNote(problems) + QStringLiteral(" You can still apply it and fix it by hand.");
}

QString MobileAskAiPageState::applyText() const {
    return mode_ == AiMode::create ? QStringLiteral("Create and backtest")
                                   : QStringLiteral("Apply and backtest");
}

// The page starts in change mode when there is a strategy to change, otherwise in create mode. The
// explanation is handed to the scheduler with a zero delay instead of being started inside this
// call.
void MobileAskAiPageState::open(bool explain) {
    guardQmlCall([&] {
        mode_ = hasStrategy() ? AiMode::change : AiMode::create;
        emit changed();
        if (!explain || !hasStrategy()) return;
        Scheduler::instance().singleShot(0, this, [this] { this->explain(); });
    });
}

// An unknown name, a running request, or change or ask without a strategy leaves everything as it
// was. A successful choice drops the proposal, the error and the pending request but keeps the
// answered turns.
void MobileAskAiPageState::chooseMode(const QString& name) {
    guardQmlCall([&] {
        const std::optional<AiMode> mode = modeNamed(name);
        if (!mode || busy_ || (*mode != AiMode::create && !hasStrategy())) return;
        mode_ = *mode;
        // From here on send() no longer switches from change to ask by itself.
        modePicked_ = true;
        proposal_.reset();
        error_.reset();
        pendingRequest_.reset();
        refreshDiff();
        refreshTurns();
        emit changed();
    });
}

// `checking_` covers the time until the key question is answered, when `busy_` is not yet set;
// without it a second press would send the request twice. The request text is captured now, so
// later typing does not alter it.
void MobileAskAiPageState::generate() {
    guardQmlCall([&] {
        const QString request = prompt_.trimmed();
        if (request.isEmpty() || busy_ || checking_) return;
        checking_ = true;
        QPointer<MobileAskAiPageState> self(this);
        AiClient::usingSharedKey([self, request](bool shared) {
            // The page may have been closed in the meantime; the guarded pointer is then null and
            // nothing is sent or counted.
            if (!self) return;
            self->checking_ = false;
            TreeProvider& trees = treeProvider();
            // The limit applies to the shared key alone, though requests with a user's own key are
            // counted too. The comparison refuses the request that follows the last permitted one:
            // with a limit of 5, a count of 4 passes and a count of 5 does not. The prompt stays
            // in the field, as only send() clears it.
            if (shared && trees.aiRequestCount() >= kSharedKeyLimit) {
                self->error_ = kQuotaText;
                emit self->changed();
                return;
            }
            trees.countAiRequest();
            self->send(request);
        });
    });
}

void MobileAskAiPageState::send(const QString& request) {
    // A question typed in change mode is answered rather than turned into a new tree, unless the
    // user has picked the mode. This must come before the refreshes and dispatch(), which read the
    // mode.
    if (!modePicked_ && mode_ == AiMode::change && ai::looksLikeQuestion(request.toStdString()))
        mode_ = AiMode::ask;
    busy_ = true;
    error_.reset();
    proposal_.reset();
    attempt_ = 1;
    pendingRequest_ = request;
    setPrompt(QString());
    refreshDiff();
    refreshTurns();
    emit changed();
    emit requestSent();

    // A tree that cannot be copied fails here, before anything is sent.
    try {
        dispatch(request);
    } catch (...) {
        // Ends the request here, because no callback would come to clear `busy_` and the page
        // would stay blocked.
        fail(std::current_exception());
        finish();
    }
}

// Starts the request and returns; the results arrive in the callbacks, each of which first checks
// that the page still exists. An outcome's get() gives the value or throws, so a failed request
// lands in the same catch as any other error.
void MobileAskAiPageState::dispatch(const QString& request) {
    QPointer<MobileAskAiPageState> self(this);
    if (mode_ == AiMode::ask) {
        // The earlier turns go along with the new question, so a follow-up can refer to them.
        askAboutStrategy(request.toStdString(), turns_, [self, request](ai::Outcome<ai::AiAnswer> outcome) {
            if (!self) return;
            try {
                self->turns_.push_back({request.toStdString(), outcome.get()});
                // Cleared only after the turn is stored: on failure the question stays pending and
                // remains on the page beside the error.
                self->pendingRequest_.reset();
            } catch (...) {
                self->fail(std::current_exception());
            }
            self->finish();
        });
        return;
    }
    // The request works on a deep copy, so edits to the open strategy while it runs do not reach
    // it.
    askForStrategy(
        deep_copy(treeProvider().tree()), mode_,
        [self](int attempt) {
            if (!self) return;
            // Feeds busyText(), which changes its wording from the second attempt on.
            self->attempt_ = attempt;
            emit self->changed();
        },
        request.toStdString(), [self](ai::Outcome<ai::AiProposal> outcome) {
            if (!self) return;
            try {
                self->proposal_ = outcome.get();
                self->showCode_ = false;
            } catch (...) {
                self->fail(std::current_exception());
            }
            self->finish();
        });
}

// Rethrows the stored exception to sort it by type. An AiError's message is shown as it is; other
// errors get a general opening, and something that is not a std::exception has no text to add.
void MobileAskAiPageState::fail(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AiError& e) {
        error_ = qs(e.message());
    } catch (const std::exception& e) {
        error_ = QStringLiteral("Something went wrong: ") + QString::fromUtf8(e.what());
    } catch (...) {
        error_ = QStringLiteral("Something went wrong: unknown error");
    }
}

void MobileAskAiPageState::finish() {
    // Must come before refreshTurns(), which stores in the last row whether its action is shown
    // and hides it while busy.
    busy_ = false;
    refreshDiff();
    refreshTurns();
    emit changed();
}

// Puts an answer's suggested change in the prompt, replacing what was typed, and sends it through
// generate(), so it meets the same limit and counting as a typed request.
void MobileAskAiPageState::tryAction(const QString& request) {
    guardQmlCall([&] {
        if (busy_ || checking_) return;
        mode_ = AiMode::change;
        setPrompt(request);
        emit changed();
        generate();
    });
}

// Asks a fixed question in ask mode. The proposal goes first, since an open one would still be
// shown while the key is being checked.
void MobileAskAiPageState::explain() {
    guardQmlCall([&] {
        if (busy_ || checking_) return;
        mode_ = AiMode::ask;
        proposal_.reset();
        setPrompt(kExplainRequest);
        refreshDiff();
        emit changed();
        generate();
    });
}

void MobileAskAiPageState::discard() {
    guardQmlCall([&] {
        proposal_.reset();
        // After a conversation, the page returns to asking and forgets the request behind the
        // proposal. With no answered turns, the mode and the pending request stay, so the next
        // prompt continues in the same mode.
        if (!turns_.empty()) {
            mode_ = AiMode::ask;
            pendingRequest_.reset();
        }
        refreshDiff();
        refreshTurns();
        emit changed();
    });
}

void MobileAskAiPageState::toggleCode() {
    guardQmlCall([&] {
        showCode_ = !showCode_;
        emit changed();
    });
}

// The proposal is applied before any navigation: if that throws, the tab does not change and this
// page stays open with the proposal still there. The tab is switched first, so the studio is what
// appears when the page is popped.
void MobileAskAiPageState::apply() {
    guardQmlCall([&] {
        if (!proposal_) return;
        applyAiProposal(mode_, *proposal_);
        providers().read<MobileNav>().go(MobileTab::studio);
        NavigationService::instance().pop();
    });
}

void MobileAskAiPageState::close() {
    guardQmlCall([] { NavigationService::instance().pop(); });
}

void MobileAskAiPageState::refreshTurns() {
    QList<KeyedListModel::Row> rows;
    const bool actions = answerActionsShown();
    for (std::size_t i = 0; i < turns_.size(); ++i) {
        const ai::AiTurn& turn = turns_[i];
        const bool last = i + 1 == turns_.size();
        // Turns are only ever appended, so the index makes a stable key: the first is "turn-0" and
        // keeps that key as others follow. Of three turns, only "turn-2" can show its action.
        rows.append({QStringLiteral("turn-%1").arg(i),
                     {{QStringLiteral("question"), qs(turn.question)},
                      {QStringLiteral("answer"), qs(turn.answer.text)},
                      {QStringLiteral("actionLabel"), qs(turn.answer.actionLabel.value_or(""))},
                      {QStringLiteral("actionRequest"), qs(turn.answer.actionRequest.value_or(""))},
                      {QStringLiteral("showActions"), last && actions}}});
    }
    turnsModel_.setRows(rows);
}

void MobileAskAiPageState::refreshDiff() {
    QList<KeyedListModel::Row> rows;
    if (proposal_) {
        // A new strategy is compared with an empty tree, a change with the strategy open now,
        // which is why an edit to that strategy also leads here.
        const json::Object old = mode_ == AiMode::change ? treeProvider().tree() : json::Object();
        int i = 0;
        for (const DiffRow& row : treeDiff(old, proposal_->tree)) {
            rows.append({QString::number(i++),
                         {{QStringLiteral("depth"), row.depth},
                          {QStringLiteral("text"), qs(row.text)},
                          {QStringLiteral("kind"), static_cast<int>(row.kind)}}});
        }
    }
    // Reached without a proposal too, with no rows, which clears the difference of a discarded
    // one.
    diffModel_.setRows(rows);
}

} // namespace kestrow
