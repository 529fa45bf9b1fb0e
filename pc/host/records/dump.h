// The machine-state dump (PC_DUMP=DIR), written at process end on every path.
//
//   state.json    exit_code, mode, columns, rows, font_height, cursor_column,
//                 cursor_row (from 1), cursor_shape, clock_ms, keys_waiting
//                 (the keys still in the buffer, each "CC SS": character and
//                 scan code in hex, oldest first), stdout
//   text.bin      the 32,768 bytes of the text window
//   graphics.bin  the 65,536 bytes of the graphics window
//   dac.bin       the 256 DAC registers, red, green, blue each, 768 bytes
//   screen.txt    in a text mode: the visible screen, one line per row, CP437
//                 as UTF-8 (00h a blank), trailing blanks kept; empty in a
//                 graphics mode
//   screen.png    the visible screen as the window draws it, one pixel a dot
//                 (blink phase: everything shown)
//
// state.json is pretty-printed, one key per line, in the order above. Its
// stdout escapes \" \\ \n \r \t, other bytes below 20h and 7Fh as \u00XX, so
// every byte below 80h reads back as itself; bytes 80h-FFh are their CP437
// characters in UTF-8 (the text as the screen would show it, e.g. DBh "█").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine/machine.h"

namespace pc {

std::string state_json(const Machine& machine, int exit_code);
std::string screen_text(const Machine& machine);

// Creates the directory (and missing parents) when missing; false with the
// reason in `error` when it cannot, or when the path is not a directory or not
// writable. Errors are one line naming the path, without the setting's name.
bool prepare_dump_directory(const std::string& directory, std::string& error);
// Writes all six files into the prepared directory, each one even when an
// earlier one failed. Returns one line for each file not written in full,
// `could not write PATH: REASON`; none when all were.
std::vector<std::string> write_dump(const Machine& machine, int exit_code, const std::string& directory);

}  // namespace pc
