// The text console: a window on the colour text screen with a current
// attribute, output written straight into text memory at B800h, line input
// over the BIOS keyboard, pauses and the stops.
#include "console/console.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "pc/bios/keyboard.h"
#include "pc/bios/video.h"
#include "pc/dos/files.h"
#include "pc/dos/process.h"
#include "pc/host/services/clock.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"

namespace {

constexpr std::uint8_t BLANK = 0x20;
constexpr std::size_t LINE_LIMIT = 126;
constexpr std::uint8_t EXIT_CTRL_BREAK = 255;
static_assert(std::tuple_size_v<decltype(pc::ConsoleState::line_buffer)> == LINE_LIMIT + 1);

// Keys of the line editor.
constexpr std::uint8_t KEY_CTRL_A = 0x01;
constexpr std::uint8_t KEY_CTRL_D = 0x04;
constexpr std::uint8_t KEY_CTRL_F = 0x06;
constexpr std::uint8_t KEY_BACKSPACE = 0x08;
constexpr std::uint8_t KEY_ENTER = 0x0D;
constexpr std::uint8_t KEY_CTRL_S = 0x13;
constexpr std::uint8_t KEY_ESC = 0x1B;

// The machine as the console's calls reach it: through a register, not at
// its fixed address. Each character's call loads the cursor column the call
// before stored, and the processor hands a stored value straight on to a
// load through the same register and offset, where through the fixed
// address the load waited for the store (PrintingWithoutScroll,
// bench/automaton/automaton_bench.cpp).
pc::Machine& the_machine() {
  pc::Machine* m = &pc::machine();
  asm("" : "+r"(m));  // from here on only a register's value, as the compiler sees it
  return *m;
}

pc::ConsoleState& console() {
  return the_machine().console;
}

pc::BiosCursor cursor_position() {
  const pc::Machine& m = the_machine();
  return {static_cast<std::uint8_t>(m.cursor_column), static_cast<std::uint8_t>(m.cursor_row)};
}

void place_cursor(pc::BiosCursor cursor) {
  pc::bios_store_cursor_position(cursor.column, cursor.row);
}

void whole_screen_window() {
  pc::ConsoleState& c = console();
  c.window_left = 0;
  c.window_top = 0;
  c.window_right = static_cast<std::uint8_t>(pc::bios_columns() - 1);
  c.window_bottom = static_cast<std::uint8_t>(pc::bios_rows() - 1);
}

void line_feed(pc::BiosCursor& cursor) {
  const pc::ConsoleState& c = console();
  if (cursor.row < c.window_bottom) {
    ++cursor.row;
  } else {
    pc::bios_scroll_up(1, c.attribute, c.window_left, c.window_top, c.window_right, c.window_bottom);
  }
}

// A printing character's cell, in the current attribute.
void fill_cell(pc::BiosCursor cursor, std::uint8_t character) {
  std::uint8_t* cell = pc::text_window() + 2 * (std::size_t{cursor.row} * pc::bios_columns() + cursor.column);
  cell[0] = character;
  cell[1] = console().attribute;
}

// A printing character: its cell, then the cursor one on.
void put_cell(pc::BiosCursor& cursor, std::uint8_t character) {
  fill_cell(cursor, character);
  if (cursor.column < console().window_right) [[likely]] {
    ++cursor.column;
  } else {
    cursor.column = console().window_left;
    line_feed(cursor);
  }
}

void output(pc::BiosCursor& cursor, std::uint8_t character) {
  if (character > '\r') [[likely]] {  // above every control character the console acts on
    put_cell(cursor, character);
    return;
  }
  switch (character) {
    case '\r':
      cursor.column = console().window_left;
      break;
    case '\n':
      line_feed(cursor);
      break;
    case '\b':
      if (cursor.column > console().window_left) --cursor.column;
      break;
    case 0x07:
      pc::speaker_beep();
      break;
    default:
      put_cell(cursor, character);
  }
}

// The characters from the cursor, which moves on once they are all written: a
// turn of the front end within the write (a scroll's) sees where the write
// began. Then the front end's turn when one is due.
void write_unchecked(const std::uint8_t* text, std::size_t length) {
  pc::BiosCursor cursor = cursor_position();
  for (std::size_t i = 0; i < length; ++i) output(cursor, text[i]);
  place_cursor(cursor);
  pc::service_turn();
}

// Ctrl-Break, looked at by every write and key read: the keyboard buffer is
// emptied, "^C" and a line end written, and the program ends.
void watch_break() {
  if (!pc::take_break()) return;
  pc::flush_keyboard();
  console().pending_scan_code = 0;
  static constexpr std::uint8_t CARET_C[] = {'^', 'C', '\r', '\n'};
  write_unchecked(CARET_C, sizeof CARET_C);
  pc::dos_exit(EXIT_CTRL_BREAK);
}

}  // namespace

void stop_on_break() {
  watch_break();
}

namespace {

void write(const std::uint8_t* text, std::size_t length) {
  watch_break();
  write_unchecked(text, length);
}

void echo(std::uint8_t character) {
  write(&character, 1);
}

void erase_one(std::size_t& length) {
  if (length == 0) return;
  --length;
  static constexpr std::uint8_t RUB_OUT[] = {'\b', ' ', '\b'};
  write(RUB_OUT, sizeof RUB_OUT);
}

bool bring_back_one(std::size_t& length) {
  const auto& line_buffer = console().line_buffer;
  if (length >= LINE_LIMIT || line_buffer[length] < BLANK) return false;
  echo(line_buffer[length]);
  ++length;
  return true;
}

}  // namespace

