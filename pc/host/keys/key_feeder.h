// Plays the key script into the keyboard buffer.
//
// Keys not held back are typed at power-on. A {wait MS} gate opens once the
// machine clock has moved MS milliseconds past the moment the script reached
// it; a {polls N} gate once the program has asked N more times whether a key
// waits (so the Nth poll still answers without what the gate held); the
// host's first_key_read gate when the program first reads a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "pc/host/keys/key_script.h"
#include "pc/machine/machine.h"

namespace pc {

// Where the script stands (the program sees only the keys it has typed).
struct KeyFeeder {
  KeyScript script;
  std::size_t next_item = 0;
  bool gate_armed = false;       // the current {wait}/{polls} gate has its limit
  std::uint64_t gate_until = 0;  // machine microseconds, or the poll count
  // Nothing is typed before the machine's poll count reaches this: the
  // limit of a {polls} gate the script waits at, NEVER once it has typed
  // everything, 0 otherwise (its release looks at the script).
  static constexpr std::uint64_t NEVER = UINT64_MAX;
  std::uint64_t quiet_until_poll = 0;
};

// The one feeder of the run; key_feeder_start() sets it to the script's start.
KeyFeeder& key_feeder();

void key_feeder_start(const KeyScript& script);
// Types whatever the script no longer holds back, as of now (nothing, and
// at once, while it is quiet).
void key_feeder_release();
// The program reads a key (int 16h function 0): opens a first_key_read
// gate the script stands at, and types what it held.
void key_feeder_key_read();
// Machine time (microseconds) at which the held-back rest opens, when it waits for the clock.
std::optional<std::uint64_t> key_feeder_next_time();
// True while the script still has anything to type.
bool key_feeder_pending();
// True while it types nothing before a later poll (a {polls} gate not yet
// reached, or nothing left): a key poll then need not look at its clock.
bool key_feeder_quiet();

}  // namespace pc
