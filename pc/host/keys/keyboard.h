// The keyboard as the host reaches it: a key typed on the host, and the
// host's Ctrl-Break. The front ends and the key script type through it; the
// program reads the keys through the BIOS (bios/keyboard.h).
#pragma once

#include "pc/machine/machine.h"

namespace pc {

// The key goes to the end of the keyboard buffer (the buffer keeps every key
// typed, in order).
void deliver_key(Machine& machine, KeyWord key);
// Ctrl-Break: the flag the console takes (take_break, bios/keyboard.h).
void deliver_break(Machine& machine);

// The handle a front end is given with the machine it shows (front_end.h):
// it can type keys and press Ctrl-Break, and change nothing else.
class Keyboard {
 public:
  explicit Keyboard(Machine& machine) : machine_(&machine) {}
  void deliver_key(KeyWord key) const { pc::deliver_key(*machine_, key); }
  void deliver_break() const { pc::deliver_break(*machine_); }

 private:
  Machine* machine_;
};

}  // namespace pc
