// What the terminal should show for a machine state from a headless run's
// dump, and the comparison with what tmux shows.
#pragma once

#include <string>
#include <vector>

#include "pc/screen/raster.h"
#include "pc/terminal/terminal_colour.h"
#include "tests/e2e/terminal/tmux_session.h"

namespace terminal_e2e {

struct ExpectedCell {
  std::string character;  // UTF-8; " " where nothing of the foreground shows
  pc::Rgb888 foreground;  // not compared for " "
  pc::Rgb888 background;
};
using ExpectedScreen = std::vector<std::vector<ExpectedCell>>;

// The text screen of a dump (text.bin, dac.bin), in the default attribute palette.
ExpectedScreen expected_text(const std::string& dump, int columns, int rows);
// The mode 13h picture of a dump (graphics.bin, dac.bin) in block symbols in
// a terminal of `columns` x `rows` cells of twice their width in height, its
// colours chosen at `depth`.
ExpectedScreen expected_blocks(const std::string& dump, int columns, int rows,
                               pc::terminal::ColourDepth depth = pc::terminal::ColourDepth::truecolour);

// The cells of `shown` from (first_row, first_column) that differ from
// `expected`, as lines "row R column C: ...", at most `most`; empty when all match.
std::string differences(const ShownScreen& shown, const ExpectedScreen& expected, int first_row = 0,
                        int first_column = 0, std::size_t most = 8);

// The cells of `shown` outside the rectangle of `columns` x `rows` cells from
// (first_row, first_column) that are not blank on black, as for differences();
// tmux does not show the colour of erased cells, which pass.
std::string not_black_outside(const ShownScreen& shown, int first_row, int first_column, int columns,
                              int rows, std::size_t most = 8);

}  // namespace terminal_e2e
