/*
 * Draws a series of numbers as one stroked line in a QML item. Each setter stores its value, emits
 * its signal and asks for a repaint, and returns early when nothing changed. paint() works out the
 * points anew from the stored values, the item's current size and the stroke width.
 */
#include "sparkline.h"

#include "sparkline_points.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace kestrow {

Sparkline::Sparkline(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void Sparkline::setValues(const QList<double>& values) {
    if (values == values_) return;
    values_ = values;
    emit valuesChanged();
    update();
}

QVariantList Sparkline::valueList() const {
    QVariantList list;
    list.reserve(values_.size());
    for (double value : values_) list.append(value);
    return list;
}

void Sparkline::setValueList(const QVariantList& values) {
    QList<double> numbers;
    numbers.reserve(values.size());
    for (const QVariant& value : values) numbers.append(value.toDouble());
    setValues(numbers);
}

void Sparkline::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit colorChanged();
    update();
}

void Sparkline::setStrokeWidth(double width) {
    if (width == strokeWidth_) return;
    strokeWidth_ = width;
    emit strokeWidthChanged();
    update();
}

void Sparkline::setProgress(double progress) {
    // Clamped before the comparison, so 1.2 on an item already at 1 emits nothing and repaints
    // nothing.
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == progress_) return;
    progress_ = progress;
    emit progressChanged();
    update();
}

void Sparkline::paint(QPainter* painter) {
    const std::vector<double> values(values_.begin(), values_.end());
    const std::vector<SparkPoint> points = sparklinePoints(values, width(), height(), strokeWidth_);
    if (points.empty() || progress_ <= 0) return;

    QPainterPath path(QPointF(points.front().x, points.front().y));
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);

    painter->setRenderHint(QPainter::Antialiasing);
    // The points are laid out for the full width and only the clip grows, so the line keeps its
    // shape while it is revealed: at width 200 and progress 0.25 the first 50 units show.
    if (progress_ < 1) painter->setClipRect(QRectF(0, 0, width() * progress_, height()));
    QPen pen(color_, strokeWidth_);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
}

} // namespace kestrow
