// BIOS video services (interrupt 10h), for the two modes this PC's programs use.
//
//   mode 03h  80x25 colour text, 8x16 font (9x16 cells), text window B800h,
//             DAC 0-63 EGA colours, attribute palette 0-5,14h,7,38h-3Fh
//   mode 13h  320x200, 256 colours, one byte a pixel at A000h, DAC 0-247
// The BIOS data area's view (columns, rows, font height, cursor) is kept in
// the machine record.
#include "pc/bios/video.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "pc/host/front_end/front_end.h"
#include "pc/host/records/trace.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"
#include "pc/screen/fonts.h"
#include "pc/vga/default_palettes.h"

namespace pc {
namespace {

constexpr std::uint8_t BLANK = 0x20;
constexpr std::uint8_t DEFAULT_ATTRIBUTE = 0x07;
constexpr std::uint8_t TELETYPE_GRAPHICS_COLOUR = 0x07;
constexpr int GRAPHICS_WIDTH = 320;

// `cells` blank cells in `attribute` from `p`, a 16-bit word a cell.
void fill_blank_cells(std::uint8_t* p, std::size_t cells, std::uint8_t attribute) {
  const std::array<std::uint8_t, 2> blank = {BLANK, attribute};
  std::uint16_t word;
  std::memcpy(&word, blank.data(), sizeof word);
  for (std::size_t i = 0; i < cells; ++i) std::memcpy(p + 2 * i, &word, sizeof word);
}

// The bytes at `from` moved down to `to`, which lies below it: in pieces of
// at most 2 KB, first to last, each a forward move of its own. The C library
// moves a larger overlapping block with a string instruction that this
// kind of processor runs two to three times as slowly as the vector loop it
// uses below that size; a piece's source lies past every byte the pieces
// before it wrote.
void move_down(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
  constexpr std::size_t PIECE = 2048;
  for (std::size_t done = 0; done < bytes; done += PIECE) {
    std::memmove(to + done, from + done, std::min(PIECE, bytes - done));
  }
}

void fill_text(Machine& m, std::uint8_t attribute) {
  fill_blank_cells(m.text_memory.data(), TEXT_WINDOW_BYTES / 2, attribute);
}

// What a mode set loads: the BIOS data area's screen, the cursor shape and
// the mode's default palettes.
struct ModeLoad {
  std::uint8_t mode;
  std::uint8_t columns;
  std::uint8_t rows;
  std::uint8_t font_height;
  std::uint16_t cursor_shape;
  std::span<const Rgb666> dac;
  const std::array<std::uint8_t, 16>* attribute_palette;
};
constexpr ModeLoad MODE_03_LOAD = {0x03, 80, 25, 16, 0x0607, MODE03_DEFAULT_DAC, &MODE03_ATTRIBUTE_PALETTE};
constexpr ModeLoad MODE_13_LOAD = {0x13, 40, 25, 8, 0x0000, MODE13_DEFAULT_DAC, &MODE13_ATTRIBUTE_PALETTE};

void load_mode(Machine& m, std::uint8_t mode, bool clear) {
  const ModeLoad& load = mode == 0x13 ? MODE_13_LOAD : MODE_03_LOAD;
  m.cursor_column = 0;
  m.cursor_row = 0;
  m.blink_enabled = true;
  m.mode = load.mode;
  m.columns = load.columns;
  m.rows = load.rows;
  m.font_height = load.font_height;
  m.cursor_shape = load.cursor_shape;
  std::copy(load.dac.begin(), load.dac.end(), m.dac.begin());
  m.attribute_palette = *load.attribute_palette;
  if (!clear) return;
  if (in_text_mode(m)) {
    fill_text(m, DEFAULT_ATTRIBUTE);
  } else {
    m.graphics_memory.fill(0);
  }
}

std::uint8_t* cell(Machine& m, int column, int row) {
  return &m.text_memory[static_cast<std::size_t>(2 * (row * m.columns + column))];
}

// In line in the scroll service (a console that scrolls a row at every line
// end calls it once a line) and in the teletype's line feed.
[[gnu::always_inline]] inline void scroll_text(Machine& m, int lines, std::uint8_t attribute, int left,
                                               int top, int right, int bottom) {
  const int height = bottom - top + 1;
  const std::size_t width_bytes = static_cast<std::size_t>(2 * (right - left + 1));
  if (lines <= 0 || lines > height) lines = height;
  if (right - left + 1 == m.columns) {
    // Whole rows lie one after another: one move, then one fill.
    std::uint8_t* first = cell(m, 0, top);
    const std::size_t kept_bytes = width_bytes * static_cast<std::size_t>(height - lines);
    move_down(first, first + width_bytes * static_cast<std::size_t>(lines), kept_bytes);
    fill_blank_cells(first + kept_bytes, width_bytes / 2 * static_cast<std::size_t>(lines), attribute);
    return;
  }
  for (int row = top; row + lines <= bottom; ++row) {
    std::memmove(cell(m, left, row), cell(m, left, row + lines), width_bytes);
  }
  for (int row = bottom - lines + 1; row <= bottom; ++row) {
    fill_blank_cells(cell(m, left, row), width_bytes / 2, attribute);
  }
}

// Mode 13h teletype: 40x25 character cells of 8x8 pixels.
void draw_graphics_glyph(Machine& m, std::uint8_t character) {
  const auto& glyph = VGA_FONTS.glyphs_8x8[character];
  for (int line = 0; line < 8; ++line) {
    const int y = m.cursor_row * 8 + line;
    for (int dot = 0; dot < 8; ++dot) {
      const bool on = (glyph[static_cast<std::size_t>(line)] & (0x80 >> dot)) != 0;
      m.graphics_memory[static_cast<std::size_t>(y * GRAPHICS_WIDTH + m.cursor_column * 8 + dot)] =
          on ? TELETYPE_GRAPHICS_COLOUR : 0;
    }
  }
}

void scroll_graphics_one_row(Machine& m) {
  constexpr std::size_t row_bytes = GRAPHICS_WIDTH * 8;
  constexpr std::size_t screen_bytes = row_bytes * 25;
  move_down(m.graphics_memory.data(), m.graphics_memory.data() + row_bytes, screen_bytes - row_bytes);
  std::fill_n(m.graphics_memory.data() + screen_bytes - row_bytes, row_bytes, std::uint8_t{0});
}

void teletype_line_feed(Machine& m) {
  if (m.cursor_row + 1 < m.rows) {
    ++m.cursor_row;
  } else if (in_text_mode(m)) {
    // The new row takes the attribute of the cell the cursor is on.
    const std::uint8_t attribute = cell(m, m.cursor_column, m.cursor_row)[1];
    scroll_text(m, 1, attribute, 0, 0, m.columns - 1, m.rows - 1);
  } else {
    scroll_graphics_one_row(m);
  }
}

}  // namespace

void bios_power_on_video(std::uint8_t mode, std::uint8_t attribute) {
  Machine& m = machine();
  load_mode(m, mode, true);
  m.graphics_memory.fill(0);
  if (in_text_mode(m)) fill_text(m, attribute);
}

void bios_set_mode(std::uint8_t mode) {
  Machine& m = machine();
  const std::uint8_t number = mode & 0x7F;
  const std::uint8_t chosen = number == 0x13 ? 0x13 : 0x03;
  char event[16];
  std::snprintf(event, sizeof event, "mode %02X", chosen);
  trace_event(event);
  load_mode(m, chosen, (mode & 0x80) == 0);
  service_turn();
}

std::uint8_t bios_video_mode() {
  return machine().mode;
}

void bios_load_8x8_font() {
  Machine& m = machine();
  if (!in_text_mode(m)) return;
  trace_event("font 8x8");
  m.font_height = 8;
  m.rows = 50;
  m.cursor_shape = 0x0607;
  service_turn();
}

void bios_set_cursor_shape(std::uint16_t shape) {
  char event[24];
  std::snprintf(event, sizeof event, "cursor-shape %04X", shape);
  trace_event(event);
  machine().cursor_shape = shape;
  service_turn();
}

void bios_set_cursor_position(std::uint8_t column, std::uint8_t row) {
  bios_store_cursor_position(column, row);
  service_turn();
}

void bios_store_cursor_position(std::uint8_t column, std::uint8_t row) {
  Machine& m = machine();
  m.cursor_column = column;
  m.cursor_row = row;
}

BiosCursor bios_cursor_position() {
  const Machine& m = machine();
  return {static_cast<std::uint8_t>(m.cursor_column), static_cast<std::uint8_t>(m.cursor_row)};
}
std::uint8_t bios_columns() {
  return machine().columns;
}
std::uint8_t bios_rows() {
  return machine().rows;
}

std::uint8_t bios_attribute_at_cursor() {
  Machine& m = machine();
  if (!in_text_mode(m)) return 0;
  return cell(m, m.cursor_column, m.cursor_row)[1];
}

void bios_scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t left, std::uint8_t top,
                    std::uint8_t right, std::uint8_t bottom) {
  Machine& m = machine();
  if (!in_text_mode(m)) return;
  const int last_column = m.columns - 1;
  const int last_row = m.rows - 1;
  const int r = std::min<int>(right, last_column);
  const int b = std::min<int>(bottom, last_row);
  if (left > r || top > b) return;
  scroll_text(m, lines, attribute, left, top, r, b);
  service_turn();
}

