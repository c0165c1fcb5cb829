/*
 * Draws the value of each holding over time as stacked columns and answers for the day under the
 * finger. load turns the run's series into model_, dates_, years_, colours_ and columns_; the
 * legend, the scrub texts and paint read only from these. colours_ runs parallel to the model's
 * keys, so both must be renewed together. scrubbed_ is a day index, or -1 while no day is chosen.
 * A later change of the run settings renews the colours alone.
 */
#include "allocation_chart_item.h"

#include "navigation/navigation_service.h"
#include "reports/error_boundary.h"
#include "results_text.h"
#include "run/counter.h"
#include "run/offset_providor.h"
#include "state/providers.h"

#include <QPainter>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace kestrow {

namespace {
const QColor kGrid = QColor::fromRgba(theme::chartGrid);
const QColor kLabel = QColor::fromRgba(theme::chartLabel);
} // namespace

AllocationChartItem::AllocationChartItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    guardQmlCall([this] {
        const Counter& counter = Providers::app().read<Counter>();
        load(counter);
        // A colour picked for a holding shows at once in the columns, the legend and the
        // scrubbed day's breakdown; the series stay as they were loaded.
        connect(&counter, &Counter::changed, this, [this, &counter] {
            // The run settings report many kinds of change; when no colour differs, nothing is
            // emitted or repainted.
            if (!readColours(counter)) return;
            emit coloursChanged();
            emit scrubbed();
            update();
        });
    });
}

// Fills colours_ in the order of the model's keys and returns whether anything changed. Cash has a
// fixed colour until the user chooses one for it; the other keys ask the run settings under their
// lower-case name.
bool AllocationChartItem::readColours(const Counter& counter) {
    QList<QColor> colours;
    const bool cashChosen = counter.colourOverrides().contains(QStringLiteral("cash"));
    for (const std::string& key : model_.keys()) {
        const QString k = QString::fromStdString(key);
        colours << (k == QLatin1String("cash") && !cashChosen ? kCashColour
                                                              : counter.color_for_symbol(k.toLower()));
    }
    if (colours == colours_) return false;
    colours_ = colours;
    return true;
}

void AllocationChartItem::load(const Counter& counter) {
    // The result's order, which the series map (sorted by key) has lost, decides ties.
    QStringList keys = counter.tickerSeries().keys();
    const QStringList& order = counter.symbolOrder();
    std::stable_sort(keys.begin(), keys.end(), [&order](const QString& a, const QString& b) {
        const auto at = [&order](const QString& key) {
            // A key the order does not know ranks behind all known ones, and the stable sort keeps
            // such keys in their map order. With the order qqq, spy the keys BIL, QQQ, SPY become
            // QQQ, SPY, BIL.
            const qsizetype i = order.indexOf(key.toLower());
            return i < 0 ? order.size() : i;
        };
        return at(a) < at(b);
    });
    std::vector<results::HoldingSeries> series;
    for (const QString& key : keys) {
        results::HoldingSeries s{key.toStdString(), {}};
        for (const ChartData& point : counter.tickerSeries()[key])
            s.values.push_back(point.value);
        series.push_back(std::move(s));
    }
    // The model has its own key order; sourceIndex leads from a model key back to its place in
    // keys.
    model_ = results::AllocationModel::from(series);

    readColours(counter);
    dates_.clear();
    years_.clear();
    if (!model_.keys().empty()) {
        // The dates come from the series behind the model's first key, and the loop below reads
        // one point of it for each day of the model, so that series must be at least that long.
        const QList<ChartData>& first =
            counter.tickerSeries()[keys[static_cast<qsizetype>(model_.sourceIndex().front())]];
        for (std::size_t j = 0; j < model_.days(); ++j) {
            dates_.push_back(first[static_cast<qsizetype>(j)].date);
            years_.push_back(first[static_cast<qsizetype>(j)].date.date().year());
        }
    }
    // A day index from the earlier series could lie outside the new one, so the scrub starts over.
    scrubbed_ = -1;
    columns_ = results::allocationColumns(model_, plotWidth());
    emit scrubbed();
    update();
}

void AllocationChartItem::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickPaintedItem::geometryChange(now, before);
    // The columns hold horizontal edges in pixels but vertical bounds as values, so only a new
    // width makes them stale; the height comes in through yOf at paint time.
    if (now.width() != before.width()) columns_ = results::allocationColumns(model_, plotWidth());
    update();
}

QString AllocationChartItem::labelOf(std::size_t key) const {
    const std::string& k = model_.keys()[key];
    return k == "cash" ? QStringLiteral("Cash") : QString::fromStdString(k).toUpper();
}

QVariantList AllocationChartItem::legend() const {
    QVariantList items;
    for (std::size_t key = 0; key < model_.keys().size(); ++key)
        items << QVariantMap{{"label", labelOf(key)}, {"colour", colours_[static_cast<qsizetype>(key)]}};
    return items;
}

