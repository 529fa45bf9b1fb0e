// The emulated screen as terminal bytes: cells in, escape sequences out.
//
// The writer keeps what it last drew (characters and the colours as the
// terminal got them) and sends only the cells that differ, changing the
// foreground and background colours only where the next cell needs another
// one. When the picture has moved up by whole rows (a scrolling console), it
// scrolls the terminal (delete lines inside a scroll region) and redraws only
// what the scroll did not bring. Each frame is wrapped in synchronized output
// (DEC private mode 2026), so a terminal that has it never shows half a frame.
//
// The frame is centred in the terminal, everything around it black, as the
// monitor's border was. A terminal smaller than the frame shows the rows and
// columns around the emulated cursor; its last line then says that it is
// smaller than the screen.
// The terminal is asked to grow once for each size of frame that does not fit.
// When the part shown moves, everything is drawn again, the line included.
// Autowrap is off while the writer draws (terminal_modes.h), so nothing wraps.
//
// Its parts, in the order of a frame: the part of the frame in view
// (screen_view.h), the terminal grid it makes (terminal_grid.h), the rows'
// hashes (row_hash.h) and from them a scroll (scroll_detection.h), the cells
// that differ (cell_diff.h), and the bytes that draw them (terminal_pen.h).
//
// Pure: no terminal is touched, the bytes are appended to a string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/terminal/cell_diff.h"
#include "pc/terminal/screen_view.h"
#include "pc/terminal/terminal_colour.h"
#include "pc/terminal/terminal_grid.h"
#include "pc/terminal/terminal_pen.h"
#include "pc/terminal/text_frame.h"

namespace pc::terminal {

// A place on the terminal, from 1 as the terminal counts.
struct TerminalPlace {
  int row = 1;
  int column = 1;
};

class ScreenWriter {
 public:
  // `erases_in_colour`: the terminal's erases take the background colour
  // (capabilities.h); otherwise every blank is written as a space.
  explicit ScreenWriter(ColourDepth depth, bool erases_in_colour = true)
      : depth_(depth), erases_in_colour_(erases_in_colour) {}

  // The terminal's size; the next frame is drawn whole.
  void set_terminal_size(int columns, int rows);
  // The terminal's content is not what the writer last drew (after Ctrl+Z and
  // fg, or after a picture): the next frame clears the screen and is drawn whole.
  void forget();

  // Appends the bytes that turn the last frame drawn into `frame`; nothing
  // when the terminal would look the same.
  void draw(const TextFrame& frame, std::string& out);

  // Where the emulated cursor of the last frame is on the terminal (for the
  // host cursor at the end), and where the first line below the drawing is.
  [[nodiscard]] TerminalPlace cursor_place() const { return cursor_place_; }
  [[nodiscard]] int rows_used() const { return view_.top + view_.rows; }
  // True when the last frame did not fit and a smaller view of it was shown:
  // its rows and columns from these (from 0) on the terminal's first rows.
  [[nodiscard]] bool showing_part() const { return view_.showing_part; }
  [[nodiscard]] int first_row_shown() const { return view_.first_row; }
  [[nodiscard]] int first_column_shown() const { return view_.first_column; }
  // The terminal row (from 1) of the line that says so; 0 when there is none.
  [[nodiscard]] int message_row() const { return view_.showing_part ? shown_.rows : 0; }
  // The bytes that paint that line black, as the border, space by space;
  // empty when there is none.
  [[nodiscard]] std::string message_repaint() const;
  // The size the terminal was last asked to grow to (columns, rows); 0 when never.
  [[nodiscard]] int grown_columns() const { return grown_columns_; }
  [[nodiscard]] int grown_rows() const { return grown_rows_; }

  // Appends the bytes that erase the whole terminal in black (before a
  // picture), every cell written as a black space where erases do not take
  // the colour; the writer's state follows them, and forget() is still needed.
  void append_black_screen(std::string& out);

 private:
  void place_cursor(const TextFrame& frame, std::string& out);

  ColourDepth depth_;
  bool erases_in_colour_;
  int terminal_columns_ = 80;
  int terminal_rows_ = 24;
  bool screen_known_ = false;  // the terminal holds what shown_ says
  int asked_columns_ = 0;      // the frame's size when the terminal was last asked to grow
  int asked_rows_ = 0;
  int grown_columns_ = 0;  // the size asked for then
  int grown_rows_ = 0;

  ScreenView view_;
  // What the terminal shows and what it should show, and their rows' hashes.
  TerminalGrid shown_;
  TerminalGrid wanted_;
  std::vector<std::uint64_t> shown_row_hashes_;
  std::vector<std::uint64_t> wanted_row_hashes_;
  std::vector<CellChange> changes_;
  TerminalPen pen_;
  TerminalPlace cursor_place_;
};

}  // namespace pc::terminal
