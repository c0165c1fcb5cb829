#pragma once

// Statistics, as computed here (V = the unrounded daily values, M of them; N = every timeline
// day, warm-up included; C = the initial cash):
//   return            V[M-1] / C - 1
//   annualizedreturn  (exp(ln(V[M-1] / C) / N * 252) - 1) * 100
//   sharpe            mean / population deviation of the yearly excess returns
//                     (value at each calendar year's last simulated day over the previous one,
//                     the first year over C, minus 0.01); null when the deviation is below 1e-12
//   drawdown          the largest (peak - v) / peak * 100 with the peak starting at C

#include <optional>
#include <string>
#include <vector>

namespace kestrow {

// x rounded to cents, halves away from zero.
double _round2(double x);
// Yearly Sharpe ratio of the value list (see above); nullopt when it is undefined.
std::optional<double> _sharpe(const std::vector<std::string>& dates,
                              const std::vector<double>& values, double initial);
// Largest fall from a running peak that starts at `initial`, in percent.
double _maxDrawdownPercent(const std::vector<double>& values, double initial);

} // namespace kestrow
