// The text console both programs write through: a window on the colour text
// screen, a current attribute, output, line input, keys, pauses and stops.
// Columns and rows count from 1 within the window. The console's variables
// (attributes, window, a pending scan code, the line buffer, the pending
// input/output error) are in the machine record (pc::ConsoleState), which the
// machine's reset sets; the cursor is the BIOS's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Runs first: a display in no text mode (0-3, 7) gets mode 3; the attribute
// under the cursor, bit 7 cleared, becomes the start-up and current attribute;
// the window is the whole screen; Ctrl-Break is watched from now on.
void console_start();

// 3: 80x25 colour; 103h: mode 3 with the 8x8 font, 80x50. Clears the screen,
// cursor top-left, window the whole screen, attribute the start-up one.
void select_text_mode(std::uint16_t mode);

void clear_window();
void move_cursor(int column, int row);
// attribute = (attribute AND 70h) OR colour; a colour above 15 blinks.
void set_text_colour(std::uint8_t colour);

void put_text(const std::string& text);
void put_char(char character);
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
