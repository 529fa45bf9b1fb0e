// The host's clock as the run keeps it, and the machine clock read from it.
//
// Real clock: the machine's microseconds are the host's since power-on.
// Virtual clock (PC_CLOCK=virtual): only the pauses, polls and waits move
// the machine clock (pc/host/services/clock.h).
#pragma once

#include <chrono>
#include <cstdint>

namespace pc {

// True when the machine runs on the virtual clock (PC_CLOCK=virtual).
bool clock_is_virtual();

// The machine clock as it stands (machine().clock_us): microseconds since
// power-on. Reading it changes nothing.
std::uint64_t clock_us();

// Real clock: brings the machine clock up to the host's time since power-on.
// Virtual clock: nothing (only pauses, polls and waits move it). Called
// where the program's time is observed: key polls and reads, pauses and
// waits, the trace's time stamps, the recording's frames, the way out.
void clock_refresh();

// The host's clock, as microseconds since power-on, and back.
std::uint64_t host_microseconds_since_power_on();
std::chrono::steady_clock::time_point host_time_of(std::uint64_t machine_us);
// Host time that the machine does not live through, as a paused PC would not
// (the page's tab hidden): the machine clock leaves it out, so a pause or a
// fade under way goes on from where it was. A host deadline taken before
// (host_time_of) moves on by the same time.
void host_clock_hold(std::chrono::steady_clock::duration held);

}  // namespace pc
