/*
 * Draws the strategy's value line and SPY's over a grid with amounts and dates. setSeries turns
 * the series into points and settles the shared time and value bounds, layOut turns these into
 * paths for the current size, and paint strokes the paths, cut off at the draw-in's progress.
 * Whatever alters points, bounds or size must go through layOut, since paint uses the stored paths
 * but works out its grid and labels afresh. track finds the strategy point nearest a pointer and
 * also moves the app's day cursor.
 */
#include "value_chart_item.h"

#include "navigation/navigation_service.h"
#include "reports/error_boundary.h"
#include "results_maths.h"
#include "results_text.h"
#include "run/counter.h"
#include "run/offset_providor.h"
#include "state/providers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrow {

namespace {

const QColor kSpyGrey = QColor::fromRgba(theme::chartBenchmark);
const QColor kGrid = QColor::fromRgba(theme::chartGrid);
const QColor kLabel = QColor::fromRgba(theme::chartLabel);
constexpr double kSpyShare = 600.0 / 800.0; // SPY's draw-in ends at 600 of the 800 ms

// Months between date labels so that they stand at least 64 pixels apart.
int monthStep(double months, double width) {
    // The first step whose labels fit wins, so the steps must stay in rising order: 60 months over
    // 300 pixels need 320 at a step of 12 but 160 at 24, which gives 24.
    for (const int step : {1, 2, 3, 4, 6, 12, 24, 36, 60, 120})
        if (months / step * 64 <= width) return step;
    return 240;
}

} // namespace

ValueChartItem::ValueChartItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    guardQmlCall([this] {
        const Counter& counter = Providers::app().read<Counter>();
        setSeries(counter.spySeries(), counter.totalValueSeries());
    });
}

void ValueChartItem::setSeries(const QList<ChartData>& spy, const QList<ChartData>& strategy) {
    // Day zero for both lines, so that a date falls at the same x on each; SPY supplies it only
    // when the strategy has no data.
    const QDateTime first = !strategy.isEmpty() ? strategy.front().date
                            : !spy.isEmpty()    ? spy.front().date
                                                : QDateTime();
    auto thin = [&first](const QList<ChartData>& series) {
        std::vector<Point> points;
        for (const std::size_t i : results::thinnedIndices(static_cast<std::size_t>(series.size()))) {
            const ChartData& d = series[static_cast<qsizetype>(i)];
            // A value that is not finite cannot be drawn; the line goes on without it.
            if (!std::isfinite(d.value)) continue;
            points.push_back({d.index, d.value, first.isValid() ? first.daysTo(d.date) * 1.0 : 0.0, d.date});
        }
        return points;
    };
    spy_ = thin(spy);
    strategy_ = thin(strategy);
    // Starting the bounds inside out lets the first point set both. If no point is left they stay
    // crossed, which the test after the loop turns into 0 to 1.
    lo_ = std::numeric_limits<double>::max();
    hi_ = std::numeric_limits<double>::lowest();
    // At least one day, so that xOf does not divide by zero for a line of a single day.
    span_ = 1;
    for (const auto* line : {&spy_, &strategy_})
        for (const Point& p : *line) {
            lo_ = std::min(lo_, p.value);
            hi_ = std::max(hi_, p.value);
            span_ = std::max(span_, p.time);
        }
    if (lo_ > hi_) lo_ = 0, hi_ = 1;
    // Some room above and below the lines, the bounds on round values.
    const double step = results::niceStep((hi_ - lo_ > 0 ? hi_ - lo_ : std::max(hi_, 1.0)) / 4);
    lo_ = std::floor(lo_ / step) * step;
    hi_ = std::ceil(hi_ / step) * step;
    // Equal values on a round figure give equal bounds: 10000 throughout with a step of 2500 stays
    // at 10000 both ways, so the top moves to 12500 and yOf has a range to divide by.
    if (hi_ <= lo_) hi_ = lo_ + step;
    layOut();
}

void ValueChartItem::setProgress(double progress) {
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == progress_) return;
    progress_ = progress;
    emit progressChanged();
    update();
}

void ValueChartItem::setLineColour(const QColor& colour) {
    if (colour == lineColour_) return;
    lineColour_ = colour;
    emit lineColourChanged();
    update();
}

void ValueChartItem::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickPaintedItem::geometryChange(now, before);
    if (now.size() != before.size()) layOut();
}

double ValueChartItem::xOf(double time) const {
    return kLeft + time / span_ * std::max(width() - kLeft - kRight, 1.0);
}

