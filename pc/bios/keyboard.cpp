#include "pc/bios/keyboard.h"

#include <cstdio>

#include "pc/host/front_end/front_end.h"
#include "pc/host/keys/key_feeder.h"
#include "pc/host/records/recording.h"
#include "pc/host/records/trace.h"
#include "pc/host/run/settings.h"
#include "pc/host/services/clock.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"

namespace pc {
namespace {

// The script's held-back keys that are due now.
void release_due_keys() {
  if (!key_feeder_pending() || key_feeder_quiet()) return;
  if (key_feeder_next_time()) clock_refresh();
  key_feeder_release();
}

}  // namespace

bool bios_key_waiting() {
  Machine& m = machine();
  service_turn();
  release_due_keys();
  const bool waiting = !m.keyboard_buffer.empty();
  ++m.key_polls;
  // A program that polls in a loop lets time pass on the virtual clock too.
  if (!waiting && clock_is_virtual()) m.clock_us += VIRTUAL_EMPTY_POLL_US;
  key_feeder_release();
  return waiting;
}

std::optional<KeyWord> bios_read_key() {
  Machine& m = machine();
  key_feeder_key_read();
  for (;;) {
    service_turn();
    clock_refresh();
    key_feeder_release();
    if (m.break_pending) return std::nullopt;
    if (!m.keyboard_buffer.empty()) {
      const KeyWord key = m.keyboard_buffer.front();
      m.keyboard_buffer.pop_front();
      if (tracing()) {
        char event[16];
        std::snprintf(event, sizeof event, "key %02X %02X", key_character(key), key_scan(key));
        trace_event(event);
      }
      return key;
    }
    recording_hold();
    if (!clock_wait_for_input(FrontEnd::NO_WATCHED_FD)) {
      machine_stop(EXIT_NO_MORE_KEYS,
                   settings().keys.empty()
                       ? "the program waits for a key that no key script or front end can type"
                       : "the key script (PC_KEYS) has run out, and the program waits for a key "
                         "that nothing else can type");
    }
  }
}

bool take_break() {
  Machine& m = machine();
  if (!m.break_pending) return false;
  m.break_pending = false;
  trace_event("break");
  return true;
}

void flush_keyboard() {
  machine().keyboard_buffer.clear();
}

}  // namespace pc
