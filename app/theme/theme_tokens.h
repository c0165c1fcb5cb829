#pragma once

// Every colour, type size, spacing, radius and elevation the screens use, each under the name of
// its role. QML reads them through the AppTheme singleton (app_theme.h); C++ that draws reads
// them here. Colours are 32-bit ARGB; translucent ones are meant to lie over a light surface.

#include <cstdint>

namespace kestrow::theme {

// ---- brand ----
inline constexpr std::uint32_t primary = 0xFF4F46E5;
inline constexpr std::uint32_t primaryWash = 0x0F4F46E5;     // a faint tint: the navigation rail
inline constexpr std::uint32_t primarySelected = 0x244F46E5; // a chosen segment, chip or button
inline constexpr std::uint32_t primaryActive = 0x2E4F46E5;   // the chosen navigation destination
inline constexpr std::uint32_t onPrimary = 0xFFFFFFFF;       // text and icons on a strong colour

// ---- surfaces ----
inline constexpr std::uint32_t surface = 0xFFFFFFFF;
inline constexpr std::uint32_t surfaceDim = 0xFFF8FAFC;        // the studio's page, timelines
inline constexpr std::uint32_t surfaceTranslucent = 0xF7F8FAFC; // bands over a scrolling list
inline constexpr std::uint32_t surfaceContainer = 0xFFF3F1F8;   // boxes of monospace text
inline constexpr std::uint32_t inverseSurface = 0xFF313033;     // snack bars
inline constexpr std::uint32_t inverseOnSurface = 0xFFF4EFF4;
inline constexpr std::uint32_t inversePrimary = 0xFFD0BCFF;
inline constexpr std::uint32_t scrim = 0xFF000000; // shown at a fraction of full opacity

// ---- text levels ----
inline constexpr std::uint32_t textTitle = 0xFF111827;
inline constexpr std::uint32_t textBody = 0xFF1F2937;
inline constexpr std::uint32_t textMuted = 0xFF6B7280;
inline constexpr std::uint32_t onSurface = 0xFF1C1B1F;        // text on a white tile over colour
inline constexpr std::uint32_t onSurfaceVariant = 0xFF49454F;

// ---- outlines and overlays ----
inline constexpr std::uint32_t cardOutline = 0xFFD9D9DE;
inline constexpr std::uint32_t outline = 0xFFC9C5D0;
inline constexpr std::uint32_t outlineVariant = 0xFFE4E1EC;
inline constexpr std::uint32_t border = 0xFFE5E7EB;       // the studio's cards
inline constexpr std::uint32_t borderStrong = 0xFFD1D5DB;
inline constexpr std::uint32_t borderSoft = 0xFFE2E8F0;
inline constexpr std::uint32_t dragHandle = 0xFFC4C4C8;
inline constexpr std::uint32_t divider = 0x1A000000;
inline constexpr std::uint32_t outlineSoft = 0x1F000000;
inline constexpr std::uint32_t outlineFirm = 0x2E000000;
inline constexpr std::uint32_t outlineStrong = 0x4D000000;
inline constexpr std::uint32_t overlayFill = 0x08000000;    // a tile set off from its card
inline constexpr std::uint32_t overlayPressed = 0x0A000000;
inline constexpr std::uint32_t overlayHover = 0x0D000000;
inline constexpr std::uint32_t track = 0x0F000000; // behind a share bar

// ---- meaning ----
// Signed back-test figures: gain (zero included) and loss.
inline constexpr std::uint32_t gain = 0xFF047857;
inline constexpr std::uint32_t gainContainer = 0xFFD1FAE5;
inline constexpr std::uint32_t onGainContainer = 0xFF065F46;
inline constexpr std::uint32_t loss = 0xFFB91C1C;
inline constexpr std::uint32_t error = 0xFFB3261E;
inline constexpr std::uint32_t errorContainer = 0xFFF9DEDC;
inline constexpr std::uint32_t onErrorContainer = 0xFF410E0B;
inline constexpr std::uint32_t errorEmphasis = 0xFF8C1D18;
inline constexpr std::uint32_t errorSurface = 0xFFFCEEEE;
// Notes on an unfinished strategy or a failed run.
inline constexpr std::uint32_t warning = 0xFFB45309;
inline constexpr std::uint32_t warningContainer = 0xFFFFFBEB;
inline constexpr std::uint32_t warningOutline = 0xFFFCD34D;
inline constexpr std::uint32_t onWarningContainer = 0xFF92400E;
inline constexpr std::uint32_t warningTitle = 0xFF78350F;
// Lines a strategy diff adds and removes.
inline constexpr std::uint32_t diffAdded = 0xFFDCFCE7;
inline constexpr std::uint32_t diffRemoved = 0xFFFEE2E2;
inline constexpr std::uint32_t diffRemovedText = 0xFF991B1B;

// ---- blocks: fill, outline and badge colour of each kind ----
struct BlockColours {
    std::uint32_t background;
    std::uint32_t border;
    std::uint32_t accent;
};
inline constexpr BlockColours assetBlock{0xFFFFFFFF, 0xFFE5E7EB, 0xFF9E9E9E}; // accent: the ticker's
inline constexpr BlockColours weightBlock{0xFFECFDF5, 0xFFA7F3D0, 0xFF047857};
inline constexpr BlockColours groupBlock{0xFFF9FAFB, 0xFFD1D5DB, 0xFF4B5563};
inline constexpr BlockColours filterBlock{0xFFF5F3FF, 0xFFDDD6FE, 0xFF6D28D9};
inline constexpr BlockColours conditionBlock{0xFFEFF6FF, 0xFFBFDBFE, 0xFF1D4ED8};
inline constexpr BlockColours otherBlock{0xFFFFFFFF, 0xFFE5E7EB, 0xFF9E9E9E};
inline constexpr std::uint32_t condition = conditionBlock.accent; // branch labels and strips

// ---- charts ----
inline constexpr std::uint32_t chartBenchmark = 0xFF94A3B8;
inline constexpr std::uint32_t chartInk = 0xFF1F2937; // tooltips, the scrub line and its dot
inline constexpr std::uint32_t chartCursor = 0x40000000;
inline constexpr std::uint32_t chartCash = 0xFFCBD5E1;
inline constexpr std::uint32_t chartGrid = 0xFFE2E8F0;
inline constexpr std::uint32_t chartLabel = 0xFF64748B;

// ---- discover shelves: a light band and its text, one pair per shelf in turn ----
struct ShelfColours {
    std::uint32_t background;
    std::uint32_t foreground;
};
inline constexpr ShelfColours shelfColours[] = {
    {0xFFE8EEF9, 0xFF1E3A8A}, // blue
    {0xFFE7F5EE, 0xFF065F46}, // green
    {0xFFEDE9FE, 0xFF5B21B6}, // violet
    {0xFFFFF1E6, 0xFF9A3412}, // orange
    {0xFFE6F6F8, 0xFF155E75}, // teal
    {0xFFFDE8F1, 0xFF9D174D}, // pink
    {0xFFFEF6DC, 0xFF854D0E}, // amber
    {0xFFEAF2E3, 0xFF3F6212}, // olive
    {0xFFE9EEF3, 0xFF334155}, // slate
    {0xFFFDECEC, 0xFF991B1B}, // red
};
inline constexpr ShelfColours neutralShelf{0xFFF1F1F3, 0xFF3F3F46};

// ---- type scale (pixel sizes) ----
inline constexpr int fontMicro = 10;
inline constexpr int fontCaption = 11;
inline constexpr int fontLabel = 12;
inline constexpr int fontBody = 13;
inline constexpr int fontBodyLarge = 14;
inline constexpr int fontSubtitle = 15;
inline constexpr int fontTitleSmall = 16;
inline constexpr int fontTitleMedium = 17;
inline constexpr int fontTitle = 18;
inline constexpr int fontTitleLarge = 20;
inline constexpr int fontHeadlineSmall = 22;
inline constexpr int fontHeadline = 24;
inline constexpr int fontHeadlineLarge = 26;
inline constexpr int fontDisplay = 28;

// ---- spacing ----
// Four steps sit between the sizes: the gap between a legend's swatch and its label or a title
// and its line (tight), between an icon and its text (snug), inside cards and snack bars (card),
// and the side margins of sheets and the library list (wide).
inline constexpr int spacingXxs = 2;
inline constexpr int spacingXs = 4;
inline constexpr int spacingTight = 6;
inline constexpr int spacingS = 8;
inline constexpr int spacingSnug = 10;
inline constexpr int spacingM = 12;
inline constexpr int spacingCard = 14;
inline constexpr int spacingL = 16;
inline constexpr int spacingWide = 20;
inline constexpr int spacingXl = 24;

// ---- corner radii (a round dot or chip takes half its height instead) ----
inline constexpr int radiusSwatch = 2; // colour squares, grips
inline constexpr int radiusXs = 4;
inline constexpr int radiusTag = 6;    // small boxes: tooltips, segments, tags
inline constexpr int radiusS = 8;
inline constexpr int radiusTile = 10;  // notes and figure tiles
inline constexpr int radiusM = 12;     // cards
inline constexpr int radiusL = 16;
inline constexpr int radiusPill = 18;  // the ends of a 36-high control
inline constexpr int radiusSheet = 20;

// ---- elevations (Material levels) ----
inline constexpr int elevationFlat = 0;
inline constexpr int elevationRaised = 1;
inline constexpr int elevationFloating = 2;

} // namespace kestrow::theme
