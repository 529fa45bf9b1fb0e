// BIOS keyboard services (interrupt 16h) and the Ctrl-Break interrupt (1Bh).
//
// The buffer keeps every key typed, in order (a real BIOS keeps 15 and beeps).
// Keys come from the key script and from the front end (host/keys/keyboard.h).
#pragma once

#include <cstdint>
#include <optional>

#include "pc/machine/machine.h"

namespace pc {

// Function 01h: is a key waiting? Consumes nothing. Counts as one poll for
// the key script's {polls N}. On the virtual clock a poll that finds no key
// costs VIRTUAL_EMPTY_POLL_US, so a program's polling loop lets time pass (a
// {wait MS} after it opens) at about the pace of a period PC: a generation of
// the automaton, one line printed through the BIOS, then a poll, a hundred a
// second.
bool bios_key_waiting();
inline constexpr std::uint64_t VIRTUAL_EMPTY_POLL_US = 10000;

// Function 00h: waits for a key and takes it from the buffer (traced as key).
// Returns nullopt instead when Ctrl-Break is pending, before or during the wait.
// When no key can come any more (script used up, no front end that types),
// the run stops with exit status 124.
std::optional<KeyWord> bios_read_key();

// Ctrl-Break, as the console sees it: takes the flag if it is set (traced as break).
bool take_break();
// Empties the keyboard buffer.
void flush_keyboard();

}  // namespace pc
