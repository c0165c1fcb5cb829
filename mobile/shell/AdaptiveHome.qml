import QtQuick
import QtQuick.Controls.Material
import Kestrow

// The three-tab shell at every window size, under the shell's theme.
MobileShell {
    Material.theme: AppTheme.mobile.dark ? Material.Dark : Material.Light
    Material.primary: AppTheme.mobile.primary
    Material.accent: AppTheme.mobile.accent
}
