// The machine clock: reading it changes nothing; clock_refresh() alone brings
// the real clock up to the host's, and leaves the virtual clock where it is.
#include "pc/host/services/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pc/host/run/run_state.h"
#include "pc/host/run/settings.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"

namespace pc {
namespace {

void start_on(ClockChoice clock) {
  reset_machine_for_test();
  Settings settings;
  settings.clock = clock;
  install_settings(settings);
  start_machine_clock();
}

TEST(Clock, ReadingTheRealClockLeavesItWhereTheLastRefreshPutIt) {
  start_on(ClockChoice::real);
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  EXPECT_EQ(clock_us(), 0U);
  EXPECT_EQ(machine().clock_us, 0U);

  clock_refresh();
  const std::uint64_t refreshed = clock_us();
  EXPECT_GE(refreshed, 3000U);
  EXPECT_LE(refreshed, host_microseconds_since_power_on());
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  EXPECT_EQ(clock_us(), refreshed);
}

TEST(Clock, ARefreshLeavesTheVirtualClockAlone) {
  start_on(ClockChoice::virtual_clock);
  machine().clock_us = 1234;
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  clock_refresh();
  EXPECT_EQ(clock_us(), 1234U);
  clock_pause_ms(30);  // only pauses, polls and waits move it
  EXPECT_EQ(clock_us(), 31234U);
}

}  // namespace
}  // namespace pc
