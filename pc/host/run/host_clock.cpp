#include "pc/host/run/host_clock.h"

#include "pc/host/run/run_state.h"
#include "pc/host/run/settings.h"
#include "pc/machine/the_machine.h"

namespace pc {

bool clock_is_virtual() {
  return settings().clock == ClockChoice::virtual_clock;
}

std::uint64_t clock_us() {
  return machine().clock_us;
}

void clock_refresh() {
  if (!clock_is_virtual()) machine().clock_us = host_microseconds_since_power_on();
}

std::uint64_t host_microseconds_since_power_on() {
  const auto elapsed = std::chrono::steady_clock::now() - run().started;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

std::chrono::steady_clock::time_point host_time_of(std::uint64_t machine_us) {
  return run().started + std::chrono::microseconds(machine_us);
}

void host_clock_hold(std::chrono::steady_clock::duration held) {
  if (held > std::chrono::steady_clock::duration::zero()) run().started += held;
}

}  // namespace pc
