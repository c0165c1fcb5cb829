#pragma once

// The ten fixed categories of the built-in sample strategies, and the lookup of a sample's
// category from its path.

#include <array>
#include <span>
#include <string_view>

namespace kestrow {

enum class IconStyle { Outlined, Filled };

// An icon of the material icon set, by its published name ("account_balance"); the icon fonts
// take the name itself as a ligature.
struct MaterialIcon {
    std::string_view name;
    IconStyle style;
};

struct SampleCategory {
    std::string_view title;
    std::string_view description;
    MaterialIcon icon;
    // Sample file names in display order, compared exactly, letter case included.
    std::span<const std::string_view> files;
};

// The ten categories in display order; a category's position is also its shelf colour.
const std::array<SampleCategory, 10>& sampleCategories();

// A path reduced to its file name: the text after the last "\", then after the last "/".
// Empty when the path ends in a separator; the whole text when it holds none.
std::string_view sampleFileName(std::string_view path);

// The category whose files hold the path's file name, or nullptr; the folder is not looked at.
const SampleCategory* sampleCategoryFor(std::string_view path);

} // namespace kestrow
