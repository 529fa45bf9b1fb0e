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
// Pure: no terminal is touched, the bytes are appended to a string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/terminal/terminal_colour.h"
#include "pc/terminal/text_frame.h"

namespace pc::terminal {

// A place on the terminal, from 1 as the terminal counts.
struct TerminalPlace {
  int row = 1;
  int column = 1;
};

class ScreenWriter {
 public:
  explicit ScreenWriter(ColourDepth depth) : depth_(depth) {}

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
  [[nodiscard]] int rows_used() const { return shown_rows_; }
  // True when the last frame did not fit and a smaller view of it was shown:
  // its rows and columns from these (from 0) on the terminal's first rows.
  [[nodiscard]] bool showing_part() const { return showing_part_; }
  [[nodiscard]] int first_row_shown() const { return first_row_; }
  [[nodiscard]] int first_column_shown() const { return first_column_; }
  // The terminal row (from 1) of the line that says so; 0 when there is none.
  [[nodiscard]] int message_row() const { return showing_part_ ? grid_rows_ : 0; }

  // Appends the bytes that erase the whole terminal in black (before a
  // picture); the writer's state follows them, and forget() is still needed.
  void append_black_screen(std::string& out);

 private:
  // A cell as the terminal was given it: code and colours in the form sent.
  struct ShownCell {
    std::uint32_t code = 0;
    std::uint32_t foreground = 0;
    std::uint32_t background = 0;
    friend bool operator==(const ShownCell&, const ShownCell&) = default;
  };

  std::uint32_t terminal_colour(Rgb888 colour) const;
  void compose(const TextFrame& frame);
  void choose_view(const TextFrame& frame);
  int scroll_distance() const;
  void scroll_up(int distance, std::string& out);
  void write_changed_cells(std::string& out);
  void move_to(int row, int column, std::string& out);
  void set_colours(const ShownCell& cell, std::string& out);
  void place_cursor(const TextFrame& frame, std::string& out);

  ColourDepth depth_;
  int terminal_columns_ = 80;
  int terminal_rows_ = 24;
  bool screen_known_ = false;  // the terminal holds what shown_ says
  int asked_columns_ = 0;      // the frame's size when the terminal was last asked to grow
  int asked_rows_ = 0;

  // What the terminal shows (shown_) and what it should show (wanted_), the
  // whole terminal: the part of the frame in view, centred, black around it
  // and, when the frame does not fit, a message row at the bottom.
  int grid_columns_ = 0;
  int grid_rows_ = 0;
  // The rows and columns of the grid that show the frame, from these (from 0).
  int view_rows_ = 0;
  int view_columns_ = 0;
  int view_top_ = 0;
  int view_left_ = 0;
  std::vector<ShownCell> shown_;
  std::vector<ShownCell> wanted_;
  std::vector<std::uint64_t> shown_row_hash_;
  std::vector<std::uint64_t> wanted_row_hash_;

  // The part of the frame in view.
  int first_row_ = 0;
  int first_column_ = 0;
  int frame_columns_ = 0;
  int frame_rows_ = 0;
  bool showing_part_ = false;
  int shown_rows_ = 0;

  // The terminal's state as the bytes so far left it.
  std::uint32_t current_foreground_ = 0xFFFFFFFE;  // the terminal's default colour
  std::uint32_t current_background_ = 0xFFFFFFFE;
  int cursor_row_ = -1;  // from 0; -1: not known
  int cursor_column_ = -1;
  bool cursor_shown_ = false;
  CursorForm cursor_form_sent_ = CursorForm::hidden;
  TerminalPlace cursor_place_;
};

}  // namespace pc::terminal
