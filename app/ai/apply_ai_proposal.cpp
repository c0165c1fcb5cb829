#include "ai/apply_ai_proposal.h"

#include "navigation/navigation_service.h"
#include "run/counter.h"
#include "state/providers.h"
#include "store/readable_name.h"
#include "store/strategy_files.h"
#include "store/tree_provider.h"
#include "store/undo.h"

namespace kestrow {

namespace {

// The new file first gets the empty strategy, then the proposal, so the file ends up holding
// the proposal and a taken name is never overwritten.
void createStrategy(TreeProvider& trees, Undo& undo, const json::Object& proposed) {
    const json::Value* stored = proposed.find("name");
    QString name = fileNameFor(stored ? QString::fromStdString(json::textOf(*stored)) : QString())
                       .trimmed();
    if (name.isEmpty()) name = generate_name();
    trees.new_strat_file(name);
    const json::Object tree = deep_copy(proposed);
    trees.setTree(tree);
    trees.all_strats().set(trees.path().toStdString(), tree);
    trees.save_strat_file();
    undo.clear_history();
    undo.set_something_changed(false);
}

// The tree object is replaced, not edited, so undo puts back the very object that was open.
void changeStrategy(TreeProvider& trees, Undo& undo, const json::Object& proposed) {
    const json::Object old = trees.tree();
    const json::Object tree = deep_copy(proposed);
    auto show = [&trees](const json::Object& shown) {
        trees.setTree(shown);
        trees.set_needs_backtest(true, true);
    };
    undo.add_action({[show, tree] { show(tree); }, [show, old] { show(old); }});
}

} // namespace

void applyAiProposal(ai::AiMode mode, const ai::AiProposal& proposal) {
    Providers& providers = Providers::app();
    TreeProvider& trees = providers.read<TreeProvider>();
    Undo& undo = providers.read<Undo>();
    if (mode == ai::AiMode::create)
        createStrategy(trees, undo, proposal.tree);
    else
        changeStrategy(trees, undo, proposal.tree);
    providers.read<Counter>().clear_everything();
    trees.set_needs_backtest(true, true);
    if (mode == ai::AiMode::create) {
        const json::Value* name = proposal.tree.find("name");
        showSnackBar(QStringLiteral("Created “") +
                     QString::fromStdString(name ? json::textOf(*name) : std::string()) +
                     QStringLiteral("”. Running the backtest…"));
    } else {
        showSnackBar(QStringLiteral("Applied. Undo puts the old version back."));
    }
}

} // namespace kestrow
