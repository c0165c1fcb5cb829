#pragma once

// The two themes: the application's (everything above the shell: dialogs, sheets, pushed pages)
// and the shell's. Both are light Material from one seed that is also the primary colour.

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

inline constexpr QRgb kSeedColor = 0xFF4F46E5;

// Keys: "seed", "primary", "accent" (colours), "dark", "floatingSnackBars", "sheetDragHandle",
// "navigationLabelsAlwaysShown" (yes/no).
QVariantMap buildAppTheme();
QVariantMap buildMobileTheme();

class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap app READ app CONSTANT)
    Q_PROPERTY(QVariantMap mobile READ mobile CONSTANT)
public:
    using QObject::QObject;
    QVariantMap app() const { return buildAppTheme(); }
    QVariantMap mobile() const { return buildMobileTheme(); }
};

} // namespace kestrow