// Pixels grow downwards, so the distance is taken from the top bound: at a height of 230 and
// bounds of 0 to 100, 75 lies at 8 + 0.25 * 200 = 58.
double ValueChartItem::yOf(double value) const {
    const double plot = std::max(height() - kTop - kBottom, 1.0);
    return kTop + (hi_ - value) / (hi_ - lo_) * plot;
}

void ValueChartItem::layOut() {
    auto pathOf = [this](const std::vector<Point>& line) {
        QPainterPath path;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const QPointF at(xOf(line[i].time), yOf(line[i].value));
            i == 0 ? path.moveTo(at) : path.lineTo(at);
        }
        return path;
    };
    spyPath_ = pathOf(spy_);
    strategyPath_ = pathOf(strategy_);
    // Kept index for index with strategy_, because track uses an index found here to pick the
    // point there.
    xs_.clear();
    for (const Point& p : strategy_)
        xs_.push_back(xOf(p.time));
    update();
}

void ValueChartItem::paint(QPainter* painter) {
    const double plotRight = width() - kRight;
    const double plotBottom = height() - kBottom;
    QFont font = painter->font();
    font.setPixelSize(theme::fontCaption);
    painter->setFont(font);

    // Horizontal grid with the values at the left; no axis line, no ticks.
    for (const double v : results::valueTicks(lo_, hi_, 4)) {
        const double y = yOf(v);
        painter->setPen(QPen(kGrid, 1));
        painter->drawLine(QPointF(kLeft, y), QPointF(plotRight, y));
        painter->setPen(kLabel);
        painter->drawText(QRectF(0, y - 8, kLeft - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                          compactCurrency(v));
    }

    // Dates along the bottom, on the first of a month.
    if (!strategy_.empty()) {
        const QDate first = strategy_.front().date.date();
        const QDate last = strategy_.back().date.date();
        const double months = (last.year() - first.year()) * 12 + last.month() - first.month();
        const int step = monthStep(months, plotRight - kLeft);
        // Marks sit on calendar multiples of the step, not on multiples counted from the first
        // day: a start in mid-March 2020 gives April, July and October for a step of 3, and
        // January 2021 for a step of 12.
        QDate mark(first.year(), first.month(), 1);
        mark = mark.addMonths(1);
        while ((mark.year() * 12 + mark.month() - 1) % step != 0) mark = mark.addMonths(1);
        painter->setPen(kLabel);
        for (; mark <= last; mark = mark.addMonths(step)) {
            const double x = xOf(strategy_.front().date.daysTo(QDateTime(mark, QTime(0, 0))));
            painter->drawText(QRectF(x - 32, plotBottom + 4, 64, 16), Qt::AlignHCenter | Qt::AlignTop,
                              dayText(QDateTime(mark, QTime(0, 0)), "MMM ''yy"));
        }
    }

    painter->setRenderHint(QPainter::Antialiasing, true);
    auto drawLine = [&](const QPainterPath& path, const QPen& pen, double drawn) {
        if (path.isEmpty() || drawn <= 0) return;
        painter->save();
        // The draw-in is a clip that widens from the left, so the paths need no rebuilding while
        // it runs; the extra pixel leaves room for the stroke's edge.
        painter->setClipRect(QRectF(0, 0, kLeft + drawn * (plotRight - kLeft) + 1, height()));
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    };
    QPen spyPen(kSpyGrey, 1.4);
    spyPen.setDashPattern({4, 3});
    // At a progress of 0.375 SPY is half drawn, and from 0.75 on it is whole. It goes first so
    // that the strategy's line lies on top.
    drawLine(spyPath_, spyPen, std::min(1.0, progress_ / kSpyShare));
    QPen strategyPen(lineColour_, 2.4);
    strategyPen.setJoinStyle(Qt::RoundJoin);
    drawLine(strategyPath_, strategyPen, progress_);
}

QVariantMap ValueChartItem::track(double x) {
    return guardQmlCall([&] {
        const std::optional<std::size_t> i = results::nearestPoint(xs_, x);
        if (!i || *i >= strategy_.size()) return QVariantMap();
        const Point& point = strategy_[*i];
        QVariantMap tracked{{"x", xs_[*i]},
                            {"strategyY", yOf(point.value)},
                            {"strategyValue", simpleCurrency(point.value)},
                            {"header", dayText(point.date, "MMM d, y")},
                            {"day", point.day}};
        // When SPY has no point at this index the map lacks spyY and spyValue, so the caller has
        // to allow for their absence.
        if (*i < spy_.size()) {
            tracked.insert("spyY", yOf(spy_[*i].value));
            tracked.insert("spyValue", simpleCurrency(spy_[*i].value));
        }
        Providers::app().read<OffsetProvidor>().setoffset(point.day);
        return tracked;
    }, QVariantMap());
}

} // namespace kestrow
