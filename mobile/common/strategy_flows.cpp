/*
 * Carries out opening, making and deleting strategies on the app-wide providers. Opening and
 * making first pass through askToDiscardUnsavedChanges, which runs the next step at once or from
 * the dialog's answer. That step may therefore run long after the calling function has returned,
 * so screens are held by QPointer and checked again before use. Opening then clears the results,
 * schedules the load and switches to the Studio tab while the load is still pending.
 */
#include "strategy_flows.h"

#include "navigation/navigation_service.h"
#include "navigation/prompts.h"
#include "platform/scheduler.h"
#include "reports/error_boundary.h"
#include "reports/uncaught_errors.h"
#include "run/counter.h"
#include "state/mobile_nav.h"
#include "state/providers.h"
#include "store/tree_provider.h"
#include "store/undo.h"

namespace kestrow {

namespace {

QString openStrategyName(Providers& providers) {
    const json::Value name = providers.read<TreeProvider>().tree().get("name");
    return name.isNull() ? QString() : QString::fromStdString(json::textOf(name));
}

void openingSteps(NavigationService& navigation, MobileNav& tabs, QPointer<QObject> screen,
                  const QString& path) {
    // This only schedules the load, so the tab change and the pop below happen first. The pop may
    // take the calling screen away; the load holds it by a QPointer and copes with that.
    openInStudio(screen, path);
    tabs.go(MobileTab::studio);
    navigation.popToFirst();
}

} // namespace

QString mayNotBacktestNote(const QStringList& problems) {
    if (problems.isEmpty()) return {};
    return QStringLiteral("This may not backtest: ") + problems.join(QStringLiteral("; ")) +
           QLatin1Char('.');
}

static bool unsavedChangesToLose(Providers& providers) {
    // Both conditions count: edits alone are not enough when the open strategy has been deleted,
    // and then `discarded` runs with the flag still raised.
    return providers.read<Undo>().somethingChanged() && !providers.read<TreeProvider>().openDeleted();
}

void askToDiscardUnsavedChanges(std::function<void()> discarded) {
    Providers& providers = Providers::app();
    if (!unsavedChangesToLose(providers)) {
        discarded();
        return;
    }
    confirmMobile(QStringLiteral("Discard unsaved changes?"),
                  QStringLiteral("\u201C") + openStrategyName(providers) +
                      QStringLiteral("\u201D has changes that are not saved."),
                  [&providers, discarded = std::move(discarded)](bool discard) {
                      // Any answer but Discard ends the flow here, with the edits and their flag
                      // untouched.
                      if (!discard) return;
                      providers.read<Undo>().set_something_changed(false);
                      discarded();
                  },
                  QStringLiteral("Discard"));
}

void newStrategy(QObject* screen) {
    const QPointer<QObject> caller(screen);
    promptMobile(QStringLiteral("New strategy"), QStringLiteral("Name"),
                 [caller](const std::optional<QString>& answer) {
        // A cancelled dialog gives no answer, which becomes an empty name and is dropped together
        // with names of spaces only.
        const QString name = answer.value_or(QString()).trimmed();
        if (!caller || name.isEmpty()) return;
        const auto make = [caller, name] {
            if (!caller) return;
            // This can run from a dialog's answer, outside any guard around the original call, so
            // it brings its own.
            guardQmlCall([&] {
                Providers& providers = Providers::app();
                providers.read<TreeProvider>().new_strat_file(name);
                Undo& undo = providers.read<Undo>();
                // The history belongs to the strategy just replaced; kept, an undo could reach
                // back into it. The flag is lowered after the new file is made, so the new
                // strategy starts without unsaved edits.
                undo.clear_history();
                undo.set_something_changed(false);
                providers.read<Counter>().clear_everything();
                providers.read<MobileNav>().go(MobileTab::studio);
            });
        };
        if (!unsavedChangesToLose(Providers::app())) {
            make();
            return;
        }
        // Making a strategy replaces the open one, so unsaved edits are asked about first, as
        // when another strategy is opened; asked once the name's dialog has gone.
        Scheduler::instance().singleShot(0, caller, [make] { askToDiscardUnsavedChanges(make); });
    });
}

void deleteStrategy(const QString& path) {
    TreeProvider& trees = Providers::app().read<TreeProvider>();
    trees.delete_strat_file_if_exists(path);
    trees.notifyListeners();
}

void mobileOpenStrategy(QObject* screen, const QString& path) {
    // Captured first, so that both stay usable after the dialog.
    NavigationService& navigation = NavigationService::instance();
    MobileNav& tabs = appState<MobileNav>();
    const QPointer<QObject> caller(screen);
    askToDiscardUnsavedChanges(
        [&navigation, &tabs, caller, path] { openingSteps(navigation, tabs, caller, path); });
}

void openInStudio(QObject* screen, const QString& path) {
    Providers& providers = Providers::app();
    TreeProvider& trees = providers.read<TreeProvider>();
    // Cleared now rather than after the load, so the old strategy's results are not left standing
    // during the delay.
    providers.read<Counter>().clear_everything();
    const QPointer<QObject> caller(screen);
    Scheduler::instance().singleShot(kOpenDelayMs, &trees, [&providers, &trees, caller, path] {
        try {
            trees.load_strat_file(path);
        } catch (...) {
            // The error alert is up already; the report is what remains to be made.
            if (!reportUncaughtError(std::current_exception()))
                CrashReports::record(CrashReports::kUncaughtKind,
                                     errorText(std::current_exception()));
            // After a failed load the unsaved flag stays as it was and no back-test is requested.
            return;
        }
        if (caller) providers.read<Undo>().set_something_changed(false);
        trees.set_needs_backtest(true, true);
    });
}

void openMobileSettings() {
    NavigationService::instance().push(QStringLiteral("settings/MobileSettingsPage.qml"));
}

void PageRoutes::openStrategy(QObject* screen, const QString& path) {
    // The guard covers the question and the scheduling only. The load runs later from the timer
    // and has its own catch.
    guardQmlCall([&] { mobileOpenStrategy(screen, path); });
}

void PageRoutes::openSettings() {
    guardQmlCall([] { openMobileSettings(); });
}

} // namespace kestrow
