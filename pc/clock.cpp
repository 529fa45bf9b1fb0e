#include "pc/clock.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "pc/front_end.h"
#include "pc/key_feeder.h"
#include "pc/machine.h"
#include "pc/power_on.h"
#include "pc/settings.h"
#include "pc/trace.h"

namespace pc {

bool clock_is_virtual() {
  return settings().clock == ClockChoice::virtual_clock;
}

std::uint64_t clock_us() {
  Machine& m = machine();
  if (!clock_is_virtual()) {
    m.clock_us = host_microseconds_since_power_on();
  }
  return m.clock_us;
}

double clock_ms() {
  return static_cast<double>(clock_us()) / 1000.0;
}

void clock_pause_ms(std::uint32_t ms) {
  Machine& m = machine();
  trace_event("pause " + std::to_string(ms));
  const std::uint64_t end = clock_us() + std::uint64_t{ms} * 1000;
  // A busy wait on the PC: it runs to its end whatever is typed, Ctrl-Break
  // too, and lets the script's time-held keys arrive on the way.
  for (;;) {
    service_turn();
    key_feeder_release(m);
    if (m.clock_us >= end) break;
    std::uint64_t stop = end;
    if (auto gate = key_feeder_next_time()) stop = std::min(stop, std::max(*gate, m.clock_us));
    if (clock_is_virtual()) {
      m.clock_us = std::max(m.clock_us, stop);
    } else {
      front_end().wait_until(m, host_time_of(stop));
      clock_us();
    }
  }
}

bool clock_wait_for_input(int watched_fd) {
  Machine& m = machine();
  const auto gate = key_feeder_next_time();
  if (gate && clock_is_virtual()) {
    // Nothing happens on a virtual machine until the script's next key.
    m.clock_us = std::max(m.clock_us, *gate);
    return true;
  }
  if (gate) {
    front_end().wait_until(m, host_time_of(*gate), watched_fd);
  } else if (watched_fd >= 0 || front_end().delivers_keys()) {
    front_end().wait_until(m, FrontEnd::Deadline::max(), watched_fd);
  } else {
    return false;
  }
  clock_us();
  return true;
}

}  // namespace pc
