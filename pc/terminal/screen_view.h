// The part of the frame the terminal shows, and where on the terminal.
//
// A frame that fits is shown whole, centred. A frame larger than the terminal
// shows the rows and columns around the emulated cursor, moved only when the
// cursor leaves them, centred above the terminal's last row, which then says
// that the terminal is smaller than the screen.
#pragma once

#include "pc/terminal/text_frame.h"

namespace pc::terminal {

struct ScreenView {
  // The frame's first row and column shown (from 0), and how many are.
  int first_row = 0;
  int first_column = 0;
  int rows = 0;
  int columns = 0;
  // The terminal's row and column (from 0) that show the first ones.
  int top = 0;
  int left = 0;
  // The frame does not fit: a part of it is shown, and the last row says so.
  bool showing_part = false;
};

// The view of `frame` on a terminal of `terminal_columns` x `terminal_rows`,
// following on from `last`, the view of the frame before.
ScreenView choose_view(const ScreenView& last, const TextFrame& frame, int terminal_columns,
                       int terminal_rows);

// True when the part of the frame shown, or its place on the terminal, differs.
bool view_moved(const ScreenView& before, const ScreenView& after);

}  // namespace pc::terminal
