/*
 * Changes the studio's shared state and tells its readers. The setters store a value and emit
 * changed(), which refreshes the bound QML properties; the show-all setting also goes to the
 * preferences and to the tree's listeners. A fold takes two steps: armFold notes the node and the
 * time, then takeFoldArmed and flash read them.
 */
#include "studio_state.h"

#include "state/providers.h"

#include "navigation/navigation_service.h"
#include "platform/preferences.h"
#include "platform/scheduler.h"
#include "store/tree_provider.h"

#include <QPointer>

namespace kestrow {

namespace {
const StateObjectRegistration registered = StateObjectRegistration::of<StudioState>();
} // namespace

StudioState* StudioState::create(QQmlEngine*, QJSEngine* js) {
    return static_cast<StudioState*>(stateObjectForQml(
        js, [] { return &Providers::app().read<StudioState>(); }));
}

void StudioState::setShowAllBlocks(bool on) {
    showAllBlocks_ = on;
    Preferences::getInstance([on](Preferences* prefs) {
        if (prefs) prefs->set(kShowAllBlocksKey, on);
    });
    emit changed();
    Providers::app().read<TreeProvider>().notifyListeners();
}

void StudioState::loadShowAllBlocks() {
    // The QPointer turns null if this object is destroyed before the preferences arrive, so a late
    // callback does nothing.
    Preferences::getInstance([self = QPointer<StudioState>(this)](Preferences* prefs) {
        if (!self || !prefs) return;
        const bool stored = prefs->getBool(kShowAllBlocksKey).value_or(false);
        if (stored == self->showAllBlocks_) return;
        self->showAllBlocks_ = stored;
        emit self->changed();
    });
}

void StudioState::setSentenceView(bool on) {
    if (on == sentenceView_) return;
    sentenceView_ = on;
    emit changed();
}

void StudioState::dismissTidy(const QString& path) {
    tidyDismissed_.insert(path);
    emit changed();
}

void StudioState::keepVisible(const json::Object& wrapper) {
    // emplace leaves an existing entry alone, so keeping the same wrapper twice changes nothing.
    keepVisible_.emplace(wrapper.identity(), wrapper);
}

bool StudioState::isKeptVisible(const json::Object& node) const {
    return keepVisible_.contains(node.identity());
}

void StudioState::armFold(const json::Object& node) {
    foldTarget_ = node;
    foldArmed_ = true;
    foldAt_ = Scheduler::instance().now();
}

bool StudioState::takeFoldArmed() {
    return std::exchange(foldArmed_, false);
}

bool StudioState::flash(const json::Object& node) const {
    // After a fold at 1000 ms the node still flashes at 1649 and no longer at 1650. Before the
    // first fold the target is empty and nothing flashes.
    return foldTarget_ && foldTarget_->same(node) &&
           foldAt_.msecsTo(Scheduler::instance().now()) < kFlashMs;
}

} // namespace kestrow
