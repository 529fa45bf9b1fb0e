#include "pc/terminal/terminal_grid.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace pc::terminal {
namespace {

// The message row when the terminal is smaller than the screen: black on light grey.
constexpr Rgb888 MESSAGE_FOREGROUND{0, 0, 0};
constexpr Rgb888 MESSAGE_BACKGROUND{170, 170, 170};

void compose_message(const TextFrame& frame, const ScreenView& view, ColourDepth depth, TerminalGrid& grid) {
  // The longest of these that fits the terminal's width; the last cut short where none does.
  static constexpr const char* FORMS[] = {
      " Terminal %dx%d is smaller than the %dx%d screen: rows %d-%d shown ",
      " Terminal %dx%d < screen %dx%d: rows %d-%d ",
      " %dx%d < %dx%d: rows %d-%d ",
      " %dx%d < %dx%d ",
  };
  char text[160];
  for (const char* form : FORMS) {
    const int length = std::snprintf(text, sizeof text, form, grid.columns, grid.rows, frame.columns,
                                     frame.rows, view.first_row + 1, view.first_row + view.rows);
    if (length <= grid.columns) break;
  }
  const std::string_view message(text);
  const SentColour foreground = sent_colour(MESSAGE_FOREGROUND, depth);
  const SentColour background = sent_colour(MESSAGE_BACKGROUND, depth);
  GridCell* line = grid.row(grid.rows - 1);
  for (int column = 0; column < grid.columns; ++column) {
    const auto at = static_cast<std::size_t>(column);
    const auto code = static_cast<std::uint8_t>(at < message.size() ? message[at] : ' ');
    line[column] = GridCell{code, code == ' ' ? background : foreground, background};
  }
}

}  // namespace

void compose_grid(const TextFrame& frame, const ScreenView& view, ColourDepth depth, int terminal_columns,
                  int terminal_rows, TerminalGrid& grid) {
  grid.columns = terminal_columns;
  grid.rows = terminal_rows;
  const SentColour black = sent_colour(BORDER, depth);
  grid.cells.assign(static_cast<std::size_t>(terminal_columns * terminal_rows), GridCell{0x20, black, black});
  for (int row = 0; row < view.rows; ++row) {
    GridCell* line = grid.row(view.top + row) + view.left;
    for (int column = 0; column < view.columns; ++column) {
      const Cell& cell = frame.at(view.first_column + column, view.first_row + row);
      GridCell& shown = line[column];
      shown.background = sent_colour(cell.background, depth);
      shown.foreground = sent_colour(cell.foreground, depth);
      shown.code = cell.code;
      if (is_blank(cell.code) || shown.foreground == shown.background) {
        shown.code = 0x20;
        shown.foreground = shown.background;
      }
    }
  }
  if (view.showing_part) compose_message(frame, view, depth, grid);
}

void scroll_grid_up(TerminalGrid& grid, int top, int rows, int distance) {
  GridCell* const first = grid.row(top);
  GridCell* const kept_end = grid.row(top + rows - distance);
  std::copy(grid.row(top + distance), grid.row(top + rows), first);
  std::fill(kept_end, grid.row(top + rows), UNKNOWN_CELL);
}

}  // namespace pc::terminal
