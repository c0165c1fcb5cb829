/*
 * Carries theme tokens to QML through read-only properties. A binding such as AppTheme.gain names
 * a Q_PROPERTY, whose READ accessor fetches the token and, for a colour, wraps it in a QColor. The
 * class holds no data of its own, so separate instances agree and no order of calls matters. The
 * two Material set-ups take another path: each read calls a builder function, which returns a new
 * map.
 */
#pragma once

// The theme as QML sees it: the singleton AppTheme, read by every screen for its colours, type
// sizes, spacing, radii and elevations (the values live in theme_tokens.h), and the two Material
// set-ups: the application's (everything above the shell: dialogs, sheets, pushed pages) and the
// shell's. Both are light Material from one seed that is also the primary colour.

#include "theme/theme_tokens.h"

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

// Follows theme::primary, so the "primary" entry of either map and AppTheme.primary are the same
// colour. Being constexpr, it needs that token to be a compile-time constant; inline lets every
// source that includes this header share one definition.
inline constexpr QRgb kSeedColor = theme::primary;

// Keys: "seed", "primary", "accent" (colours), "dark", "floatingSnackBars", "sheetDragHandle",
// "navigationLabelsAlwaysShown" (yes/no).
QVariantMap buildAppTheme();
// Starts from the same base as buildAppTheme and turns on two entries that are false there,
// "sheetDragHandle" and "navigationLabelsAlwaysShown". A key added to the base therefore reaches
// both set-ups.
QVariantMap buildMobileTheme();

