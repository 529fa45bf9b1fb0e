// The turn gate. Every console call passes service_turn() (services.h); the
// front end's turn() is called only once the machine clock has reached
// `due_us`. After each turn the gate is set again: to NEVER for a front end
// with nothing to do between waits (the headless one) and for one that
// keeps its own pace by the host's turn timer (turn_timer.h: a window, a
// terminal), which lowers the gate again when that front end's next look is
// due, or by the gate's count of passes where the host has no such timer
// (the page: a pass there costs a decrement more); to 0 (every pass) for one
// that counts the passes itself (TurnPacer, where neither is at hand) and
// while a recording runs. A pass then costs two loads and a compare, and no
// store. Whatever else wants
// a turn by some machine time lowers the gate (want_turn_at, services.h).
// The turn timer and the host's ending signals lower it to 0 from their
// handlers, so it is a lock-free atomic (its relaxed loads and stores are
// plain moves); `front_end_due` tells a turn that the front end's own time
// has come, not only the recording's. The front ends never set it
// themselves: they ask for their turns through turn_timer.h.
#pragma once

#if defined(PC_FRONT_END)
#error "a front end asks for its turns through pc/host/front_end/turn_timer.h"
#endif

#include <atomic>
#include <cstdint>

namespace pc {

struct TurnGate {
  static constexpr std::uint64_t NEVER = UINT64_MAX;
  std::atomic<std::uint64_t> due_us{0};
  std::atomic<bool> front_end_due{true};
  // The front end keeps its pace by the turn timer (turn_at_host_time) or,
  // where the host has none, by the gate's count of passes (turn_after_passes).
  bool front_end_timed = false;
  // The web build: the passes left until the front end's counted turn.
  std::uint32_t passes_left = 1;
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
extern TurnGate TheTurnGate;

}  // namespace pc
