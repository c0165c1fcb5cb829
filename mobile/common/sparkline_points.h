#pragma once

// Where the sparkline's line runs: the series thinned to about one value per pixel of width,
// always ending on the last value, and scaled so that the stroke stays inside the box. Qt-free,
// so the painter and its tests share one copy of the rule.

#include <vector>

namespace kestrow {

struct SparkPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const SparkPoint&, const SparkPoint&) = default;
};

// The points of the line for a box of `width` × `height` and a stroke of `stroke`; empty when
// there is nothing to draw (fewer than two values, or only one sampled).
std::vector<SparkPoint> sparklinePoints(const std::vector<double>& values, double width,
                                        double height, double stroke);

} // namespace kestrow
