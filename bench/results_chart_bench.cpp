// The results charts at 2,600 days (ten years and more of trading days): what one frame of the
// trackball or the scrub costs, what a repaint of each chart costs, and what the card pays once
// per result. A frame at 60 Hz has 16.7 ms.

#include "results/allocation_chart_item.h"
#include "results/results_maths.h"
#include "results/value_chart_item.h"
#include "navigation/navigation_service.h"
#include "run/counter.h"
#include "state/providers.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace kestrow;

constexpr int kDays = 2600;

// Each point compounds the one before by the drift plus a sine swing of at most 1 %, so the curve
// wanders yet comes out the same in each run. Day 0 is already moved: a start of 10,000 with a
// drift of 0.0003 gives 10,003.
QList<ChartData> walk(double start, double drift) {
    QList<ChartData> series;
    double value = start;
    const QDateTime first(QDate(2015, 1, 2), QTime(0, 0));
    for (int i = 0; i < kDays; ++i) {
        value *= 1 + drift + 0.01 * std::sin(i * 0.37);
        // Integer division spreads five points over seven calendar days: i = 0 to 5 falls on days
        // 0, 1, 2, 4, 5 and 7, so the dates keep rising and 2,600 points cover about ten years.
        series.append({i, value, first.addDays(i * 7 / 5)});
    }
    return series;
}

// Seven holdings taking turns, and cash.
std::vector<results::HoldingSeries> holdings() {
    std::vector<results::HoldingSeries> series;
    for (int k = 0; k < 7; ++k) {
        results::HoldingSeries s{"T" + std::to_string(k), std::vector<double>(kDays)};
        // Holdings change in blocks of 40 days: k = 0, 3 and 6 are held on days 0 to 39, k = 2 and
        // 5 on days 40 to 79, k = 1 and 4 on days 80 to 119, and then the cycle repeats.
        for (int d = 0; d < kDays; ++d)
            s.values[d] = ((d / 40 + k) % 3 == 0) ? 1000.0 + d : 0.0;
        series.push_back(std::move(s));
    }
    series.push_back({"cash", std::vector<double>(kDays, 500.0)});
    return series;
}

void BM_ValueChartTakeResult(benchmark::State& state) {
    const QList<ChartData> spy = walk(10000, 0.0003), strategy = walk(10000, 0.0005);
    ValueChartItem chart;
    chart.setSize(QSizeF(400, 220));
    for (auto _ : state)
        chart.setSeries(spy, strategy);
}

void BM_ValueChartPaint(benchmark::State& state) {
    ValueChartItem chart;
    chart.setSize(QSizeF(400, 220));
    chart.setSeries(walk(10000, 0.0003), walk(10000, 0.0005));
    QImage image(400, 220, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clearing the image and opening the painter are part of the timed figure. The painter
        // closes at the end of the pass, so the next fill doesn't touch an image that is still
        // being painted on.
        image.fill(Qt::white);
        QPainter painter(&image);
        chart.paint(&painter);
    }
}

void BM_ValueChartTrackballStep(benchmark::State& state) {
    ValueChartItem chart;
    chart.setSize(QSizeF(400, 220));
    chart.setSeries(walk(10000, 0.0003), walk(10000, 0.0005));
    double x = 52;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chart.track(x));
        // The pointer sweeps from 52 to 391 in steps of 3 and starts again, which keeps it inside
        // the 400-wide chart and on a new position at each step.
        x = x > 390 ? 52 : x + 3;
    }
}

void BM_AllocationModelAndColumns(benchmark::State& state) {
    const std::vector<results::HoldingSeries> series = holdings();
    for (auto _ : state) {
        const results::AllocationModel model = results::AllocationModel::from(series);
        benchmark::DoNotOptimize(results::allocationColumns(model, 356));
    }
}

void BM_AllocationScrubStep(benchmark::State& state) {
    const results::AllocationModel model = results::AllocationModel::from(holdings());
    double x = 40;
    for (auto _ : state) {
        const int day = results::pointedDay(x, 400, model.days());
        benchmark::DoNotOptimize(results::snapDay(model, day, 356));
        benchmark::DoNotOptimize(results::breakdown(model, static_cast<std::size_t>(day)));
        x = x > 396 ? 40 : x + 3;
    }
}

} // namespace

BENCHMARK(BM_ValueChartTakeResult)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValueChartPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValueChartTrackballStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllocationModelAndColumns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllocationScrubStep)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // The platform is picked while QGuiApplication is constructed, so this has to come first; set
    // later, it would have no effect and a machine without a display could not start the program.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The charts read the run's state objects and move the day cursor, as in the application.
    kestrow::registerStateObjects(kestrow::Providers::app());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
