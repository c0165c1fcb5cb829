/*
 * Keeps the shell's current tab in one shared object, where QML's select() and C++ callers both
 * end in go(), the one place that changes the tab.
 */
#include "state/mobile_nav.h"

#include "state/providers.h"

#include "navigation/navigation_service.h"
#include "reports/error_boundary.h"

namespace kestrow {

namespace {
const StateObjectRegistration registered = StateObjectRegistration::of<MobileNav>();
} // namespace

MobileNav* MobileNav::create(QQmlEngine*, QJSEngine* js) {
    return static_cast<MobileNav*>(stateObjectForQml(
        js, [] { return &Providers::app().read<MobileNav>(); }));
}

void MobileNav::go(MobileTab tab) {
    if (tab == tab_) return;
    tab_ = tab;
    emit tabChanged();
}

void MobileNav::select(int index) {
    // library is the last tab, so 0 to 2 pass; a tab added after it needs this bound moved.
    if (index < 0 || index > static_cast<int>(MobileTab::library)) return;
    guardQmlCall([&] { go(static_cast<MobileTab>(index)); });
}

} // namespace kestrow
