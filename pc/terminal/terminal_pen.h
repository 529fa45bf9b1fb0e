// The terminal's cursor and colours as the bytes so far left them, and the
// bytes that draw the changed cells from there: the cursor moved the shortest
// way, a colour sent only where the next cell needs another one (a blank needs
// no foreground), a few unchanged cells written again where that costs less
// than a move. Autowrap is off (terminal_modes.h): writing in the last column
// leaves the cursor there, or somewhere a terminal chooses.
#pragma once

#include <span>
#include <string>

#include "pc/terminal/cell_diff.h"
#include "pc/terminal/terminal_grid.h"
#include "pc/terminal/text_frame.h"

namespace pc::terminal {

class TerminalPen {
 public:
  // The cells of `changes` written as `wanted` has them.
  void write_changes(const TerminalGrid& wanted, std::span<const CellChange> changes, std::string& out);

  // The terminal's rows `top` to `top + rows - 1` (from 0) of its
  // `terminal_rows` moved up by `distance` rows; the rows brought in at the
  // bottom are in the terminal's default colours.
  void scroll_up(int top, int rows, int terminal_rows, int distance, std::string& out);

  // The whole terminal erased in `background`, the cursor at its top left corner.
  void erase_screen(SentColour background, std::string& out);

  // The cursor shown at `row`, `column` (from 0) in `form` (not hidden), or hidden.
  void show_cursor(int row, int column, CursorForm form, std::string& out);
  void hide_cursor(std::string& out);
  // Whether the cursor is shown, and its shape, are no longer known: it is
  // hidden by the next drawing, and its shape sent again.
  void forget_cursor();

 private:
  void move_to(int row, int column, std::string& out);
  void set_colours(const GridCell& cell, std::string& out);
  void write_cell(const GridCell& cell, int terminal_columns, std::string& out);

  SentColour foreground_ = DEFAULT_COLOUR;
  SentColour background_ = DEFAULT_COLOUR;
  int cursor_row_ = -1;  // from 0; -1: not known
  int cursor_column_ = -1;
  bool cursor_shown_ = false;
  CursorForm cursor_form_ = CursorForm::hidden;  // the shape last sent; hidden: none

  // The terminal's own default colour (after SGR 0), which no cell has.
  static constexpr SentColour DEFAULT_COLOUR = 0xFFFFFFFE;
};

}  // namespace pc::terminal
