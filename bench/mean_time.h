// The figure a benchmark prints beside its reference: the mean wall time of a few
// calls, measured in the same run as the reference.
#pragma once

#include <chrono>

namespace benchtime {

// Mean time of `n` calls of `f`, in the unit of `Period` (milliseconds unless told).
template <class Period = std::milli, class F>
double MeanTime(int n, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double, Period>(std::chrono::steady_clock::now() - start).count() / n;
}

}  // namespace benchtime
