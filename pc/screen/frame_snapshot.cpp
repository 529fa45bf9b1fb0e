// Telling whether the next frame differs from the last one.
#include "pc/screen/frame_snapshot.h"

#include <algorithm>
#include <cstring>

#include "pc/vga/attribute.h"

namespace pc {

std::size_t visible_memory_bytes(const Machine& machine) {
  if (!in_text_mode(machine)) return 320 * 200;
  std::size_t cells = static_cast<std::size_t>(machine.columns) * machine.rows;
  return std::min(cells * 2, TEXT_WINDOW_BYTES);
}

const std::uint8_t* visible_memory(const Machine& machine) {
  return in_text_mode(machine) ? machine.text_memory.data() : machine.graphics_memory.data();
}

namespace {

bool cursor_shown(const Machine& machine) {
  return machine.cursor_column < machine.columns && machine.cursor_row < machine.rows &&
         cursor_lines(machine.cursor_shape, machine.font_height).first >= 0;
}

}  // namespace

bool something_blinks(const Machine& machine) {
  return in_text_mode(machine) &&
         (cursor_shown(machine) || any_cell_blinks(machine, visible_memory_bytes(machine) / 2));
}

FrameSnapshot::Registers FrameSnapshot::registers_of(const Machine& machine) {
  Registers r;
  r.mode = machine.mode;
  r.columns = machine.columns;
  r.rows = machine.rows;
  r.font_height = machine.font_height;
  r.dac = machine.dac;
  if (in_text_mode(machine)) {
    // Only text modes draw a cursor and blinking characters.
    r.cursor_column = machine.cursor_column;
    r.cursor_row = machine.cursor_row;
    r.cursor_shape = machine.cursor_shape;
    r.blink_enabled = machine.blink_enabled;
    r.attribute_palette = machine.attribute_palette;
  }
  return r;
}

FrameSnapshot::ShownPhase FrameSnapshot::shown_phase(const Machine& machine, BlinkPhase phase) {
  if (!in_text_mode(machine)) return {};
  return {cursor_shown(machine) && phase.cursor_on,
          any_cell_blinks(machine, visible_memory_bytes(machine) / 2) && phase.characters_on};
}

FrameSnapshot::Change FrameSnapshot::take(const Machine& machine, BlinkPhase phase) {
  Registers now = registers_of(machine);
  ShownPhase shown = shown_phase(machine, phase);
  std::size_t bytes = visible_memory_bytes(machine);
  const std::uint8_t* memory = visible_memory(machine);
  bool same_picture = valid_ && now == registers_ && memory_.size() == bytes &&
                      std::memcmp(memory_.data(), memory, bytes) == 0;
  bool same_phase = shown == phase_;
  phase_ = shown;
  if (same_picture) return same_phase ? Change::none : Change::blink_phase;
  registers_ = now;
  memory_.assign(memory, memory + bytes);
  valid_ = true;
  return Change::picture;
}

}  // namespace pc
