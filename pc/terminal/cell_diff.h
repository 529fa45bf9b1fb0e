// Where the terminal grid to draw differs from the one shown: the stretches
// of each row to write, and the runs of blanks to erase instead.
#pragma once

#include <vector>

#include "pc/terminal/terminal_grid.h"

namespace pc::terminal {

// Cells `column` to `column + length - 1` of `row` (from 0) to draw.
struct CellChange {
  enum class Kind {
    write,  // each cell written
    erase,  // blanks of one background, erased (ECH) in it: some may be unchanged
  };
  Kind kind = Kind::write;
  int row = 0;
  int column = 0;
  int length = 0;
  friend bool operator==(const CellChange&, const CellChange&) = default;
};

// The changes that turn `shown` into `wanted` (of the same size), row by row
// from the top, each row from the left; no erase unless `may_erase` (the
// terminal's erase takes the background colour).
void diff_cells(const TerminalGrid& shown, const TerminalGrid& wanted, bool may_erase,
                std::vector<CellChange>& changes);

}  // namespace pc::terminal
