// The machine clock: its pauses and waits (its reading and the host's clock,
// pc/host/run/host_clock.h).
//
// Real clock: the machine's milliseconds are the host's since power-on, and a
// pause sleeps. Virtual clock: a pause takes no real time, the clock simply
// advances by it, and by 10 ms for each key poll that finds no key
// (pc/bios/keyboard.h); a wait for a key jumps to the next scripted key, a read
// that waits for a FIFO or a device takes the host's time.
#pragma once

#include <cstdint>

#include "pc/host/run/host_clock.h"

namespace pc {

// A pause of `ms` milliseconds (traced). Like the PC's busy wait it runs to
// its end whatever is typed: a Ctrl-Break is seen by the console at its next
// write or key read. Only a host ending (host_ending, services.h) cuts it short, and the
// run with it. On the real clock a pause ends when the host's timer wakes
// it, a little late: the pauses after it (until a wait for a key or a file)
// are shorter by that lateness, up to 100 ms in all, so that pauses one
// after another last their sum, as the PC's do.
void clock_pause_ms(std::uint32_t ms);

// One wait of the program for what comes from outside: the script's next
// time-held keys, the front end's input, or `watched_fd` (unless negative)
// readable. On the virtual clock a key wait jumps to the script's next key,
// while a wait for a file (a read that waits) lets the clock run with the
// host's. False at once when nothing can come: no time-held keys, no front
// end that types, no descriptor watched.
bool clock_wait_for_input(int watched_fd);

}  // namespace pc
