#pragma once

// The holdings-over-time chart: one stacked column per 2 pixels, each as tall as the average
// value of its days and split by the largest share each holding had in them. The model and the
// columns are made once per result and per width; the scrub line and dot are drawn by the QML
// over this item, so scrubbing repaints nothing here.

#include "results_maths.h"

#include "theme/theme_tokens.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kestrow {

class Counter;

class AllocationChartItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int dayCount READ dayCount CONSTANT)
    Q_PROPERTY(QVariantList legend READ legend NOTIFY coloursChanged)
    Q_PROPERTY(QString timesHeld READ timesHeld CONSTANT)
    Q_PROPERTY(int scrubbedDay READ scrubbedDay NOTIFY scrubbed)
    Q_PROPERTY(double scrubX READ scrubX NOTIFY scrubbed)
    Q_PROPERTY(double scrubY READ scrubY NOTIFY scrubbed)
    Q_PROPERTY(QString scrubLine READ scrubLine NOTIFY scrubbed)
    Q_PROPERTY(QVariantList breakdown READ breakdown NOTIFY scrubbed)
public:
    static inline const QColor kCashColour = QColor::fromRgba(theme::chartCash);

    explicit AllocationChartItem(QQuickItem* parent = nullptr);

    // Builds the model from the Counter's series, in the result's order.
    void load(const Counter& counter);
    // Takes the holdings' colours again (a colour was picked); true when one changed.
    bool readColours(const Counter& counter);

    int dayCount() const { return static_cast<int>(model_.days()); }
    QVariantList legend() const;
    QString timesHeld() const;
    int scrubbedDay() const { return scrubbed_; }
    double scrubX() const;
    double scrubY() const;
    QString scrubLine() const;
    QVariantList breakdown() const;
    const results::AllocationModel& model() const { return model_; }
    const QList<QColor>& colours() const { return colours_; }

    // A pointer over the chart at x: the scrubbed day moves, and the day cursor with it.
    Q_INVOKABLE void scrubTo(double x);

    void paint(QPainter* painter) override;

signals:
    void scrubbed();
    void coloursChanged();

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    double plotWidth() const { return width() - results::kPlotLeft - results::kPlotRight; }
    double yOf(double value) const;
    QString labelOf(std::size_t key) const;

    results::AllocationModel model_;
    QList<QColor> colours_;
    std::vector<QDateTime> dates_;
    std::vector<int> years_;
    std::vector<results::Column> columns_;
    int scrubbed_ = -1;
};

} // namespace kestrow
