#include "pc/host/keys/key_feeder.h"

#include "pc/host/keys/keyboard.h"
#include "pc/machine/the_machine.h"

namespace pc {
namespace {

// Where the script stands: the host's, not the machine's (the program sees
// only the keys typed into its buffer).
KeyFeeder TheKeyFeeder;

}  // namespace

KeyFeeder& key_feeder() {
  return TheKeyFeeder;
}

void key_feeder_start(const KeyScript& script) {
  key_feeder() = KeyFeeder{script};
}

void key_feeder_release() {
  Machine& machine = pc::machine();
  KeyFeeder& feeder = key_feeder();
  if (machine.key_polls < feeder.quiet_until_poll) return;
  feeder.quiet_until_poll = 0;
  while (feeder.next_item < feeder.script.size()) {
    const ScriptItem& item = feeder.script[feeder.next_item];
    switch (item.kind) {
      case ScriptItem::Kind::key:
        deliver_key(machine, item.key);
        break;
      case ScriptItem::Kind::ctrl_break:
        deliver_break(machine);
        break;
      case ScriptItem::Kind::wait_ms:
        if (!feeder.gate_armed) feeder.gate_until = machine.clock_us + item.count * 1000;
        feeder.gate_armed = true;
        if (machine.clock_us < feeder.gate_until) return;
        feeder.gate_armed = false;
        break;
      case ScriptItem::Kind::polls:
        if (!feeder.gate_armed) feeder.gate_until = machine.key_polls + item.count;
        feeder.gate_armed = true;
        if (machine.key_polls < feeder.gate_until) {
          feeder.quiet_until_poll = feeder.gate_until;
          return;
        }
        feeder.gate_armed = false;
        break;
      case ScriptItem::Kind::first_key_read:
        // Opened by key_feeder_key_read() alone: no poll opens it.
        feeder.quiet_until_poll = KeyFeeder::NEVER;
        return;
    }
    ++feeder.next_item;
  }
  feeder.quiet_until_poll = KeyFeeder::NEVER;
}

void key_feeder_key_read() {
  KeyFeeder& feeder = key_feeder();
  if (feeder.next_item >= feeder.script.size() ||
      feeder.script[feeder.next_item].kind != ScriptItem::Kind::first_key_read) {
    return;
  }
  ++feeder.next_item;
  feeder.quiet_until_poll = 0;
  key_feeder_release();
}

std::optional<std::uint64_t> key_feeder_next_time() {
  const KeyFeeder& feeder = key_feeder();
  if (feeder.next_item < feeder.script.size() &&
      feeder.script[feeder.next_item].kind == ScriptItem::Kind::wait_ms && feeder.gate_armed) {
    return feeder.gate_until;
  }
  return std::nullopt;
}

bool key_feeder_pending() {
  const KeyFeeder& feeder = key_feeder();
  return feeder.next_item < feeder.script.size();
}

bool key_feeder_quiet() {
  return machine().key_polls < key_feeder().quiet_until_poll;
}

}  // namespace pc
