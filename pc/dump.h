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
//                 as UTF-8, trailing blanks kept; empty in a graphics mode
//   screen.png    the visible screen as the window draws it, one pixel a dot
#pragma once

#include <cstdint>
#include <string>

#include "pc/machine.h"

namespace pc {

std::string state_json(const Machine& machine, int exit_code);
std::string screen_text(const Machine& machine);

// Creates the directory when missing; false with the reason in `error`.
bool prepare_dump_directory(const std::string& directory, std::string& error);
bool write_dump(const Machine& machine, int exit_code, const std::string& directory, std::string& error);

}  // namespace pc
