#include "pc/host/clock.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "pc/host/front_end.h"
#include "pc/host/key_feeder.h"
#include "pc/host/keyboard.h"
#include "pc/host/recording.h"
#include "pc/host/services.h"
#include "pc/host/settings.h"
#include "pc/host/trace.h"
#include "pc/machine/machine.h"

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

void clock_pause_ms(std::uint32_t ms) {
  Machine& m = machine();
  trace_event("pause " + std::to_string(ms));
  clock_refresh();
  const std::uint64_t end = clock_us() + std::uint64_t{ms} * 1000;
  recording_hold();
  // A busy wait on the PC: it runs to its end whatever is typed, Ctrl-Break
  // too, and lets the script's time-held keys arrive on the way.
  for (;;) {
    service_turn();
    key_feeder_release();
    if (m.clock_us >= end) break;
    std::uint64_t stop = end;
    if (auto gate = key_feeder_next_time()) stop = std::min(stop, std::max(*gate, m.clock_us));
    if (clock_is_virtual()) {
      m.clock_us = std::max(m.clock_us, stop);
    } else {
      front_end().wait_until(m, Keyboard(m), host_time_of(stop));
      clock_refresh();
    }
  }
}

bool clock_wait_for_input(int watched_fd) {
  Machine& m = machine();
  const auto gate = key_feeder_next_time();
  if (clock_is_virtual()) {
    if (watched_fd < 0) {
      if (!gate) return false;
      // Nothing happens on a virtual machine until the script's next key.
      m.clock_us = std::max(m.clock_us, *gate);
      return true;
    }
    // A file that keeps the read waiting is the host's, not the script's:
    // the virtual clock runs with the host's while it does.
    // A wait that lasts to the script's next key ends the clock there.
    using HostClock = FrontEnd::Deadline::clock;
    const FrontEnd::Deadline started = HostClock::now();
    const std::uint64_t to_gate = gate ? *gate - std::min(*gate, m.clock_us) : 0;
    front_end().wait_until(m, Keyboard(m),
                           gate ? started + std::chrono::microseconds(to_gate) : FrontEnd::Deadline::max(),
                           watched_fd);
    auto waited = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(HostClock::now() - started).count());
    if (gate) waited = std::min(waited, to_gate);
    m.clock_us += waited;
    return true;
  }
  if (gate) {
    front_end().wait_until(m, Keyboard(m), host_time_of(*gate), watched_fd);
  } else if (watched_fd >= 0 || front_end().delivers_keys()) {
    front_end().wait_until(m, Keyboard(m), FrontEnd::Deadline::max(), watched_fd);
  } else {
    return false;
  }
  clock_refresh();
  return true;
}

}  // namespace pc
