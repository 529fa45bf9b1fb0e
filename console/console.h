// The text console both programs write through: a window on the colour text
// screen, a current attribute, output, line input, keys, pauses and stops.
// Columns and rows count from 1 within the window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "pc/host/services.h"
#include "pc/machine/machine.h"

// The window, in screen positions from 0.
struct ConsoleWindow {
  std::uint8_t left = 0;
  std::uint8_t top = 0;
  std::uint8_t right = 79;
  std::uint8_t bottom = 24;
};

// The cursor as the console keeps it: the offset of its cell in text memory
// (2 * (row * columns + column), screen positions from 0), with the offsets
// of its row's first cell and of the window's right edge on its row. A
// printing character before that edge is a compare, one 16-bit store and an
// add; the offset is a whole word: put_char's load of it takes the word the
// call before stored.
struct ConsoleCursor {
  std::uint32_t cell = 0;
  std::uint32_t edge = 0;
  std::uint32_t row_start = 0;
  std::uint32_t row = 0;
};

// What every character written reaches, together: the cursor, kept here and
// written to the BIOS only where it can be observed (console_sync_cursor),
// the window and the attribute. Only the console (console/console.cpp and
// put_char below) reaches it, through console_record().
struct ConsoleState {
  ConsoleCursor cursor;
  // The cell the BIOS was last told, or that the console took from it; the
  // cursor has moved since where the two differ. A placement sets NOT_TOLD;
  // after it the cell only grows (put_char), so a step never comes back to
  // the cell told.
  static constexpr std::uint32_t NOT_TOLD = UINT32_MAX;
  std::uint32_t told_cell = NOT_TOLD;
  std::uint8_t attribute = 0x07;
  ConsoleWindow window;
};
extern ConsoleState TheConsole;

// The record as the console's calls reach it: through a register, not at its
// fixed address. Each character's call loads the column the call before
// stored, and the processor hands a stored word straight on to a load
// through the same register, where through the fixed address the load waited
// for the store (PrintingWithoutScroll, bench/automaton/automaton_bench.cpp).
inline ConsoleState& console_record() {
  ConsoleState* record = &TheConsole;
  asm("" : "+r"(record));  // from here on only a register's value, as the compiler sees it
  return *record;
}

// Runs first: a display in no text mode (0-3, 7) gets mode 3; the attribute
// under the cursor, bit 7 cleared, becomes the start-up and current attribute;
// the window is the whole screen; Ctrl-Break is watched from now on.
void console_start();

// The console writes from its own copy of the cursor and sets the BIOS's
// only where the cursor can be observed: console_sync_cursor, which the
// machine calls (see defer_cursor_to in pc/host/services.h) before every
// turn of a front end or the recording, before the BIOS reads or moves the
// cursor and on the way out, and the console before its pauses and key and
// file reads. The console's other services that let the BIOS move the cursor
// (a mode set, the console device's echo) follow it afterwards.
void console_sync_cursor();
void console_follow_bios_cursor();

// 3: 80x25 colour; 103h: mode 3 with the 8x8 font, 80x50. Clears the screen,
// cursor top-left, window the whole screen, attribute the start-up one.
void select_text_mode(std::uint16_t mode);

void clear_window();
void move_cursor(int column, int row);
// attribute = (attribute AND 70h) OR colour; a colour above 15 blinks.
void set_text_colour(std::uint8_t colour);

void put_text(const std::string& text);
void put_char(char character);
// put_char for every case but a printing character that leaves the cursor on
// its row with no Ctrl-Break pending.
void put_char_out_of_line(char character);
void new_line();

// Edits one line with echo (at most 126 characters); gives its first `max`.
std::string get_line(std::size_t max);

bool key_waiting();
// Waits for a key and takes it; an extended key gives 0, then its scan code.
std::uint8_t take_key();

void pause_ms(std::uint32_t ms);

// Ctrl-Break as every write and key read, and every file read, looks at it:
// when pending, "^C" and a line end are written and the program ends (255).
void stop_on_break();

// Stops the program through error_stop when an input/output error is pending.
void check_io();
[[noreturn]] void end_program(std::uint8_t code);
// "Runtime error NNN at LOCATION." and a line end on standard output; exit code NNN.
[[noreturn]] void error_stop(std::uint8_t number, const char* location);

// The commonest case in line, where the loops that print cell after cell
// call it: a printing character that leaves the cursor on its row, with no
// Ctrl-Break pending; every other case out of line. The cell is one 16-bit
// store at the cursor's offset, the offset stored back as a whole word, so
// that the next call's load takes it from that store (a generation's row).
inline void put_char(char character) {
  const auto byte = static_cast<std::uint8_t>(character);
  pc::Machine& m = pc::machine();
  ConsoleState& console = console_record();
  const std::uint32_t cell = console.cursor.cell;
  const std::uint8_t attribute = console.attribute;
  if (!m.break_pending && byte > '\r' && cell < console.cursor.edge) [[likely]] {
    const std::array<std::uint8_t, 2> character_and_attribute = {byte, attribute};
    std::memcpy(&m.text_memory[cell], character_and_attribute.data(), character_and_attribute.size());
    console.cursor.cell = cell + 2;
    pc::service_turn();
    return;
  }
  put_char_out_of_line(character);
}
