#pragma once

// Data files compiled into the tables library (see app/tables.cmake). Each function returns the
// file's bytes, which live for the whole process.

#include <string_view>

namespace kestrow::embedded {

// resources/all_symbols.json: the ticker directory's rows.
std::string_view allSymbolsDocument();
// resources/mini_chart.json: the built-in rows of the cached sample results.
std::string_view miniChartDocument();

} // namespace kestrow::embedded
