#pragma once

// Statistics, as computed here (V = the unrounded daily values, M of them; N = every timeline
// day, warm-up included; C = the initial cash):
//   return            V[M-1] / C - 1
//   annualizedreturn  (exp(ln(V[M-1] / C) / N * 252) - 1) * 100
//   sharpe            mean / population deviation of the yearly excess returns
//                     (value at each calendar year's last simulated day over the previous one,
//                     the first year over C, minus 0.01); null when the deviation is below 1e-12
//   drawdown          the largest (peak - v) / peak * 100 with the peak starting at C

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrow {

// x rounded to cents, halves away from zero. Called for every holding of every simulated day, so
// written out here: below 2^52 a double's fractional part is exact, so truncation and a test
// against one half give std::round's result (its sign kept for -0.0) without the library call.
inline double _round2(double x) {
    const double y = x * 100.0;
    if (!(std::fabs(y) < 4503599627370496.0)) return std::round(y) / 100.0;
    const double t = static_cast<double>(static_cast<std::int64_t>(y));
    // No branch: on prices the test goes either way at random.
    const double away = static_cast<double>(std::fabs(y - t) >= 0.5);
    return std::copysign(t + std::copysign(away, y), y) / 100.0;
}
// Yearly Sharpe ratio of the value list (see above); nullopt when it is undefined.
std::optional<double> _sharpe(const std::vector<std::string>& dates,
                              const std::vector<double>& values, double initial);
// Largest fall from a running peak that starts at `initial`, in percent.
double _maxDrawdownPercent(const std::vector<double>& values, double initial);

} // namespace kestrow
