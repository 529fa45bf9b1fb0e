// The text console: a window on the colour text screen with a current
// attribute, output written straight into text memory at B800h, line input
// over the BIOS keyboard, pauses and the stops.
#include "console/console.h"

#include <array>
#include <cstdio>

#include "pc/bios/keyboard.h"
#include "pc/bios/video.h"
#include "pc/dos/files.h"
#include "pc/dos/process.h"
#include "pc/host/clock.h"
#include "pc/host/services.h"

ConsoleState TheConsole;

namespace {

constexpr std::uint8_t BLANK = 0x20;
constexpr std::size_t LINE_LIMIT = 126;
constexpr std::uint8_t EXIT_CTRL_BREAK = 255;

// Keys of the line editor.
constexpr std::uint8_t KEY_CTRL_A = 0x01;
constexpr std::uint8_t KEY_CTRL_D = 0x04;
constexpr std::uint8_t KEY_CTRL_F = 0x06;
constexpr std::uint8_t KEY_BACKSPACE = 0x08;
constexpr std::uint8_t KEY_ENTER = 0x0D;
constexpr std::uint8_t KEY_CTRL_S = 0x13;
constexpr std::uint8_t KEY_ESC = 0x1B;

std::uint8_t StartupAttribute = 0x07;
// The scan code an extended key leaves for the next take_key.
std::uint8_t PendingScanCode = 0;
// The line editor's buffer: what earlier input left there can be brought back.
std::array<std::uint8_t, LINE_LIMIT + 1> LineBuffer{};

// The cursor at a screen position, with its row's offsets for the current
// width and window.
void keep_cursor(pc::BiosCursor cursor) {
  ConsoleState& console = console_record();
  const std::uint32_t row_start = 2U * cursor.row * pc::bios_columns();
  console.cursor = {row_start + 2U * cursor.column, row_start + 2U * console.window.right, row_start,
                    cursor.row};
}

// The cursor moved by the console: the BIOS is told at the next hand-over.
void place_cursor(pc::BiosCursor cursor) {
  keep_cursor(cursor);
  console_record().told_cell = ConsoleState::NOT_TOLD;
}

pc::BiosCursor cursor_position() {
  const ConsoleCursor& kept = console_record().cursor;
  return {static_cast<std::uint8_t>((kept.cell - kept.row_start) / 2), static_cast<std::uint8_t>(kept.row)};
}

void whole_screen_window() {
  console_record().window = {0, 0, static_cast<std::uint8_t>(pc::bios_columns() - 1),
                             static_cast<std::uint8_t>(pc::bios_rows() - 1)};
  keep_cursor(cursor_position());  // the window's right edge on the cursor's row
}

void line_feed(pc::BiosCursor& cursor) {
  const ConsoleWindow& w = console_record().window;
  if (cursor.row < w.bottom) {
    ++cursor.row;
  } else {
    pc::bios_scroll_up(1, console_record().attribute, w.left, w.top, w.right, w.bottom);
  }
}

// A printing character's cell, in the current attribute.
void fill_cell(pc::BiosCursor cursor, std::uint8_t character) {
  std::uint8_t* cell = pc::text_window() + 2 * (std::size_t{cursor.row} * pc::bios_columns() + cursor.column);
  cell[0] = character;
  cell[1] = console_record().attribute;
}

// A printing character: its cell, then the cursor one on.
void put_cell(pc::BiosCursor& cursor, std::uint8_t character) {
  fill_cell(cursor, character);
  if (cursor.column < console_record().window.right) [[likely]] {
    ++cursor.column;
  } else {
    cursor.column = console_record().window.left;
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
      cursor.column = console_record().window.left;
      break;
    case '\n':
      line_feed(cursor);
      break;
    case '\b':
      if (cursor.column > console_record().window.left) --cursor.column;
      break;
    case 0x07:
      pc::speaker_beep();
      break;
    default:
      put_cell(cursor, character);
  }
}

// The characters from the cursor, which the console keeps moved on; a turn
// of the front end within the write (a scroll's) sees where the write began.
// Then the front end's turn when one is due.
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
  PendingScanCode = 0;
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
  if (length >= LINE_LIMIT || LineBuffer[length] < BLANK) return false;
  echo(LineBuffer[length]);
  ++length;
  return true;
}

}  // namespace

void console_sync_cursor() {
  ConsoleState& console = console_record();
  if (console.cursor.cell == console.told_cell) return;
  console.told_cell = console.cursor.cell;
  const pc::BiosCursor cursor = cursor_position();
  pc::bios_store_cursor_position(cursor.column, cursor.row);
}

void console_follow_bios_cursor() {
  keep_cursor(pc::bios_cursor_position());
  console_record().told_cell = console_record().cursor.cell;
}

void console_start() {
  const std::uint8_t mode = pc::bios_video_mode();
  if (!(mode <= 3 || mode == 7)) pc::bios_set_mode(3);
  pc::defer_cursor_to(console_sync_cursor);
  console_follow_bios_cursor();
  StartupAttribute = pc::bios_attribute_at_cursor() & 0x7F;
  console_record().attribute = StartupAttribute;
  whole_screen_window();
}

void select_text_mode(std::uint16_t mode) {
  pc::bios_set_mode(static_cast<std::uint8_t>(mode & 0xFF));
  if ((mode & 0x100) != 0) pc::bios_load_8x8_font();
  console_follow_bios_cursor();
  whole_screen_window();
  console_record().attribute = StartupAttribute;
  clear_window();
}

void clear_window() {
  const ConsoleWindow& w = console_record().window;
  pc::bios_scroll_up(0, console_record().attribute, w.left, w.top, w.right, w.bottom);
  place_cursor({w.left, w.top});
  pc::service_turn();
}

void move_cursor(int column, int row) {
  const ConsoleWindow& w = console_record().window;
  const int x = w.left + column - 1;
  const int y = w.top + row - 1;
  if (column < 1 || row < 1 || x > w.right || y > w.bottom) return;
  place_cursor({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
  pc::service_turn();
}

void set_text_colour(std::uint8_t colour) {
  if (colour > 15) colour = (colour & 0x0F) | 0x80;
  console_record().attribute = static_cast<std::uint8_t>((console_record().attribute & 0x70) | colour);
}

void put_text(const std::string& text) {
  write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

[[gnu::noinline]] void put_char_out_of_line(char character) {
  const auto byte = static_cast<std::uint8_t>(character);
  watch_break();
  write_unchecked(&byte, 1);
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
        LineBuffer[length] = KEY_ENTER;
        new_line();
        const std::size_t kept = length < max ? length : max;
        return {reinterpret_cast<const char*>(LineBuffer.data()), kept};
      }
      default:
        if (key >= BLANK && length < LINE_LIMIT) {
          LineBuffer[length++] = key;
          echo(key);
        }
    }
  }
}

bool key_waiting() {
  return PendingScanCode != 0 || pc::bios_key_waiting();
}

std::uint8_t take_key() {
  if (PendingScanCode != 0) {
    const std::uint8_t scan = PendingScanCode;
    PendingScanCode = 0;
    return scan;
  }
  watch_break();
  console_sync_cursor();  // the wait shows the screen
  const auto key = pc::bios_read_key();
  if (!key) watch_break();
  const std::uint8_t character = key ? pc::key_character(*key) : 0;
  if (character == 0 && key) PendingScanCode = pc::key_scan(*key);
  return character;
}

void pause_ms(std::uint32_t ms) {
  console_sync_cursor();  // the pause shows the screen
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
