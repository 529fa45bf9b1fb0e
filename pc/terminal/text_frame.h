// One picture of character cells as the terminal should show it: what the
// emulated screen is read into (emulated_screen.h, pixel_output.h) and what
// the screen writer draws (screen_writer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/vga/colour.h"

namespace pc::terminal {

// One character cell as it should look: its CP437 code (below 100h) or, for
// the pictures drawn in cells (block_picture.h), the Unicode code point of a
// Block Elements symbol; and its colours.
struct Cell {
  std::uint32_t code = 0x20;
  Rgb888 foreground;
  Rgb888 background;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Codes that draw nothing: NUL, space, and FFh (a no-break space).
constexpr bool is_blank(std::uint32_t code) {
  return code == 0x00 || code == 0x20 || code == 0xFF;
}

enum class CursorForm { hidden, underline, block };

// One whole picture of cells, row by row, with the cursor (column and row from 0).
struct TextFrame {
  int columns = 0;
  int rows = 0;
  std::vector<Cell> cells;
  int cursor_column = 0;
  int cursor_row = 0;
  CursorForm cursor = CursorForm::hidden;

  void resize(int new_columns, int new_rows) {
    columns = new_columns;
    rows = new_rows;
    cells.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  }
  Cell& at(int column, int row) { return cells[static_cast<std::size_t>(row * columns + column)]; }
  const Cell& at(int column, int row) const {
    return cells[static_cast<std::size_t>(row * columns + column)];
  }
};

}  // namespace pc::terminal
