/*
 * Turns each text frame into the bytes that bring the terminal from the grid it shows to the grid
 * wanted. draw() composes the wanted grid, scrolls what it can, writes the cells that still
 * differ, then swaps the two grids so the next frame is compared with this one. pen_ carries
 * cursor state from call to call, so its record has to match the bytes really kept in the output.
 * After forget() or a new size the comparison is dropped and the next draw() starts from an erased
 * screen.
 */
#include "pc/terminal/screen_writer.h"

#include <algorithm>
#include <span>
#include <utility>

#include "pc/terminal/escape_sequences.h"
#include "pc/terminal/row_hash.h"
#include "pc/terminal/scroll_detection.h"

namespace pc::terminal {

// A size below 1 counts as 1, so the grid has at least one cell.
void ScreenWriter::set_terminal_size(int columns, int rows) {
  terminal_columns_ = std::max(columns, 1);
  terminal_rows_ = std::max(rows, 1);
  forget();
}

void ScreenWriter::forget() {
  screen_known_ = false;
  pen_.forget_cursor();
}

void ScreenWriter::place_cursor(const TextFrame& frame, std::string& out) {
  const int row = frame.cursor_row - view_.first_row;
  const int column = frame.cursor_column - view_.first_column;
  const bool in_view = row >= 0 && row < view_.rows && column >= 0 && column < view_.columns;
  // Counted from 1, while show_cursor() below gets places from 0: frame row 3, column 5 in an
  // unscrolled view at top 2, left 10 gives 6 and 16 here, 5 and 15 there. A cursor out of view is
  // placed in the row under the view, or the last row if there is none.
  cursor_place_ = in_view ? TerminalPlace{view_.top + row + 1, view_.left + column + 1}
                          : TerminalPlace{std::min(view_.top + view_.rows + 1, terminal_rows_), 1};
  if (frame.cursor == CursorForm::hidden || !in_view) {
    pen_.hide_cursor(out);
  } else {
    pen_.show_cursor(view_.top + row, view_.left + column, frame.cursor, out);
  }
}

// Leaves shown_ and screen_known_ alone: without a forget() the next draw() still compares with
// the grid from before.
void ScreenWriter::append_black_screen(std::string& out) {
  pen_.erase_screen(sent_colour(BORDER, depth_), out);
  if (erases_in_colour_) return;
  const SentColour black = sent_colour(BORDER, depth_);
  TerminalGrid blank;
  blank.columns = terminal_columns_;
  blank.rows = terminal_rows_;
  blank.cells.assign(static_cast<std::size_t>(terminal_columns_ * terminal_rows_),
                     GridCell{0x20, black, black});
  std::vector<CellChange> rows;
  rows.reserve(static_cast<std::size_t>(terminal_rows_));
  for (int row = 0; row < terminal_rows_; ++row)
    rows.push_back(CellChange{CellChange::Kind::write, row, 0, terminal_columns_});
  pen_.write_changes(blank, rows, out);
}

// Writes past pen_, which learns nothing of the cursor move or the background set here. Empty when
// message_row() gives 0.
std::string ScreenWriter::message_repaint() const {
  std::string bytes;
  const int row = message_row();
  if (row == 0) return bytes;
  append_cursor_to_row(bytes, row);
  append_background(bytes, sent_colour(BORDER, depth_));
  bytes.append(static_cast<std::size_t>(shown_.columns), ' ');
  return bytes;
}

void ScreenWriter::draw(const TextFrame& frame, std::string& out) {
  // When the part in view moves, or the frame moves in the terminal (a new
  // size), everything is drawn again.
  const ScreenView last_view = view_;
  view_ = choose_view(last_view, frame, terminal_columns_, terminal_rows_);
  if (view_moved(last_view, view_)) screen_known_ = false;
  compose_grid(frame, view_, depth_, terminal_columns_, terminal_rows_, wanted_);
  hash_rows(wanted_, wanted_row_hashes_);

  // Three marks in the output: cutting back to `opened` drops the cursor hiding, cutting back to
  // `start` drops the mode set too, so an unchanged frame adds no bytes.
  const std::size_t start = out.size();
  append_mode_set(out, PrivateMode::synchronized_output);
  const std::size_t opened = out.size();
  // Taken back below, with the pen, when nothing is drawn.
  const TerminalPen pen_before = pen_;
  pen_.hide_cursor(out);
  const std::size_t body = out.size();

  // Ask once for each size of the screen for a terminal big enough; many ignore it.
  if (view_.showing_part && (frame.columns != asked_columns_ || frame.rows != asked_rows_)) {
    // Neither side is asked to shrink: an 80x50 frame on 100 columns by 40 rows asks for 50 rows
    // and 100 columns.
    grown_rows_ = std::max(frame.rows, terminal_rows_);
    grown_columns_ = std::max(frame.columns, terminal_columns_);
    append_resize_request(out, grown_rows_, grown_columns_);
    asked_columns_ = frame.columns;
    asked_rows_ = frame.rows;
  }
  if (!screen_known_ || shown_.cells.size() != wanted_.cells.size()) {
    // Erased in black, but written again all the same: not every terminal
    // erases in the background colour.
    pen_.erase_screen(sent_colour(BORDER, depth_), out);
    shown_.columns = wanted_.columns;
    shown_.rows = wanted_.rows;
    shown_.cells.assign(wanted_.cells.size(), UNKNOWN_CELL);
    screen_known_ = true;
  } else {
    // The old hashes are read only in this branch, where an earlier draw() has filled them.
    const auto in_view = [this](const std::vector<std::uint64_t>& hashes) {
      return std::span(hashes).subspan(static_cast<std::size_t>(view_.top),
                                       static_cast<std::size_t>(view_.rows));
    };
    const int distance = scroll_distance(in_view(shown_row_hashes_), in_view(wanted_row_hashes_));
    if (distance > 0) {
      pen_.scroll_up(view_.top, view_.rows, terminal_rows_, distance, out);
      // shown_ follows the terminal's scroll, so the diff below skips rows that moved into place:
      // after one line of scrolling in a 25-row view, 24 rows can match already.
      scroll_grid_up(shown_, view_.top, view_.rows, distance);
    }
  }
  diff_cells(shown_, wanted_, erases_in_colour_, changes_);
  pen_.write_changes(wanted_, changes_, out);
  // The terminal now shows what was wanted.
  std::swap(shown_, wanted_);
  // Swapped together with the grids, as the hashes must describe the rows of shown_.
  std::swap(shown_row_hashes_, wanted_row_hashes_);

  if (out.size() == body) {
    // No cell changed: only the cursor may have.
    out.resize(opened);
    pen_ = pen_before;
    place_cursor(frame, out);
    if (out.size() == opened) {
      out.resize(start);
      return;
    }
  } else {
    place_cursor(frame, out);
  }
  append_mode_reset(out, PrivateMode::synchronized_output);
}

}  // namespace pc::terminal
