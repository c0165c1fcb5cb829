#include "strategy_opening.h"

#include "navigation/navigation_service.h"
#include "platform/scheduler.h"
#include "reports/error_boundary.h"
#include "reports/uncaught_errors.h"
#include "run/counter.h"
#include "state/mobile_nav.h"
#include "store/tree_provider.h"
#include "store/undo.h"

namespace kestrow {

namespace {

void openingSteps(NavigationService& navigation, QPointer<QObject> screen, const QString& path) {
    openInStudio(screen, path);
    navigation.providers().read<MobileNav>().go(MobileTab::studio);
    navigation.popToFirst();
}

} // namespace

void mobileOpenStrategy(QObject* screen, const QString& path) {
    // Captured first, so that both stay usable after the dialog.
    NavigationService& navigation = NavigationService::instance();
    const QPointer<QObject> caller(screen);
    Undo& undo = navigation.providers().read<Undo>();
    if (!undo.somethingChanged()) {
        openingSteps(navigation, caller, path);
        return;
    }
    const TreeProvider& trees = navigation.providers().read<TreeProvider>();
    const json::Value name = trees.tree().get("name");
    const QString title = name.isNull() ? QString() : QString::fromStdString(json::textOf(name));
    navigation.showDialog(
        {QStringLiteral("Discard unsaved changes?"),
         QStringLiteral("\u201C") + title + QStringLiteral("\u201D has changes that are not saved."),
         {QStringLiteral("Cancel"), QStringLiteral("Discard")},
         std::nullopt},
        [&navigation, caller, path](const DialogAnswer& answer) {
            if (answer.button != QStringLiteral("Discard")) return;
            navigation.providers().read<Undo>().set_something_changed(false);
            openingSteps(navigation, caller, path);
        });
}

void openInStudio(QObject* screen, const QString& path) {
    Providers& providers = NavigationService::instance().providers();
    TreeProvider& trees = providers.read<TreeProvider>();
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
    guardQmlCall([&] { mobileOpenStrategy(screen, path); });
}

void PageRoutes::openSettings() {
    guardQmlCall([] { openMobileSettings(); });
}

} // namespace kestrow
