#include "pc/host/keys/keyboard.h"

namespace pc {

void deliver_key(Machine& machine, KeyWord key) {
  machine.keyboard_buffer.push_back(key);
}

void deliver_break(Machine& machine) {
  machine.break_pending = true;
}

}  // namespace pc
