// A move of the chart's day cursor with the studio open on a 220-row strategy of 20 If blocks,
// flow inspection on and 2,600 result days: what the studio does per move (the fading of the
// branches not taken, the "active" chips), against what a change of the tree costs the same
// screens (every row flattened and looked up again), which each move used to cause.

#include "common/flow_inspection.h"
#include "run/counter.h"
#include "run/offset_providor.h"
#include "state/providers.h"
#include "store/tree_provider.h"
#include "studio/block_list_model.h"
#include "studio/studio_page.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>

using namespace kestrow;

namespace {

// Each If block makes 11 rows: the If itself, its two branches and four assets in each. Twenty
// blocks give the 220 rows.
constexpr int kIfs = 20;
constexpr int kDays = 2600;
const char* const kTickers[] = {"SPY", "QQQ", "TLT", "GLD", "IEF", "XLK", "XLE", "XLV"};

std::string asset(int i) {
    return std::string(R"({"step":"asset","ticker":")") + kTickers[i % 8] + "\"}";
}

// The window is 10 + i, so it runs from 10 to 29 over the blocks. No two conditions are alike, and
// each can have an entry of its own in the result's map.
std::string condition(int i) {
    return std::string(R"({"step":"if-child","is-else-condition?":false,"rhs-fixed-value?":true,)") +
           R"("lhs-fn":"cumulative-return","lhs-window-days":")" + std::to_string(10 + i) +
           R"(","lhs-val":"SPY","comparator":"gt","rhs-val":"0","children":[)" + asset(i) + "," +
           asset(i + 1) + "," + asset(i + 2) + "," + asset(i + 3) + "]}";
}

json::Object strategy() {
    std::string children;
    for (int i = 0; i < kIfs; ++i) {
        if (i > 0) children += ",";
        // The condition holds assets i to i + 3 and the else branch i + 4 to i + 7, so with the
        // index taken modulo 8 a block shows each of the eight tickers once.
        children += R"({"step":"if","children":[)" + condition(i) +
                    R"(,{"step":"if-child","is-else-condition?":true,"children":[)" + asset(i + 4) +
                    "," + asset(i + 5) + "," + asset(i + 6) + "," + asset(i + 7) + "]}]}";
    }
    return json::parse(R"({"step":"root","name":"Cursor bench","children":[)" + children + "]}")
        .asObject();
}

// A result whose days alternate which conditions held, so each move changes some fading.
json::Object result(const json::Object& tree) {
    json::Object map;
    for (const json::Value& ifNode : tree.get("children").asArray()) {
        const json::Value branch = ifNode.asObject().get("children").asArray().at(0);
        json::Array days;
        // The map grows by one entry per block, so the periods run 2, 3, 4, 5, 6 and start again.
        // With period 2 the condition holds on days 0 and 1, fails on days 2 and 3, and so on.
        // Going to day 6 flips the blocks with periods 2, 3 and 6; going to day 7 flips none.
        const std::size_t period = 2 + map.size() % 5;
        for (int d = 0; d < kDays; ++d) days.push_back(json::Value((d / period) % 2 == 0 ? 1 : 0));
        // The key is dereferenced without a test, so the first child of each If must be a
        // condition that has one; the else branch gets no entry.
        map.set(*conditionLookupKey(branch), json::Value(days));
    }
    json::Array dates;
    json::Array values;
    // Dates, values and the condition lists all have kDays entries, because the cursor's day is an
    // index into them. The last value is 12,599, the same as final_value below.
    for (int d = 0; d < kDays; ++d) {
        dates.push_back(json::Value(QDate(2015, 1, 2).addDays(d).toString(Qt::ISODate).toStdString()));
        values.push_back(json::Value(10000.0 + d));
    }
    json::Object series;
    series.set("SPY", json::Value(values));
    series.set("total_value", json::Value(values));
    json::Object other;
    other.set("final_value", json::Value(10000.0 + kDays - 1));
    json::Object out;
    out.set("date_time_y_axis", json::Value(dates));
    out.set("stack_plot_data", json::Value(series));
    out.set("other_data", json::Value(other));
    out.set("show_analysis_map", json::Value(map));
    return out;
}

struct Studio {
    QTemporaryDir folder;
    // Held by pointer so that they can be built at the end of the constructor; as plain members
    // they would be created before the state objects are registered.
    std::unique_ptr<BlockListModel> blocks;
    std::unique_ptr<StudioPage> page;

    Studio() {
        QDir::setCurrent(folder.path());
        registerStateObjects(Providers::app());
        const json::Object tree = strategy();
        // The order matters: the result's keys come from this tree, and the screens are created
        // last, when tree, result and flow inspection are all in place.
        appState<TreeProvider>().setTree(tree);
        appState<Counter>().onDataLoaded(result(tree));
        appState<OffsetProvidor>().set_flow_inspection(true);
        blocks = std::make_unique<BlockListModel>();
        page = std::make_unique<StudioPage>();
    }
};

Studio& studio() {
    // Built on first use, after main has created the application, and shared by both benchmarks so
    // that they measure the same screens.
    static Studio shared;
    return shared;
}

void BM_CursorMove(benchmark::State& state) {
    Studio& s = studio();
    OffsetProvidor& cursor = appState<OffsetProvidor>();
    int day = 0;
    for (auto _ : state) {
        // Moves one day forward and wraps from 2,599 to 0, so two moves in a row don't name the
        // same day.
        day = (day + 1) % kDays;
        cursor.setoffset(day);
    }
    state.counters["rows"] = s.blocks->count();
}
BENCHMARK(BM_CursorMove)->Unit(benchmark::kMicrosecond);

void BM_TreeNotification(benchmark::State& state) {
    // This call comes first because it registers the state objects that the next line looks up.
    Studio& s = studio();
    TreeProvider& tree = appState<TreeProvider>();
    // The tree itself stays the same; only its listeners are called, so the figure is what they do
    // in answer to a change.
    for (auto _ : state) tree.notifyListeners();
    state.counters["rows"] = s.blocks->count();
}
BENCHMARK(BM_TreeNotification)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
