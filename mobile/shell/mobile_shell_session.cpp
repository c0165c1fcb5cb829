/*
 * Connects the app-wide objects when the QML shell is created and detaches the auto-run when it is
 * destroyed. classBegin runs setUpShell, whose callbacks read the Counter at the moment they are
 * called and so follow its latest state; the destructor runs tearDownShell.
 */
#include "mobile_shell_session.h"

#include "navigation/navigation_service.h"
#include "platform/preferences.h"
#include "run/counter.h"
#include "run/mobile_auto_run.h"
#include "run/offset_providor.h"
#include "settings/settings_page.h"
#include "state/providers.h"
#include "store/tree_provider.h"

#include <QPointer>

namespace kestrow {

void setUpShell(Providers& providers, QObject* shell) {
    MobileAutoRun& autoRun = providers.read<MobileAutoRun>();
    TreeProvider& treeProvider = providers.read<TreeProvider>();
    Counter& counter = providers.read<Counter>();
    autoRun.attach(&treeProvider, &counter);
    // Error reports name the run's period; the day cursor stops at the latest result's last day.
    treeProvider.setRunPeriod([&counter] {
        return std::make_pair(counter.start().date(), counter.end().date());
    });
    // Like the run-period callback, this one holds the Counter by reference, so the Counter has to
    // live as long as either can be called.
    providers.read<OffsetProvidor>().setDayCount(
        [&counter] { return static_cast<int>(counter.dates().size()); });
    Preferences::getInstance([guard = QPointer<QObject>(shell), &providers](Preferences* prefs) {
        if (!guard) return;
        const bool on =
            prefs && prefs->getBool(MobileSettingsModel::kFlowInspectionKey).value_or(false);
        providers.read<OffsetProvidor>().set_flow_inspection(on, false);
    });
}

void tearDownShell(Providers& providers) {
    // Uses existing and not read, since reading could create a MobileAutoRun during tear-down just
    // to detach it.
    if (auto* autoRun = providers.existing<MobileAutoRun>()) autoRun->detach();
}

MobileShellSession::~MobileShellSession() {
    tearDownShell(Providers::app());
}

void MobileShellSession::classBegin() {
    setUpShell(Providers::app(), this);
}

} // namespace kestrow
