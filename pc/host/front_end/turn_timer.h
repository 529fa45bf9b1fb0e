// The turn timer: how a front end that keeps its own pace by the host's clock
// (PacedFrontEnd, turn_pacer.h) asks for its turns.
//
// From its turn(): its next turn at the first console call once the host's
// clock reaches `when`. The turn gate (turn_gate.h) stays shut until then,
// so that the console calls in between cost what they cost headless, and a
// host timer lowers it at that moment (its signal, SIGALRM, goes to the
// program's thread; a system call it interrupts goes on, SA_RESTART, and a
// poll() returns early, as with any signal). False where the host has no
// such timer (the web build): the front end then asks for its next turn
// after a number of passes instead (turn_after_passes), which the gate
// counts; where that is false too, it gets a turn at every pass and counts
// them itself (TurnPacer).
#pragma once

#include <chrono>
#include <cstdint>

namespace pc {

bool turn_at_host_time(std::chrono::steady_clock::time_point when);
// The web build: the front end's next turn after `passes` console calls.
// False elsewhere (the timer is the way there).
bool turn_after_passes(std::uint32_t passes);
// The front end's next turn at the next console call, with no timer left
// running: at the start of a wait, which keeps the front end's pace itself,
// and when the run ends.
void turn_at_next_pass();

}  // namespace pc
