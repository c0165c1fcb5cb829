/*
 * Keeps back-test results in a JSON object keyed by file name, and converts that object from and
 * to text. Paths are cut down by sampleFileName first, so equal file names in two folders share
 * one row. Adding a row changes memory only; writing the table out is a separate step.
 */
#include "tables/output.h"

#include "tables/embedded_resources.h"
#include "errors.h"
#include "tables/sample_categories.h"

#include <fstream>

namespace kestrow {

MiniChart::MiniChart(json::Object rows) : rows_(std::move(rows)) {}

std::optional<MiniChartEntry> MiniChart::lookup(std::string_view path) const {
    const json::Value* row = rows_.find(sampleFileName(path));
    if (row == nullptr || !row->isObject()) return std::nullopt;
    const json::Object object = row->asObject();
    const json::Value* otherData = object.find("other_data");
    const json::Value* plot = object.find("total_value_plot");
    // A misshapen row that is not null counts as absent here, yet contains still finds it, so add
    // does not replace it.
    if (otherData == nullptr || !otherData->isObject() || plot == nullptr || !plot->isArray())
        return std::nullopt;
    return MiniChartEntry{object, otherData->asObject(), plot->asArray()};
}

bool MiniChart::contains(std::string_view path) const {
    const json::Value* row = rows_.find(sampleFileName(path));
    return row != nullptr && !row->isNull();
}

bool MiniChart::add(std::string_view path, const json::Object& otherData,
                    const json::Array& totalValuePlot) {
    const std::string_view key = sampleFileName(path);
    if (contains(key)) return false;
    // Copies, so that later runs and clearing the latest results leave the row as it was.
    json::Object row;
    row.set("strat_file", key);
    row.set("other_data", json::deep_copy(otherData));
    row.set("total_value_plot", json::deep_copy(totalValuePlot));
    rows_.set(key, row);
    return true;
}

MiniChart loadMiniChart(std::string_view document) {
    const json::Value parsed = json::parse(document);
    if (!parsed.isObject()) throw FormatError("The cached sample results are not a JSON object");
    return MiniChart(parsed.asObject());
}

std::string encodeMiniChart(const MiniChart& table) {
    return json::encodeIndented(table.rows(), 4) + "\n";
}

void writeMiniChartExport(const MiniChart& table, const std::filesystem::path& file) {
    // Encode first: a value JSON cannot hold fails before the old file is touched.
    const std::string text = encodeMiniChart(table);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed before the check because buffered bytes may reach the file only now. A failed open
    // ends in the same error, since the stream stays in its failed state.
    out.close();
    if (!out) throw Error("Could not write the cached sample results to " + file.string());
}

MiniChart& miniChart() {
    // The table can be changed through this reference, so added rows show up for later callers in
    // the same run.
    static MiniChart table = loadMiniChart(embedded::miniChartDocument());
    return table;
}

} // namespace kestrow
