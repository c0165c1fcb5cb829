#pragma once

// The Discover section's shelves of built-in samples: the top picks by Sharpe ratio, one shelf
// per sample category in table order, then the samples no category claims, and the orders of
// the shelf sheet. Every figure comes from the cached sample results; nothing here runs a
// back-test or changes the registry.

#include "json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

struct _Shelf {
    std::string title;
    std::string subtitle;
    std::string icon; // the icon's file name under mobile/create/icons/, without ".svg"
    std::uint32_t background = 0; // ARGB
    std::uint32_t foreground = 0;
    std::vector<std::string> files; // registry paths, in shelf order
};

inline constexpr std::size_t kTopPicks = 8;
inline constexpr std::size_t kTilesPerBand = 10;

// The cached "sharpe" of a path, 0 without a cached entry.
double _sharpe(std::string_view path);

// The shelves to show for the registry (relative path to tree).
std::vector<_Shelf> _shelves(const json::Object& registry);

// The paths of a band's tiles: of the shelf's first ten, those that are strategies in the
// registry and have a cached entry.
std::vector<std::string> bandTiles(const _Shelf& shelf, const json::Object& registry);

enum class _SampleSort { suggested, name, annual, sharpe, drawdown };
// The menu's labels, in menu order.
std::string_view sortLabel(_SampleSort sort);
inline constexpr _SampleSort kSampleSorts[] = {_SampleSort::suggested, _SampleSort::name,
                                               _SampleSort::annual, _SampleSort::sharpe,
                                               _SampleSort::drawdown};

// The shelf sheet's list: the shelf's paths that are strategies in the registry, in the order.
std::vector<std::string> sortedShelf(const _Shelf& shelf, const json::Object& registry,
                                     _SampleSort sort);

} // namespace kestrow
