#pragma once

// The small line chart of a value series on cards and tiles. It fills the box its parent gives
// it; `progress` (0 to 1) reveals the line from left to right for a draw-in animation.

#include "theme/theme_tokens.h"

#include <QColor>
#include <QList>
#include <QVariantList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class Sparkline : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A list of numbers: a script array, or a list handed on from a model's row as it is (which
    // the engine does not turn into a list of reals by itself).
    Q_PROPERTY(QVariantList values READ valueList WRITE setValueList NOTIFY valuesChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
public:
    explicit Sparkline(QQuickItem* parent = nullptr);

    const QList<double>& values() const { return values_; }
    void setValues(const QList<double>& values);
    QVariantList valueList() const;
    void setValueList(const QVariantList& values);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double width);
    double progress() const { return progress_; }
    void setProgress(double progress);

    void paint(QPainter* painter) override;

signals:
    void valuesChanged();
    void colorChanged();
    void strokeWidthChanged();
    void progressChanged();

private:
    QList<double> values_;
    QColor color_ = QColor::fromRgba(theme::textBody);
    double strokeWidth_ = 2;
    double progress_ = 1;
};

} // namespace kestrow