void bios_teletype(std::uint8_t character) {
  Machine& m = machine();
  switch (character) {
    case '\r':
      m.cursor_column = 0;
      break;
    case '\n':
      teletype_line_feed(m);
      break;
    case '\b':
      if (m.cursor_column > 0) --m.cursor_column;
      break;
    case 0x07:
      speaker_beep();
      break;
    default:
      if (in_text_mode(m)) {
        cell(m, m.cursor_column, m.cursor_row)[0] = character;
      } else {
        draw_graphics_glyph(m, character);
      }
      if (++m.cursor_column >= m.columns) {
        m.cursor_column = 0;
        teletype_line_feed(m);
      }
  }
  service_turn();
}

void speaker_beep() {
  front_end().beep();
}

std::uint8_t* text_window() {
  return machine().text_memory.data();
}
std::uint8_t* graphics_window() {
  return machine().graphics_memory.data();
}

void copy_to_text_window(std::uint16_t offset, const std::uint8_t* source, std::uint16_t count) {
  trace_event("copy-text " + std::to_string(count));
  Machine& m = machine();
  const std::size_t room = TEXT_WINDOW_BYTES - offset;
  std::memcpy(m.text_memory.data() + offset, source, std::min<std::size_t>(count, room));
  service_turn();
}

}  // namespace pc
