/*
 * Interpolates quartiles from a sorted copy of the figures, and reads a per-thread CPU clock for
 * callers to subtract.
 */
#include "bench/process/quartiles.h"

#include <time.h>

#include <algorithm>
#include <cmath>

namespace bench {

Quartiles quartiles_of(std::vector<double> values) {
  // An empty vector would make size() - 1 below wrap around.
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const auto at = [&](double fraction) {
    // For 1, 2, 3, 4 at 0.25 the place is 0.75, giving 1 + (2 - 1) * 0.75 = 1.75.
    const double place = fraction * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(place));
    // With a single value, below + 1 would be past the end.
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (place - static_cast<double>(below));
  };
  return {at(0.25), at(0.5), at(0.75)};
}

double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace bench
