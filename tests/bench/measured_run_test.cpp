#include "bench/process/measured_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/process/quartiles.h"

namespace {

// A process's peak, read from its own account as it ends, is its own
// whatever the parent holds (the kernel's figure would be the parent's).
TEST(MeasuredRun, PeakIsTheProgramsOwnNotItsParents) {
  bench::ProcessUsage usage;
  constexpr std::size_t PARENT_BYTES = std::size_t{64} << 20;
  const auto held = std::make_unique<char[]>(PARENT_BYTES);
  std::memset(held.get(), 1, PARENT_BYTES);
  ASSERT_TRUE(bench::run_measured({"/bin/true"}, bench::host_environment(),
                                  bench::PeakFrom::own_account_at_end, usage));
  EXPECT_EQ(usage.exit_status, 0);
  EXPECT_GT(usage.peak_kb, 0);
  EXPECT_LT(usage.peak_kb, 16 * 1024) << "the parent holds " << (PARENT_BYTES >> 10) << " KiB";
  EXPECT_EQ(held[PARENT_BYTES - 1], 1);
}

// CPU time is what the process ran, not how long it took: a process that
// sleeps takes its wall time and almost no CPU time.
TEST(MeasuredRun, CpuTimeIsNotWallTime) {
  bench::ProcessUsage usage;
  ASSERT_TRUE(bench::run_measured({"sleep", "0.2"}, bench::host_environment(), bench::PeakFrom::kernel_figure,
                                  usage));
  EXPECT_EQ(usage.exit_status, 0);
  EXPECT_GE(usage.wall_ms, 200.0);
  EXPECT_LT(usage.cpu_ms, 100.0);
  EXPECT_GE(usage.cpu_ms, 0.0);
}

// The program gets exactly the environment given and its own exit status
// comes back; a name without a slash is looked up on PATH, a program that
// is not there is not started; watched or not.
TEST(MeasuredRun, RunsTheProgramWithTheEnvironmentGiven) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> environment;
    bool started;
    int exit_status;
  };
  const std::string path = "PATH=/usr/bin:/bin";
  const std::vector<Case> cases = {
      {{"sh", "-c", "test \"$CHOSEN\" = yes"}, {path, "CHOSEN=yes"}, true, 0},
      {{"sh", "-c", "test \"$CHOSEN\" = yes"}, {path, "CHOSEN=no"}, true, 1},
      {{"sh", "-c", "test -z \"$HOME\""}, {path}, true, 0},
      {{"sh", "-c", "exit 7"}, {path}, true, 7},
      {{"sh", "-c", "kill -TERM $$"}, {path}, true, -1},
      {{"/bin/false"}, {}, true, 1},
      {{"no-such-program-here"}, {path}, false, -1},
      {{}, {path}, false, -1},
  };
  for (const auto peak_from : {bench::PeakFrom::kernel_figure, bench::PeakFrom::own_account_at_end}) {
    for (const auto& c : cases) {
      const std::string shown = c.words.empty() ? "(no words)" : c.words.back();
      bench::ProcessUsage usage;
      EXPECT_EQ(bench::run_measured(c.words, c.environment, peak_from, usage), c.started) << shown;
      if (c.started) {
        EXPECT_EQ(usage.exit_status, c.exit_status) << shown;
      }
    }
  }
}

TEST(Quartiles, AreTheQuarterHalfAndThreeQuarterPointsBetweenFigures) {
  struct Case {
    std::vector<double> values;
    bench::Quartiles expected;
  };
  const std::vector<Case> cases = {
      {{}, {0, 0, 0}},
      {{7}, {7, 7, 7}},
      {{5, 1, 4, 2, 3}, {2, 3, 4}},
      {{4, 3, 2, 1}, {1.75, 2.5, 3.25}},
      {{10, 10, 10, 90}, {10, 10, 30}},
  };
  for (const auto& c : cases) {
    const bench::Quartiles got = bench::quartiles_of(c.values);
    EXPECT_DOUBLE_EQ(got.lower, c.expected.lower) << c.values.size() << " values";
    EXPECT_DOUBLE_EQ(got.median, c.expected.median) << c.values.size() << " values";
    EXPECT_DOUBLE_EQ(got.upper, c.expected.upper) << c.values.size() << " values";
  }
}

}  // namespace
