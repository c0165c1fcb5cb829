/*
 * Computes what the studio page shows from the open strategy and passes the page's commands on to
 * shared app state. refresh fills the cached members and runs again whenever the tree, the undo
 * history or the studio state signals a change, so commands alter that state and do not update the
 * cache themselves. Part numbers used by the page index sentence_, which refresh fills in step
 * with parts_.
 */
#include "studio_page.h"

#include "ai_strategy.h"
#include "ask_ai/ask_ai_page.h"
#include "block_edits.h"
#include "block_rows.h"
#include "common/strategy_flows.h"
#include "navigation/navigation_service.h"
#include "editors/node_editor.h"
#include "editors/part_editor.h"
#include "platform/scheduler.h"
#include "plain_language.h"
#include "navigation/prompts.h"
#include "reports/error_boundary.h"
#include "run/counter.h"
#include "state/mobile_nav.h"
#include "state/providers.h"
#include "store/tree_provider.h"
#include "store/undo.h"
#include "strategy_tree.h"
#include "studio_state.h"
#include "tables/all_symbols.h"
#include "text.h"

#include <QPointer>

namespace kestrow {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QString treeText(const json::Object& tree, std::string_view key) {
    const json::Value value = tree.get(key);
    return value.isNull() ? QString() : qs(json::textOf(value));
}

// The state is looked up at each call, so the predicate also sees blocks marked after it was made.
// Rows and the tidy count share it and so treat kept wrappers alike.
KeepPredicate keptVisible() {
    return [](const json::Object& node) { return appState<StudioState>().isKeptVisible(node); };
}

} // namespace

StudioPage::StudioPage(QObject* parent) : QObject(parent) {
    const auto again = [this] { refresh(); };
    connect(&appState<TreeProvider>(), &TreeProvider::changed, this, again);
    connect(&appState<Undo>(), &Undo::changed, this, again);
    // Nothing the page shows depends on the day cursor: the rows follow it on their own.
    connect(&appState<StudioState>(), &StudioState::changed, this, again);
    // The connections are made first, so a change signalled by the load already reaches refresh.
    // The call below covers a load that signals nothing.
    appState<StudioState>().loadShowAllBlocks();
    refresh();
}

void StudioPage::refresh() {
    bool replaced = false;
    guardQmlCall([this, &replaced] {
        const json::Object& tree = appState<TreeProvider>().tree();
        // Another root identity means another tree object was put in place. With shownTree_ still
        // null nothing was shown before, so the first tree does not count as a replacement.
        replaced = shownTree_ != nullptr && shownTree_ != tree.identity();
        shownTree_ = tree.identity();
        loaded_ = !tree.empty();
        title_ = tree.get("name").isNull() ? QStringLiteral("Untitled strategy") : treeText(tree, "name");
        description_ = treeText(tree, "description").trimmed();

        // showAnalysis stays unset because fading does not change which rows exist, and only their
        // presence is asked for here.
        RowRules rules;
        rules.showAllBlocks = appState<StudioState>().showAllBlocks();
        rules.keepVisible = keptVisible();
        hasRows_ = loaded_ && !_flatten(tree, rules).empty();

        problemsText_.clear();
        if (hasRows_) {
            const std::vector<std::string> problems = problemsWith(tree, All_symbols().keySet());
            QStringList texts;
            for (const std::string& problem : problems) texts.append(qs(problem));
            problemsText_ = mayNotBacktestNote(texts);
        }

        // Cleared before the test, so a strategy without rows does not keep the sentence of the
        // one shown before.
        parts_.clear();
        sentence_.clear();
        sentenceOffered_ = false;
        if (hasRows_) {
            const std::vector<Part> parts = describeStrategy(tree);
            sentence_ = parts;
            std::size_t length = 0;
            for (const Part& part : parts) {
                // The length is counted in UTF-16 units of toString(), while the page gets text().
                // A sentence over the limit still fills parts_; only the offer to show it is
                // withheld.
                length += QString::fromStdString(part.toString()).size();
                parts_.append(QVariantMap{{QStringLiteral("text"), qs(part.text())},
                                          {QStringLiteral("editable"), part.kind() != PartKind::text}});
            }
            sentenceOffered_ = !parts.empty() && length <= kSentenceLimit;
        }
        tidyCount_ = loaded_ ? countPassThroughs(tree, keptVisible()) : 0;
    });
    // Sent after the guarded block has filled the members. opened follows changed, so its handlers
    // run once the page has been told of the new values.
    emit changed();
    if (replaced) emit opened();
}

bool StudioPage::sentenceShown() const {
    // The chosen view is kept apart from whether a sentence is on offer, so the choice survives a
    // strategy whose sentence is too long.
    return sentenceOffered_ && appState<StudioState>().sentenceView();
}

bool StudioPage::tidyCardShown() const {
    const StudioState& studio = appState<StudioState>();
    // The card needs all blocks on show, since otherwise the blocks it speaks of are hidden.
    // Dismissal is looked up by the strategy's path.
    return studio.showAllBlocks() && tidyCount_ > 0 &&
           !studio.tidyDismissed(appState<TreeProvider>().path());
}