// With no create function, unlike Undo, the class relies on the QML engine to default-construct
// the singleton, so it must stay default-constructible. A value reaches QML only when it has both
// a Q_PROPERTY line and an accessor with the name given after READ; moc's generated code calls
// that accessor through the object, which C++ also allows for a static function. CONSTANT promises
// that the value stays the same for the life of the object: bindings do not watch it, so a value
// that could change at run time would need a NOTIFY signal instead.
class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap app READ app CONSTANT)
    Q_PROPERTY(QVariantMap mobile READ mobile CONSTANT)

    // colours
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor primaryWash READ primaryWash CONSTANT)
    Q_PROPERTY(QColor primarySelected READ primarySelected CONSTANT)
    Q_PROPERTY(QColor primaryActive READ primaryActive CONSTANT)
    Q_PROPERTY(QColor onPrimary READ onPrimary CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor surfaceDim READ surfaceDim CONSTANT)
    Q_PROPERTY(QColor surfaceTranslucent READ surfaceTranslucent CONSTANT)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer CONSTANT)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface CONSTANT)
    Q_PROPERTY(QColor inverseOnSurface READ inverseOnSurface CONSTANT)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary CONSTANT)
    Q_PROPERTY(QColor scrim READ scrim CONSTANT)
    Q_PROPERTY(QColor textTitle READ textTitle CONSTANT)
    Q_PROPERTY(QColor textBody READ textBody CONSTANT)
    Q_PROPERTY(QColor textMuted READ textMuted CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor cardOutline READ cardOutline CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant CONSTANT)
    Q_PROPERTY(QColor border READ border CONSTANT)
    Q_PROPERTY(QColor borderStrong READ borderStrong CONSTANT)
    Q_PROPERTY(QColor borderSoft READ borderSoft CONSTANT)
    Q_PROPERTY(QColor dragHandle READ dragHandle CONSTANT)
    Q_PROPERTY(QColor divider READ divider CONSTANT)
    Q_PROPERTY(QColor outlineSoft READ outlineSoft CONSTANT)
    Q_PROPERTY(QColor outlineFirm READ outlineFirm CONSTANT)
    Q_PROPERTY(QColor outlineStrong READ outlineStrong CONSTANT)
    Q_PROPERTY(QColor overlayFill READ overlayFill CONSTANT)
    Q_PROPERTY(QColor overlayPressed READ overlayPressed CONSTANT)
    Q_PROPERTY(QColor overlayHover READ overlayHover CONSTANT)
    Q_PROPERTY(QColor track READ track CONSTANT)
    Q_PROPERTY(QColor gain READ gain CONSTANT)
    Q_PROPERTY(QColor gainContainer READ gainContainer CONSTANT)
    Q_PROPERTY(QColor onGainContainer READ onGainContainer CONSTANT)
    Q_PROPERTY(QColor loss READ loss CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor errorContainer READ errorContainer CONSTANT)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer CONSTANT)
    Q_PROPERTY(QColor errorEmphasis READ errorEmphasis CONSTANT)
    Q_PROPERTY(QColor errorSurface READ errorSurface CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor warningContainer READ warningContainer CONSTANT)
    Q_PROPERTY(QColor warningOutline READ warningOutline CONSTANT)
    Q_PROPERTY(QColor onWarningContainer READ onWarningContainer CONSTANT)
    Q_PROPERTY(QColor warningTitle READ warningTitle CONSTANT)
    Q_PROPERTY(QColor diffAdded READ diffAdded CONSTANT)
    Q_PROPERTY(QColor diffRemoved READ diffRemoved CONSTANT)
    Q_PROPERTY(QColor diffRemovedText READ diffRemovedText CONSTANT)
    Q_PROPERTY(QColor condition READ condition CONSTANT)
    Q_PROPERTY(QColor chartBenchmark READ chartBenchmark CONSTANT)
    Q_PROPERTY(QColor chartInk READ chartInk CONSTANT)
    Q_PROPERTY(QColor chartCursor READ chartCursor CONSTANT)
    Q_PROPERTY(QColor chartCash READ chartCash CONSTANT)
    Q_PROPERTY(QColor chartGrid READ chartGrid CONSTANT)
    Q_PROPERTY(QColor chartLabel READ chartLabel CONSTANT)
    Q_PROPERTY(QColor assetBlockBackground READ assetBlockBackground CONSTANT)
    Q_PROPERTY(QColor assetBlockBorder READ assetBlockBorder CONSTANT)
    Q_PROPERTY(QColor assetBlockAccent READ assetBlockAccent CONSTANT)
    Q_PROPERTY(QColor weightBlockBackground READ weightBlockBackground CONSTANT)
    Q_PROPERTY(QColor weightBlockBorder READ weightBlockBorder CONSTANT)
    Q_PROPERTY(QColor weightBlockAccent READ weightBlockAccent CONSTANT)
    Q_PROPERTY(QColor groupBlockBackground READ groupBlockBackground CONSTANT)
    Q_PROPERTY(QColor groupBlockBorder READ groupBlockBorder CONSTANT)
    Q_PROPERTY(QColor groupBlockAccent READ groupBlockAccent CONSTANT)
    Q_PROPERTY(QColor filterBlockBackground READ filterBlockBackground CONSTANT)
    Q_PROPERTY(QColor filterBlockBorder READ filterBlockBorder CONSTANT)
    Q_PROPERTY(QColor filterBlockAccent READ filterBlockAccent CONSTANT)
    Q_PROPERTY(QColor conditionBlockBackground READ conditionBlockBackground CONSTANT)
    Q_PROPERTY(QColor conditionBlockBorder READ conditionBlockBorder CONSTANT)
    Q_PROPERTY(QColor conditionBlockAccent READ conditionBlockAccent CONSTANT)
    Q_PROPERTY(QColor otherBlockBackground READ otherBlockBackground CONSTANT)
    Q_PROPERTY(QColor otherBlockBorder READ otherBlockBorder CONSTANT)
    Q_PROPERTY(QColor otherBlockAccent READ otherBlockAccent CONSTANT)

    // type scale, spacing, radii, elevations
    Q_PROPERTY(int fontMicro READ fontMicro CONSTANT)
    Q_PROPERTY(int fontCaption READ fontCaption CONSTANT)
    Q_PROPERTY(int fontLabel READ fontLabel CONSTANT)
    Q_PROPERTY(int fontBody READ fontBody CONSTANT)
    Q_PROPERTY(int fontBodyLarge READ fontBodyLarge CONSTANT)
    Q_PROPERTY(int fontSubtitle READ fontSubtitle CONSTANT)
    Q_PROPERTY(int fontTitleSmall READ fontTitleSmall CONSTANT)
    Q_PROPERTY(int fontTitleMedium READ fontTitleMedium CONSTANT)
    Q_PROPERTY(int fontTitle READ fontTitle CONSTANT)
    Q_PROPERTY(int fontTitleLarge READ fontTitleLarge CONSTANT)
    Q_PROPERTY(int fontHeadlineSmall READ fontHeadlineSmall CONSTANT)
    Q_PROPERTY(int fontHeadline READ fontHeadline CONSTANT)
    Q_PROPERTY(int fontHeadlineLarge READ fontHeadlineLarge CONSTANT)
    Q_PROPERTY(int fontDisplay READ fontDisplay CONSTANT)
    Q_PROPERTY(int spacingXxs READ spacingXxs CONSTANT)
    Q_PROPERTY(int spacingXs READ spacingXs CONSTANT)
    Q_PROPERTY(int spacingTight READ spacingTight CONSTANT)
    Q_PROPERTY(int spacingS READ spacingS CONSTANT)
    Q_PROPERTY(int spacingSnug READ spacingSnug CONSTANT)
    Q_PROPERTY(int spacingM READ spacingM CONSTANT)
    Q_PROPERTY(int spacingCard READ spacingCard CONSTANT)
    Q_PROPERTY(int spacingL READ spacingL CONSTANT)
    Q_PROPERTY(int spacingWide READ spacingWide CONSTANT)
    Q_PROPERTY(int spacingXl READ spacingXl CONSTANT)
    Q_PROPERTY(int radiusSwatch READ radiusSwatch CONSTANT)
    Q_PROPERTY(int radiusXs READ radiusXs CONSTANT)
    Q_PROPERTY(int radiusTag READ radiusTag CONSTANT)
    Q_PROPERTY(int radiusS READ radiusS CONSTANT)
    Q_PROPERTY(int radiusTile READ radiusTile CONSTANT)
    Q_PROPERTY(int radiusM READ radiusM CONSTANT)
    Q_PROPERTY(int radiusL READ radiusL CONSTANT)
    Q_PROPERTY(int radiusPill READ radiusPill CONSTANT)
    Q_PROPERTY(int radiusSheet READ radiusSheet CONSTANT)
    Q_PROPERTY(int elevationFlat READ elevationFlat CONSTANT)
    Q_PROPERTY(int elevationRaised READ elevationRaised CONSTANT)
    Q_PROPERTY(int elevationFloating READ elevationFloating CONSTANT)

