#pragma once

// The cached sample results: for every built-in sample, and a few other strategy files, the
// statistics of one finished back-test and its portfolio-value curve, so that the screens that
// list strategies show figures without running a back-test.
//
// Document format (resources/mini_chart.json, compiled in, and the export written after each
// added row): one JSON object in the table's own shape, rows in table order,
//
//     {
//         "<file name>": {
//             "strat_file": "<file name>",
//             "other_data": {"initial_value": 10000.0, "final_value": ..., ...},
//             "total_value_plot": [10000.0, ...]
//         },
//         ...
//     }
//
// written with a four-space indent; integers and reals keep their own form (10000 and 10000.0
// differ). The export of a table can replace resources/mini_chart.json as it is.

#include "json.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// One row, as found by a lookup: the row object itself and its two members of the right shape.
// The handles share the table's containers; readers never change them.
struct MiniChartEntry {
    json::Object row;
    json::Object otherData;
    json::Array totalValuePlot;
};

class MiniChart {
public:
    // The rows are taken as they are, in their order; their shapes are checked at lookup.
    explicit MiniChart(json::Object rows = {});

    // The row under the path's file name (folders of either kind dropped), when it is an object
    // whose "other_data" is an object and whose "total_value_plot" is a list.
    std::optional<MiniChartEntry> lookup(std::string_view path) const;
    // Whether a row (anything but null) stands under the path's file name.
    bool contains(std::string_view path) const;
    // Appends the row of a finished back-test under the path's file name, holding its own
    // copies of the statistics and the curve. A file name that already has a row changes
    // nothing; gives whether the row was added, which is when the table is exported.
    bool add(std::string_view path, const json::Object& otherData,
             const json::Array& totalValuePlot);

    // Every key with its row, in insertion order.
    const json::Object& rows() const { return rows_; }
    std::size_t size() const { return rows_.size(); }

private:
    json::Object rows_;
};

// Reads a table document; FormatError when it is not JSON or not an object.
MiniChart loadMiniChart(std::string_view document);
// The table as a document (four-space indent, final line end).
std::string encodeMiniChart(const MiniChart& table);
// Writes the document to `file` (a path under lib/ of the support folder, chosen by the caller),
// replacing it. Fails with an Error naming the file when it cannot be written, and with
// UnsupportedError for a value JSON cannot hold (NaN, infinities); the table is never changed.
void writeMiniChartExport(const MiniChart& table, const std::filesystem::path& file);

// The process-wide table, made with the compiled-in rows at the first call. Only the UI event
// loop uses it.
MiniChart& miniChart();

} // namespace kestrow