QString StudioPage::tidyMenuText() const {
    return QStringLiteral("Tidy up (%1 %2 that do nothing)")
        .arg(tidyCount_)
        .arg(tidyCount_ == 1 ? QStringLiteral("block") : QStringLiteral("blocks"));
}

bool StudioPage::unsaved() const {
    return appState<Undo>().somethingChanged() || appState<TreeProvider>().openDeleted();
}

void StudioPage::save() {
    guardQmlCall([] {
        const bool copied = appState<TreeProvider>().save_strat_file();
        // Runs only once save_strat_file has returned: if that throws, the changes still count as
        // unsaved.
        appState<Undo>().set_something_changed(false);
        NavigationService::instance().queueSnackBar(
            copied ? QStringLiteral("Saved your own copy in My strategies") : QStringLiteral("Saved"), 4);
    });
}

void StudioPage::newStrategy() {
    // The qualifier reaches the free function; without it the name would find this member, which
    // takes no argument.
    guardQmlCall([this] { kestrow::newStrategy(this); });
}

void StudioPage::discardChanges() {
    // The answer may come after the page is gone. A QPointer turns null when its object is
    // destroyed, and the callback then does nothing.
    const QPointer<StudioPage> self(this);
    guardQmlCall([self] {
        confirmMobile(QStringLiteral("Discard changes?"),
                      QStringLiteral("Go back to the last saved version."),
                      [self](bool yes) {
                          if (!yes || !self) return;
                          // The answer can arrive after the outer guarded call has returned, so
                          // the work it starts gets a guard of its own.
                          guardQmlCall([] {
                              appState<TreeProvider>().reload_tree();
                              appState<Undo>().set_something_changed(false);
                          });
                      },
                      QStringLiteral("Discard"));
    });
}

void StudioPage::deleteStrategy() {
    const QPointer<StudioPage> self(this);
    guardQmlCall([self] {
        confirmMobile(QStringLiteral("Delete this strategy?"), QStringLiteral("This can not be undone."),
                      [self](bool yes) {
                          if (!yes || !self) return;
                          guardQmlCall([] {
                              // The path is read when the user answers, not when the question is
                              // asked, and before the move to the library tab.
                              kestrow::deleteStrategy(appState<TreeProvider>().path());
                              appState<MobileNav>().go(MobileTab::library);
                          });
                      });
    });
}

void StudioPage::undo() {
    guardQmlCall([] {
        appState<Undo>().undo_action();
        // Listeners are told only after the step is undone, so that they read the resulting tree;
        // redo keeps the same order.
        appState<TreeProvider>().notifyListenersAfterDelay();
    });
}

void StudioPage::redo() {
    guardQmlCall([] {
        appState<Undo>().redo_action();
        appState<TreeProvider>().notifyListenersAfterDelay();
    });
}

void StudioPage::toggleShowAllBlocks() {
    guardQmlCall([] {
        StudioState& studio = appState<StudioState>();
        studio.setShowAllBlocks(!studio.showAllBlocks());
    });
}

void StudioPage::chooseSentenceView(bool sentence) {
    guardQmlCall([sentence] { appState<StudioState>().setSentenceView(sentence); });
}

void StudioPage::dismissTidy() {
    guardQmlCall([] { appState<StudioState>().dismissTidy(appState<TreeProvider>().path()); });
}

void StudioPage::askAi(bool explain) {
    guardQmlCall([explain] { openAskAi(explain); });
}

QString StudioPage::editPart(int part, const QString& typed) {
    return guardQmlCall(
        [&] {
            // The number comes from the page and may be older than sentence_, which a refresh can
            // shorten. Out of range edits nothing and returns the empty string, the same answer as
            // an accepted edit.
            if (part < 0 || part >= static_cast<int>(sentence_.size())) return QString();
            const auto refused = _editPart(sentence_[static_cast<std::size_t>(part)], typed.toStdString());
            return refused ? qs(*refused) : QString();
        },
        QString(), CrashReports::kUncaughtKind);
}

void StudioPage::openPartEditor(int part) {
    guardQmlCall([&] {
        if (part < 0 || part >= static_cast<int>(sentence_.size())) return;
        showPartEditor(
            sentence_[static_cast<std::size_t>(part)],
            [this, part](const QString& typed) -> std::optional<QString> {
                // The number is captured instead of the part, so editPart checks it against the
                // sentence as it stands when the text is submitted. The empty string that means
                // accepted becomes nullopt for the editor.
                const QString refused = editPart(part, typed);
                if (refused.isEmpty()) return std::nullopt;
                return refused;
            },
            QStringLiteral("Change"));
    });
}

void StudioPage::editRoot() {
    guardQmlCall([] { openNodeEditor(appState<TreeProvider>().tree()); });
}

void StudioPage::tidyUp() {
    guardQmlCall([] { tidyStrategy(); });
}

} // namespace kestrow
