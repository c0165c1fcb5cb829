/*
 * Thins a series to suit the width in pixels, then scales it into the box with y pointing down.
 */
#include "sparkline_points.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kestrow {

std::vector<SparkPoint> sparklinePoints(const std::vector<double>& values, double width,
                                        double height, double stroke) {
    const std::size_t n = values.size();
    if (n < 2) return {};

    const long pixels = std::max(1L, std::lround(width));
    // 1000 values at width 400 give step 2: 500 samples ending at index 998, so the last value is
    // appended below.
    const std::size_t step = std::max<std::size_t>(1, n / static_cast<std::size_t>(pixels));
    std::vector<double> sampled;
    for (std::size_t i = 0; i < n; i += step) sampled.push_back(values[i]);
    // NaN compares unequal to itself, so a last value that is not a number is appended too.
    if (!(sampled.back() == values.back())) sampled.push_back(values.back());
    const std::size_t m = sampled.size();
    // Two equal values at width 1 leave one sample, which would make m - 1 zero.
    if (m < 2) return {};

    const auto [lowest, highest] = std::minmax_element(sampled.begin(), sampled.end());
    const double lo = *lowest;
    // A flat series would divide by zero; with 1 it lies along the bottom.
    const double range = *highest - lo == 0 ? 1 : *highest - lo;

    std::vector<SparkPoint> points;
    points.reserve(m);
    for (std::size_t i = 0; i < m; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(m - 1) * width;
        // At height 40 and stroke 2, the highest value lands at 2 and the lowest at 38.
        const double y = (1 - (sampled[i] - lo) / range) * (height - 2 * stroke) + stroke;
        points.push_back({x, y});
    }
    return points;
}

} // namespace kestrow
