#pragma once

// The portfolio value chart: the strategy's value against SPY, both thinned to at most 301
// points when the card is made. The lines are laid out once per size; the trackball is drawn by
// the QML over this item, so moving it repaints nothing here.

#include "theme/theme_tokens.h"

#include <QColor>
#include <QDateTime>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kestrow {

struct ChartData;

class ValueChartItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The draw-in, 0 to 1 over 800 ms; SPY is drawn in over the first 600 ms of it.
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QColor lineColour READ lineColour WRITE setLineColour NOTIFY lineColourChanged)
    Q_PROPERTY(int pointCount READ pointCount CONSTANT)
public:
    static constexpr double kLeft = 52;
    static constexpr double kRight = 8;
    static constexpr double kTop = 8;
    static constexpr double kBottom = 22;

    explicit ValueChartItem(QQuickItem* parent = nullptr);

    // Replaces the lines with thinned copies of these series (the Counter's, at construction).
    void setSeries(const QList<ChartData>& spy, const QList<ChartData>& strategy);

    double progress() const { return progress_; }
    void setProgress(double progress);
    QColor lineColour() const { return lineColour_; }
    void setLineColour(const QColor& colour);
    int pointCount() const { return static_cast<int>(strategy_.size()); }

    // The trackball under a pointer at x: the point's position on both lines, the tooltip's
    // header and values; the day cursor moves to its day. Empty when there is no point there.
    Q_INVOKABLE QVariantMap track(double x);

    void paint(QPainter* painter) override;

signals:
    void progressChanged();
    void lineColourChanged();

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    struct Point {
        int day;
        double value;
        double time; // days since the first day
        QDateTime date;
    };
    void layOut();
    double xOf(double time) const;
    double yOf(double value) const;

    std::vector<Point> spy_;
    std::vector<Point> strategy_;
    std::vector<double> xs_; // the strategy points' positions, for the trackball
    double lo_ = 0, hi_ = 1, span_ = 1;
    QPainterPath spyPath_;
    QPainterPath strategyPath_;
    double progress_ = 1;
    QColor lineColour_ = QColor::fromRgba(theme::primary);
};

} // namespace kestrow
