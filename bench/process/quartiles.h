// The lower quartile, median and upper quartile of a set of figures: what the
// benchmarks quote (the median) and judge by (the upper quartile, which three
// rounds in four stay below).
#pragma once

#include <vector>

namespace bench {

struct Quartiles {
  double lower = 0;
  double median = 0;
  double upper = 0;
};

// The values a quarter, half and three quarters of the way through the
// sorted figures, between two figures in proportion; all 0 for none.
Quartiles quartiles_of(std::vector<double> values);

// CPU time (user and system) of the calling thread so far, in milliseconds.
double thread_cpu_ms();

}  // namespace bench
