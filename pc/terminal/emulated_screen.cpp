#include "pc/terminal/emulated_screen.h"

#include <algorithm>
#include <array>

#include "pc/vga/attribute.h"

namespace pc::terminal {

CursorForm cursor_form(std::uint16_t shape, int font_height) {
  const CursorLines lines = cursor_lines(shape, font_height);
  if (lines.first < 0) return CursorForm::hidden;
  return 2 * (lines.last - lines.first + 1) >= font_height ? CursorForm::block : CursorForm::underline;
}

std::uint64_t ms_to_next_blink_change(std::uint64_t elapsed_ms) {
  const bool now = blink_phase_at(elapsed_ms).characters_on;
  // A phase lasts 16 frames at 70 a second, 229 ms: step there in a few looks.
  std::uint64_t step = 1;
  while (step < 240 && blink_phase_at(elapsed_ms + step).characters_on == now) ++step;
  return step;
}

bool read_text_screen(const Machine& machine, BlinkPhase phase, TextFrame& frame) {
  const int columns = std::max<int>(machine.columns, 1);
  const int rows = std::clamp<int>(machine.rows, 1, static_cast<int>(TEXT_WINDOW_BYTES / 2) / columns);
  frame.resize(columns, rows);

  const std::array<Rgb888, 16> colours = text_colours(machine);
  const bool blink = machine.blink_enabled;
  bool blinking_shown = false;
  const std::uint8_t* cell = machine.text_memory.data();
  for (Cell& out : frame.cells) {
    const std::uint8_t code = cell[0];
    const std::uint8_t attribute = cell[1];
    cell += 2;
    out.code = code;
    out.background = colours[background_colour(attribute, blink)];
    out.foreground = colours[foreground_colour(attribute)];
    if (attribute_blinks(attribute, blink)) {
      blinking_shown = true;
      if (!phase.characters_on) out.foreground = out.background;
    }
  }

  frame.cursor_column = machine.cursor_column;
  frame.cursor_row = machine.cursor_row;
  frame.cursor = machine.cursor_column < columns && machine.cursor_row < rows
                     ? cursor_form(machine.cursor_shape, machine.font_height)
                     : CursorForm::hidden;
  return blinking_shown;
}

}  // namespace pc::terminal
