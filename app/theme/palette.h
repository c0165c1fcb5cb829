#pragma once

// The 20-colour asset palette (32-bit ARGB), in the order tickers take them.

#include <array>
#include <cstdint>

namespace kestrow {

inline constexpr std::array<std::uint32_t, 20> colors = {
    0xFF6366F1, 0xFF10B981, 0xFFF59E0B, 0xFF3B82F6, 0xFFEC4899, 0xFF8B5CF6, 0xFF14B8A6,
    0xFFF97316, 0xFF06B6D4, 0xFF84CC16, 0xFFEF4444, 0xFF64748B, 0xFFA855F7, 0xFF0EA5E9,
    0xFF22C55E, 0xFFEAB308, 0xFFD946EF, 0xFFF43F5E, 0xFF78716C, 0xFF0D9488};

// The ticker colour picker's further choices after the palette: shade 700 of red, pink, purple,
// deep purple, indigo, blue, light blue, cyan, teal, green, light green, lime, yellow, amber,
// orange, deep orange, brown and blue grey.
inline constexpr std::array<std::uint32_t, 18> pickerExtraColours = {
    0xFFD32F2F, 0xFFC2185B, 0xFF7B1FA2, 0xFF512DA8, 0xFF303F9F, 0xFF1976D2,
    0xFF0288D1, 0xFF0097A7, 0xFF00796B, 0xFF388E3C, 0xFF689F38, 0xFFAFB42B,
    0xFFFBC02D, 0xFFFFA000, 0xFFF57C00, 0xFFE64A19, 0xFF5D4037, 0xFF455A64};

} // namespace kestrow
