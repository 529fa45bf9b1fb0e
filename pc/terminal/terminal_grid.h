// The whole terminal as cells in the form sent: what it shows (as the writer
// last drew it) and what it should show. The part of the frame in view
// (screen_view.h), centred, black around it as the monitor's border was, and
// when the frame does not fit, a message row at the bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/terminal/screen_view.h"
#include "pc/terminal/terminal_colour.h"
#include "pc/terminal/text_frame.h"

namespace pc::terminal {

// A cell as the terminal was given it. A cell in which nothing of the
// foreground shows (a blank, or a character in its background colour) is a
// space whose foreground is its background, so that all such cells are one.
struct GridCell {
  std::uint32_t code = 0;
  SentColour foreground = 0;
  SentColour background = 0;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

// A cell whose content on the terminal is not known: equal to no cell drawn.
inline constexpr GridCell UNKNOWN_CELL{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
// Around the emulated screen.
inline constexpr Rgb888 BORDER{0, 0, 0};

struct TerminalGrid {
  int columns = 0;
  int rows = 0;
  std::vector<GridCell> cells;

  GridCell* row(int at) {
    return cells.data() + static_cast<std::size_t>(at) * static_cast<std::size_t>(columns);
  }
  const GridCell* row(int at) const {
    return cells.data() + static_cast<std::size_t>(at) * static_cast<std::size_t>(columns);
  }
};

// What a terminal of `terminal_columns` x `terminal_rows` should show of
// `frame` in `view`, its colours at `depth`.
void compose_grid(const TextFrame& frame, const ScreenView& view, ColourDepth depth, int terminal_columns,
                  int terminal_rows, TerminalGrid& grid);

// The grid after the terminal moved its rows `top` to `top + rows - 1` up
// by `distance` rows: the rows that came in at the bottom are not known.
void scroll_grid_up(TerminalGrid& grid, int top, int rows, int distance);

}  // namespace pc::terminal
