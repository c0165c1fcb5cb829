/*
 * Builds both Material set-ups from one base map, so the shell's differs from the application's
 * only in the two entries it overrides.
 */
#include "theme/app_theme.h"

namespace kestrow {

namespace {

QVariantMap baseTheme() {
    const QColor seed = QColor::fromRgba(kSeedColor);
    return {
        {QStringLiteral("seed"), seed},
        {QStringLiteral("primary"), seed},
        {QStringLiteral("accent"), seed},
        {QStringLiteral("dark"), false},
        {QStringLiteral("floatingSnackBars"), true},
        {QStringLiteral("sheetDragHandle"), false},
        {QStringLiteral("navigationLabelsAlwaysShown"), false},
    };
}

} // namespace

QVariantMap buildAppTheme() {
    return baseTheme();
}

QVariantMap buildMobileTheme() {
    QVariantMap theme = baseTheme();
    // insert replaces the base's false; a key spelled differently would add an entry and leave
    // that false in place.
    theme.insert(QStringLiteral("sheetDragHandle"), true);
    theme.insert(QStringLiteral("navigationLabelsAlwaysShown"), true);
    return theme;
}

} // namespace kestrow
