#include "pc/host/services/clock.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "pc/host/front_end/front_end.h"
#include "pc/host/keys/key_feeder.h"
#include "pc/host/keys/keyboard.h"
#include "pc/host/records/recording.h"
#include "pc/host/records/trace.h"
#include "pc/host/run/run_state.h"
#include "pc/host/run/settings.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"

namespace pc {
namespace {

// The most of the pauses' overrun that the pauses after them make up: a
// timer's lateness and a host's short stall, not a long stop (which would
// rush the pauses after it).
constexpr std::uint64_t PAUSE_MAKE_UP_LIMIT_US = 100000;

}  // namespace

void clock_pause_ms(std::uint32_t ms) {
  Machine& m = machine();
  trace_event("pause " + std::to_string(ms));
  clock_refresh();
  // What the pauses before ran past their ends (the host's timer late) comes
  // off this one, so that pauses one after another take their sum.
  const std::uint64_t length = std::uint64_t{ms} * 1000;
  const std::uint64_t made_up = std::min(run().pause_overrun_us, length);
  const std::uint64_t owed = run().pause_overrun_us - made_up;
  const std::uint64_t end = clock_us() + length - made_up;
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
  run().pause_overrun_us = std::min(owed + (m.clock_us - end), PAUSE_MAKE_UP_LIMIT_US);
}

bool clock_wait_for_input(int watched_fd) {
  Machine& m = machine();
  run().pause_overrun_us = 0;  // a wait for what comes from outside has no pace to keep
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
