// Back-tests every built-in sample on real bars and writes the built-in rows of the cached
// sample results: the samples in category order, then the untraded row.
//
//   make_sample_results [--prices DIR | --cache DIR] [--samples DIR] [--out FILE]
//
// --prices  a folder of <SYMBOL>.csv daily bars, turned into bar cache files first
//           (default: ../shared/data/prices beside the source tree)
// --cache   a folder of bar cache files for 2015-01-02 to 2025-06-27, used as it is
// --samples the sample strategy files (default: resources/strat_files)
// --out     the document to write (default: resources/mini_chart.json)

#include "json.h"
#include "tables/output.h"
#include "sample_results.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace kestrow;

namespace {

struct Options {
    fs::path prices = fs::path(KESTROW_SOURCE_DIR) / ".." / "shared" / "data" / "prices";
    fs::path cache;
    fs::path samples = fs::path(KESTROW_SOURCE_DIR) / "resources" / "strat_files";
    fs::path out = fs::path(KESTROW_SOURCE_DIR) / "resources" / "mini_chart.json";
};

[[noreturn]] void usage() {
    std::cerr << "usage: make_sample_results [--prices DIR | --cache DIR] [--samples DIR] "
                 "[--out FILE]\n";
    std::exit(2);
}

Options parseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) usage();
        const fs::path value = argv[++i];
        if (flag == "--prices")
            options.prices = value;
        else if (flag == "--cache")
            options.cache = value;
        else if (flag == "--samples")
            options.samples = value;
        else if (flag == "--out")
            options.out = value;
        else
            usage();
    }
    return options;
}

json::Object readTree(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return json::parse(text.str()).asObject();
}

// The largest fall of the curve below its own running peak, in percent; a thinned curve can
// only miss falls, never add one.
double curveDrawdown(const json::Array& curve) {
    double peak = curve.at(0).asDouble(), worst = 0;
    for (const json::Value& v : curve) {
        peak = std::max(peak, v.asDouble());
        worst = std::max(worst, (peak - v.asDouble()) / peak * 100);
    }
    return worst;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parseArguments(argc, argv);
    try {
        fs::path cache = options.cache;
        fs::path scratch;
        if (cache.empty()) {
            scratch =
                fs::temp_directory_path() / ("kestrow-sample-bars-" + std::to_string(::getpid()));
            cache = scratch / "alpaca_data";
            const auto symbols = samples::seedBarCache(options.prices, cache);
            std::cout << "bar cache of " << symbols.size() << " symbols from " << options.prices
                      << "\n";
        }

        json::Object rows;
        for (const std::string& file : samples::sampleFilesInOrder()) {
            const json::Object result =
                samples::backtestSample(readTree(options.samples / file), cache);
            const json::Object row = samples::sampleRow(file, result);
            const json::Object stats = row.get("other_data").asObject();
            const double drawdown = stats.get("drawdown").asDouble();
            if (curveDrawdown(row.get("total_value_plot").asArray()) > drawdown + 1e-9)
                throw StateError(file + ": the thinned curve falls further than the run");
            std::printf("%-36s final %14.2f  annualized %8.2f%%  sharpe %6.3f  drawdown %6.2f%%\n",
                        file.c_str(), stats.get("final_value").asDouble(),
                        stats.get("annualizedreturn").asDouble(), stats.get("sharpe").asDouble(),
                        drawdown);
            rows.set(file, row);
        }
        rows.set("My Awesome Strat.json", samples::untradedRow());

        writeMiniChartExport(MiniChart(rows), options.out);
        if (!scratch.empty()) fs::remove_all(scratch);
        std::cout << "wrote " << rows.size() << " rows to " << options.out << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "make_sample_results: " << e.what() << "\n";
        return 1;
    }
}
