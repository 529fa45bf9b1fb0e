#include "pc/key_feeder.h"

#include "pc/bios_keyboard.h"

namespace pc {
namespace {

struct Gate {
  bool armed = false;
  std::uint64_t until = 0;  // machine microseconds, or the poll count
};

KeyScript Script;
std::size_t NextItem = 0;
Gate CurrentGate;

}  // namespace

void key_feeder_start(const KeyScript& script) {
  Script = script;
  NextItem = 0;
  CurrentGate = {};
}

void key_feeder_release(Machine& machine) {
  while (NextItem < Script.size()) {
    const ScriptItem& item = Script[NextItem];
    switch (item.kind) {
      case ScriptItem::Kind::key:
        deliver_key(machine, item.key);
        break;
      case ScriptItem::Kind::ctrl_break:
        deliver_break(machine);
        break;
      case ScriptItem::Kind::wait_ms:
        if (!CurrentGate.armed) CurrentGate = {true, machine.clock_us + item.count * 1000};
        if (machine.clock_us < CurrentGate.until) return;
        CurrentGate = {};
        break;
      case ScriptItem::Kind::polls:
        if (!CurrentGate.armed) CurrentGate = {true, machine.key_polls + item.count};
        if (machine.key_polls < CurrentGate.until) return;
        CurrentGate = {};
        break;
    }
    ++NextItem;
  }
}

std::optional<std::uint64_t> key_feeder_next_time() {
  if (NextItem < Script.size() && Script[NextItem].kind == ScriptItem::Kind::wait_ms && CurrentGate.armed) {
    return CurrentGate.until;
  }
  return std::nullopt;
}

bool key_feeder_pending() {
  return NextItem < Script.size();
}

}  // namespace pc
