// Timing helpers shared by the benchmark programs.
#pragma once

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Seconds since t0.
inline double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Seconds one call of f takes.
template <typename F>
double Seconds(F&& f) {
  const auto t0 = Clock::now();
  std::forward<F>(f)();
  return Since(t0);
}

// The middle sample (the upper one of an even count); robust against the
// odd slow run on a shared machine.
inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace bench