void console_start() {
  const std::uint8_t mode = pc::bios_video_mode();
  if (!(mode <= 3 || mode == 7)) pc::bios_set_mode(3);
  pc::ConsoleState& c = console();
  c.startup_attribute = pc::bios_attribute_at_cursor() & 0x7F;
  c.attribute = c.startup_attribute;
  whole_screen_window();
}

void select_text_mode(std::uint16_t mode) {
  pc::bios_set_mode(static_cast<std::uint8_t>(mode & 0xFF));
  if ((mode & 0x100) != 0) pc::bios_load_8x8_font();
  whole_screen_window();
  console().attribute = console().startup_attribute;
  clear_window();
}

void clear_window() {
  const pc::ConsoleState& c = console();
  pc::bios_scroll_up(0, c.attribute, c.window_left, c.window_top, c.window_right, c.window_bottom);
  place_cursor({c.window_left, c.window_top});
  pc::service_turn();
}

void move_cursor(int column, int row) {
  const pc::ConsoleState& c = console();
  const int x = c.window_left + column - 1;
  const int y = c.window_top + row - 1;
  if (column < 1 || row < 1 || x > c.window_right || y > c.window_bottom) return;
  place_cursor({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
  pc::service_turn();
}

void set_text_colour(std::uint8_t colour) {
  if (colour > 15) colour = (colour & 0x0F) | 0x80;
  console().attribute = static_cast<std::uint8_t>((console().attribute & 0x70) | colour);
}

void put_text(const std::string& text) {
  write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

namespace {

// put_char for every case but a printing character that leaves the cursor on
// its row with no Ctrl-Break pending.
[[gnu::noinline]] void put_char_out_of_line(char character) {
  const auto byte = static_cast<std::uint8_t>(character);
  watch_break();
  write_unchecked(&byte, 1);
}

}  // namespace

// The commonest case first, where the loops that print cell after cell call
// it (the linker's optimisation puts it in line there): a printing character
// that leaves the cursor on its row, with no Ctrl-Break pending; every other
// case out of line. The cell is one 16-bit store, the column (a whole word)
// stored back on its own, so that the next call's load takes it from that
// store.
void put_char(char character) {
  const auto byte = static_cast<std::uint8_t>(character);
  pc::Machine& m = the_machine();
  const int column = m.cursor_column;
  if (!m.break_pending && byte > '\r' && column < m.console.window_right) [[likely]] {
    // Unsigned: its widening to an index costs nothing.
    const unsigned cell =
        2U * (static_cast<unsigned>(m.cursor_row) * m.columns + static_cast<unsigned>(column));
    const std::array<std::uint8_t, 2> character_and_attribute = {byte, m.console.attribute};
    std::memcpy(&m.text_memory[cell], character_and_attribute.data(), character_and_attribute.size());
    m.cursor_column = column + 1;
    pc::service_turn();
    return;
  }
  put_char_out_of_line(character);
}

void new_line() {
  static constexpr std::uint8_t LINE_END[] = {'\r', '\n'};
  write(LINE_END, sizeof LINE_END);
}

std::string get_line(std::size_t max) {
  std::size_t length = 0;
  for (;;) {
    const std::uint8_t key = take_key();
    switch (key) {
      case 0:
        take_key();  // an extended key: its scan code goes too, unused
        break;
      case KEY_BACKSPACE:
      case KEY_CTRL_S:
        erase_one(length);
        break;
      case KEY_ESC:
      case KEY_CTRL_A:
        while (length > 0) erase_one(length);
        break;
      case KEY_CTRL_D:
        bring_back_one(length);
        break;
      case KEY_CTRL_F:
        while (bring_back_one(length)) {
        }
        break;
      case KEY_ENTER: {
        console().line_buffer[length] = KEY_ENTER;
        new_line();
        const std::size_t kept = length < max ? length : max;
        return {reinterpret_cast<const char*>(console().line_buffer.data()), kept};
      }
      default:
        if (key >= BLANK && length < LINE_LIMIT) {
          console().line_buffer[length++] = key;
          echo(key);
        }
    }
  }
}

bool key_waiting() {
  return console().pending_scan_code != 0 || pc::bios_key_waiting();
}

std::uint8_t take_key() {
  pc::ConsoleState& c = console();
  if (c.pending_scan_code != 0) {
    const std::uint8_t scan = c.pending_scan_code;
    c.pending_scan_code = 0;
    return scan;
  }
  watch_break();
  const auto key = pc::bios_read_key();
  if (!key) watch_break();
  const std::uint8_t character = key ? pc::key_character(*key) : 0;
  if (character == 0 && key) console().pending_scan_code = pc::key_scan(*key);
  return character;
}

void pause_ms(std::uint32_t ms) {
  pc::clock_pause_ms(ms);
}

void end_program(std::uint8_t code) {
  pc::dos_exit(code);
}

void error_stop(std::uint8_t number, const char* location) {
  char line[160];
  std::snprintf(line, sizeof line, "Runtime error %03u at %s.\r\n", number, location);
  pc::dos_write_standard_output(line);
  pc::dos_exit(number);
}
