// One hash a row of the terminal grid, so that a row can be found again
// where a scroll has moved it (scroll_detection.h) without comparing cells.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/terminal/terminal_grid.h"

namespace pc::terminal {

// `hashes` becomes one hash a row of `grid`, from the top.
void hash_rows(const TerminalGrid& grid, std::vector<std::uint64_t>& hashes);

}  // namespace pc::terminal