public:
    using QObject::QObject;
    // Builds the whole map again on every read, so reading one key costs seven entries; a screen
    // that needs several keys can read the map once into a property. The result is a value of its
    // own: changing it alters neither the theme nor what the next reader gets.
    QVariantMap app() const { return buildAppTheme(); }
    // Has the same keys as app, so code written for one map can take the other; only the values of
    // the two entries set for the shell differ.
    QVariantMap mobile() const { return buildMobileTheme(); }

    // fromRgba takes the number as 0xAARRGGBB and keeps its alpha byte, whereas the QColor
    // constructor that takes a QRgb ignores alpha and makes the colour opaque. Every colour token
    // must therefore carry its alpha: 0xFF102030 gives red 16, green 32, blue 48, fully opaque,
    // while 0x00102030 gives the same channels but draws nothing. Being static, these accessors
    // also serve C++ code that has no AppTheme object.
    static QColor primary() { return QColor::fromRgba(theme::primary); }
    // The variants are tokens of their own and nothing here computes them from primary. After a
    // change of theme::primary, look at these too; the seed of the Material set-ups follows by
    // itself.
    static QColor primaryWash() { return QColor::fromRgba(theme::primaryWash); }
    static QColor primarySelected() { return QColor::fromRgba(theme::primarySelected); }
    static QColor primaryActive() { return QColor::fromRgba(theme::primaryActive); }
    // The "on" in this and similar names is part of an ordinary property name. QML reads
    // AppTheme.onPrimary as a value; the signal-handler meaning of such names applies only on the
    // left of a binding.
    static QColor onPrimary() { return QColor::fromRgba(theme::onPrimary); }
    static QColor surface() { return QColor::fromRgba(theme::surface); }
    static QColor surfaceDim() { return QColor::fromRgba(theme::surfaceDim); }
    // A colour with partial alpha depends on what lies beneath it. As an example, 0x80000000 has
    // alpha 128, so over white each channel becomes 255 × (1 − 128/255) = 127, a mid grey, and
    // over black it stays 0. Replacing fromRgba with the plain constructor would paint such a
    // token solid.
    static QColor surfaceTranslucent() { return QColor::fromRgba(theme::surfaceTranslucent); }
    static QColor surfaceContainer() { return QColor::fromRgba(theme::surfaceContainer); }
    // Nothing is inverted at run time: the three inverse colours are fixed tokens, so a change to
    // surface, onSurface or primary does not reach them through this class.
    static QColor inverseSurface() { return QColor::fromRgba(theme::inverseSurface); }
    static QColor inverseOnSurface() { return QColor::fromRgba(theme::inverseOnSurface); }
    static QColor inversePrimary() { return QColor::fromRgba(theme::inversePrimary); }
    static QColor scrim() { return QColor::fromRgba(theme::scrim); }
    // The three text colours do not depend on the background they are drawn on; the screen has to
    // pair them with a surface that keeps them readable.
    static QColor textTitle() { return QColor::fromRgba(theme::textTitle); }
    static QColor textBody() { return QColor::fromRgba(theme::textBody); }
    static QColor textMuted() { return QColor::fromRgba(theme::textMuted); }
    static QColor onSurface() { return QColor::fromRgba(theme::onSurface); }
    static QColor onSurfaceVariant() { return QColor::fromRgba(theme::onSurfaceVariant); }
    static QColor cardOutline() { return QColor::fromRgba(theme::cardOutline); }
    static QColor outline() { return QColor::fromRgba(theme::outline); }
    static QColor outlineVariant() { return QColor::fromRgba(theme::outlineVariant); }
    // These line colours are separate properties even where their names are close. Two of them may
    // hold equal values, so choose by name and not by comparing colours, or a later change of one
    // token will reach the wrong lines.
    static QColor border() { return QColor::fromRgba(theme::border); }
    static QColor borderStrong() { return QColor::fromRgba(theme::borderStrong); }
    static QColor borderSoft() { return QColor::fromRgba(theme::borderSoft); }
    static QColor dragHandle() { return QColor::fromRgba(theme::dragHandle); }
    static QColor divider() { return QColor::fromRgba(theme::divider); }
    static QColor outlineSoft() { return QColor::fromRgba(theme::outlineSoft); }
    static QColor outlineFirm() { return QColor::fromRgba(theme::outlineFirm); }
    static QColor outlineStrong() { return QColor::fromRgba(theme::outlineStrong); }
    static QColor overlayFill() { return QColor::fromRgba(theme::overlayFill); }
    static QColor overlayPressed() { return QColor::fromRgba(theme::overlayPressed); }
    static QColor overlayHover() { return QColor::fromRgba(theme::overlayHover); }
    static QColor track() { return QColor::fromRgba(theme::track); }
    // No sign test happens here: the caller decides which figures take gain and which take loss,
    // and also what a change of exactly zero looks like.
    static QColor gain() { return QColor::fromRgba(theme::gain); }
    static QColor gainContainer() { return QColor::fromRgba(theme::gainContainer); }
    static QColor onGainContainer() { return QColor::fromRgba(theme::onGainContainer); }
    static QColor loss() { return QColor::fromRgba(theme::loss); }
    static QColor error() { return QColor::fromRgba(theme::error); }
    static QColor errorContainer() { return QColor::fromRgba(theme::errorContainer); }
    static QColor onErrorContainer() { return QColor::fromRgba(theme::onErrorContainer); }
    static QColor errorEmphasis() { return QColor::fromRgba(theme::errorEmphasis); }
    static QColor errorSurface() { return QColor::fromRgba(theme::errorSurface); }
    static QColor warning() { return QColor::fromRgba(theme::warning); }
    static QColor warningContainer() { return QColor::fromRgba(theme::warningContainer); }
    static QColor warningOutline() { return QColor::fromRgba(theme::warningOutline); }
    static QColor onWarningContainer() { return QColor::fromRgba(theme::onWarningContainer); }
    static QColor warningTitle() { return QColor::fromRgba(theme::warningTitle); }
    static QColor diffAdded() { return QColor::fromRgba(theme::diffAdded); }
    static QColor diffRemoved() { return QColor::fromRgba(theme::diffRemoved); }
    static QColor diffRemovedText() { return QColor::fromRgba(theme::diffRemovedText); }
    // Read from a different token than conditionBlockAccent below, which comes from the accent
    // member of theme::conditionBlock. An edit to one is not passed on to the other by these
    // accessors.
    static QColor condition() { return QColor::fromRgba(theme::condition); }
    static QColor chartBenchmark() { return QColor::fromRgba(theme::chartBenchmark); }
    static QColor chartInk() { return QColor::fromRgba(theme::chartInk); }
    static QColor chartCursor() { return QColor::fromRgba(theme::chartCursor); }
    static QColor chartCash() { return QColor::fromRgba(theme::chartCash); }
    static QColor chartGrid() { return QColor::fromRgba(theme::chartGrid); }
    static QColor chartLabel() { return QColor::fromRgba(theme::chartLabel); }
    // Each block kind is one token with three members, background, border and accent, and the
    // accessors flatten it into three properties because QML sees only what is declared as a
    // property. assetBlock.border, for example, becomes AppTheme.assetBlockBorder. A new kind
    // needs all three accessors and their Q_PROPERTY lines; a name that is not declared reads as
    // undefined in QML.
    static QColor assetBlockBackground() { return QColor::fromRgba(theme::assetBlock.background); }
    static QColor assetBlockBorder() { return QColor::fromRgba(theme::assetBlock.border); }
    static QColor assetBlockAccent() { return QColor::fromRgba(theme::assetBlock.accent); }
    static QColor weightBlockBackground() { return QColor::fromRgba(theme::weightBlock.background); }
    static QColor weightBlockBorder() { return QColor::fromRgba(theme::weightBlock.border); }
    static QColor weightBlockAccent() { return QColor::fromRgba(theme::weightBlock.accent); }
    static QColor groupBlockBackground() { return QColor::fromRgba(theme::groupBlock.background); }
    static QColor groupBlockBorder() { return QColor::fromRgba(theme::groupBlock.border); }
    static QColor groupBlockAccent() { return QColor::fromRgba(theme::groupBlock.accent); }
    static QColor filterBlockBackground() { return QColor::fromRgba(theme::filterBlock.background); }
    static QColor filterBlockBorder() { return QColor::fromRgba(theme::filterBlock.border); }
    static QColor filterBlockAccent() { return QColor::fromRgba(theme::filterBlock.accent); }
    static QColor conditionBlockBackground() { return QColor::fromRgba(theme::conditionBlock.background); }
    static QColor conditionBlockBorder() { return QColor::fromRgba(theme::conditionBlock.border); }
    static QColor conditionBlockAccent() { return QColor::fromRgba(theme::conditionBlock.accent); }
    // These are ordinary properties and no fallback: code that meets a block kind without colours
    // of its own has to pick this group itself.
    static QColor otherBlockBackground() { return QColor::fromRgba(theme::otherBlock.background); }
    static QColor otherBlockBorder() { return QColor::fromRgba(theme::otherBlock.border); }
    static QColor otherBlockAccent() { return QColor::fromRgba(theme::otherBlock.accent); }

    // Sizes are whole numbers, which suits QML's integer font.pixelSize. The accessors add no
    // scaling for screen density or the user's text size, so whatever adjustment a screen wants
    // has to be made where the value is used.
    static int fontMicro() { return theme::fontMicro; }
    static int fontCaption() { return theme::fontCaption; }
    static int fontLabel() { return theme::fontLabel; }
    static int fontBody() { return theme::fontBody; }
    static int fontBodyLarge() { return theme::fontBodyLarge; }
    static int fontSubtitle() { return theme::fontSubtitle; }
    static int fontTitleSmall() { return theme::fontTitleSmall; }
    static int fontTitleMedium() { return theme::fontTitleMedium; }
    static int fontTitle() { return theme::fontTitle; }
    static int fontTitleLarge() { return theme::fontTitleLarge; }
    static int fontHeadlineSmall() { return theme::fontHeadlineSmall; }
    static int fontHeadline() { return theme::fontHeadline; }
    static int fontHeadlineLarge() { return theme::fontHeadlineLarge; }
    static int fontDisplay() { return theme::fontDisplay; }
    // Spacing goes out as int, and QML converts it where a margin or a layout's spacing is a real
    // number. The steps are independent tokens: changing spacingM does not move its neighbours, so
    // the order of the scale has to be kept in theme_tokens.h.
    static int spacingXxs() { return theme::spacingXxs; }
    static int spacingXs() { return theme::spacingXs; }
    static int spacingTight() { return theme::spacingTight; }
    static int spacingS() { return theme::spacingS; }
    static int spacingSnug() { return theme::spacingSnug; }
    static int spacingM() { return theme::spacingM; }
    static int spacingCard() { return theme::spacingCard; }
    static int spacingL() { return theme::spacingL; }
    static int spacingWide() { return theme::spacingWide; }
    static int spacingXl() { return theme::spacingXl; }
    // A Qt Quick Rectangle limits its radius to half its shorter side, so one large radius can
    // round the ends fully at different sizes: at 40 by 20, a radius of 999 is drawn as 10. The
    // number read from here is still the unlimited one, which matters to code that computes with
    // it or draws corners by itself.
    static int radiusSwatch() { return theme::radiusSwatch; }
    static int radiusXs() { return theme::radiusXs; }
    static int radiusTag() { return theme::radiusTag; }
    static int radiusS() { return theme::radiusS; }
    static int radiusTile() { return theme::radiusTile; }
    static int radiusM() { return theme::radiusM; }
    static int radiusL() { return theme::radiusL; }
    static int radiusPill() { return theme::radiusPill; }
    static int radiusSheet() { return theme::radiusSheet; }
    // Only a number is handed over; the shadow or other effect that belongs to it is up to the
    // item that reads it.
    static int elevationFlat() { return theme::elevationFlat; }
    static int elevationRaised() { return theme::elevationRaised; }
    static int elevationFloating() { return theme::elevationFloating; }
};

} // namespace kestrow