QString AllocationChartItem::timesHeld() const {
    QStringList parts;
    // Cash is left out here though the legend shows it. The line reads like "Times held: SPY 3 ·
    // QQQ 1", and is empty when cash is the only key.
    for (std::size_t key = 0; key < model_.keys().size(); ++key)
        if (model_.keys()[key] != "cash")
            parts << labelOf(key) + QLatin1Char(' ') + QString::number(model_.timesHeld()[key]);
    return parts.isEmpty() ? QString() : QStringLiteral("Times held: ") + parts.join(QStringLiteral(" \u00b7 "));
}

// Pixels grow downwards, so the value is subtracted from the plot's floor. With a plot 100 high
// and an axis top of 200, the value 50 lies 25 above the floor, which is 75 below kPlotTop.
double AllocationChartItem::yOf(double value) const {
    const double h = height() - results::kPlotTop - results::kPlotBottom;
    return results::kPlotTop + h - value / results::axisTop(model_.maxTotal()) * h;
}

// dayX and pointedDay take the item's full width, snapDay and allocationColumns the plot's width;
// swapping them would move the marker away from the columns.
double AllocationChartItem::scrubX() const {
    return scrubbed_ < 0 ? 0 : results::dayX(static_cast<std::size_t>(scrubbed_), model_.days(), width());
}

double AllocationChartItem::scrubY() const {
    return scrubbed_ < 0 ? 0 : yOf(model_.totals()[static_cast<std::size_t>(scrubbed_)]);
}

QString AllocationChartItem::scrubLine() const {
    if (scrubbed_ < 0) return {};
    const auto day = static_cast<std::size_t>(scrubbed_);
    return dayText(dates_[day], "MMM d, y") + QStringLiteral(" \u00b7 ") +
           simpleCurrency(model_.totals()[day]);
}

QVariantList AllocationChartItem::breakdown() const {
    QVariantList rows;
    if (scrubbed_ < 0) return rows;
    for (const results::BreakdownRow& row : results::breakdown(model_, static_cast<std::size_t>(scrubbed_)))
        rows << QVariantMap{{"label", labelOf(row.key)},
                            {"colour", colours_[static_cast<qsizetype>(row.key)]},
                            {"value", simpleCurrency(row.value)},
                            {"percent", QString::number(row.percent) + QStringLiteral("%")}};
    return rows;
}

void AllocationChartItem::scrubTo(double x) {
    guardQmlCall([&] {
        if (model_.days() < 2) return;
        // The pointed day is first found from the position, then moved by snapDay to the day to
        // show. Moves that end on the same day stop here, so neither the breakdown nor the shared
        // offset is updated again.
        const int pointed = results::pointedDay(x, width(), model_.days());
        const int day = results::snapDay(model_, pointed, plotWidth());
        if (day == scrubbed_) return;
        scrubbed_ = day;
        emit scrubbed();
        Providers::app().read<OffsetProvidor>().setoffset(day);
    });
}

void AllocationChartItem::paint(QPainter* painter) {
    // Fewer than two days draw nothing, which also keeps n1 below from being zero.
    if (model_.days() < 2) return;
    const double top = results::axisTop(model_.maxTotal());
    const double step = results::niceStep(model_.maxTotal() / 3);
    QFont font = painter->font();
    font.setPixelSize(theme::fontMicro);
    painter->setFont(font);

    // The lines start one step above the floor. The half step of slack keeps the top line when
    // repeated adding ends slightly over it: with step 20 and top 60 the limit is 70, so 20, 40
    // and 60 are drawn.
    for (double v = step; v <= top + step / 2; v += step) {
        const double y = yOf(v);
        painter->setPen(QPen(kGrid, 1));
        painter->drawLine(QPointF(results::kPlotLeft, y), QPointF(width() - results::kPlotRight, y));
        painter->setPen(kLabel);
        painter->drawText(QRectF(0, y - 6, 34, 14), Qt::AlignRight | Qt::AlignTop, compactCurrency(v));
    }
    const double n1 = static_cast<double>(model_.days() - 1);
    for (const std::size_t i : results::yearChanges(years_)) {
        const double x = static_cast<double>(i) / n1 * plotWidth() + results::kPlotLeft - 7;
        // Two digits with a leading zero: 2005 gives 5 and is shown as '05. The pen is still the
        // label colour from the loop above.
        painter->drawText(QPointF(x, height() - results::kPlotBottom + 4 + painter->fontMetrics().ascent()),
                          QStringLiteral("'") + QString::number(years_[i] % 100).rightJustified(2, '0'));
    }

    // Hard edges: anti-aliased neighbours would show seams between the columns.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    for (const results::Column& column : columns_)
        for (const results::Block& block : column.blocks) {
            // A block's upper value has the smaller y, so y1 is the top edge of the rectangle and
            // y0 the bottom one.
            const double y0 = yOf(block.from);
            const double y1 = yOf(block.to);
            painter->fillRect(QRectF(QPointF(column.left, y1), QPointF(column.right, y0)),
                              colours_[static_cast<qsizetype>(block.key)]);
        }
}

} // namespace kestrow
