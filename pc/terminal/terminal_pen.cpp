#include "pc/terminal/terminal_pen.h"

#include <array>

#include "pc/screen/cp437.h"
#include "pc/screen/utf8.h"
#include "pc/terminal/escape_sequences.h"

namespace pc::terminal {
namespace {

// Unchanged cells between two changed ones on a row are written again when
// there are at most this many; a cursor move costs more.
constexpr int REWRITE_GAP = 3;

const std::array<std::string, 256>& glyphs() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> utf8;
    for (int code = 0; code < 256; ++code) {
      const auto byte = static_cast<std::uint8_t>(code);
      utf8[static_cast<std::size_t>(code)] = is_blank(byte) ? std::string(" ") : cp437_to_utf8(byte);
    }
    return utf8;
  }();
  return table;
}

}  // namespace

// The shortest way there: forward on the same row, else to the row's start
// or the place itself.
void TerminalPen::move_to(int row, int column, std::string& out) {
  if (row == cursor_row_ && column == cursor_column_) return;
  if (row == cursor_row_ && cursor_column_ >= 0 && column > cursor_column_) {
    append_cursor_forward(out, column - cursor_column_);
  } else if (column == 0 && row == 0) {
    append_cursor_home(out);
  } else if (column == 0) {
    append_cursor_to_row(out, row + 1);
  } else {
    append_cursor_position(out, row + 1, column + 1);
  }
  cursor_row_ = row;
  cursor_column_ = column;
}

void TerminalPen::set_colours(const GridCell& cell, std::string& out) {
  if (cell.code != 0x20 && cell.foreground != foreground_) {
    append_foreground(out, cell.foreground);
    foreground_ = cell.foreground;
  }
  if (cell.background != background_) {
    append_background(out, cell.background);
    background_ = cell.background;
  }
}

// At the cursor, which moves on; after the last column it is not known.
void TerminalPen::write_cell(const GridCell& cell, int terminal_columns, std::string& out) {
  set_colours(cell, out);
  if (cell.code < 0x100) {
    out += glyphs()[cell.code];
  } else {
    out += utf8_encode(static_cast<char32_t>(cell.code));  // a picture's symbol
  }
  ++cursor_column_;
  if (cursor_column_ >= terminal_columns) {
    cursor_row_ = -1;
    cursor_column_ = -1;
  }
}

void TerminalPen::write_changes(const TerminalGrid& wanted, std::span<const CellChange> changes,
                                std::string& out) {
  for (const CellChange& change : changes) {
    const GridCell* line = wanted.row(change.row);
    if (change.kind == CellChange::Kind::erase) {
      move_to(change.row, change.column, out);
      set_colours(line[change.column], out);
      append_erase_characters(out, change.length);
      continue;
    }
    // Close a gap of a few unchanged cells by writing them again.
    if (change.row == cursor_row_ && cursor_column_ >= 0 && change.column > cursor_column_ &&
        change.column - cursor_column_ <= REWRITE_GAP) {
      while (cursor_column_ < change.column) write_cell(line[cursor_column_], wanted.columns, out);
    }
    move_to(change.row, change.column, out);
    for (int column = change.column; column < change.column + change.length; ++column)
      write_cell(line[column], wanted.columns, out);
  }
}

// The default colours first, so that the rows the terminal brings in at the
// bottom are plain; a scroll region when the rows are not the whole terminal;
// delete lines at the first row: the rows below move up, and the margins
// beside them with them, which stay black.
void TerminalPen::scroll_up(int top, int rows, int terminal_rows, int distance, std::string& out) {
  append_default_colours(out);
  foreground_ = DEFAULT_COLOUR;
  background_ = DEFAULT_COLOUR;
  const bool region = rows < terminal_rows;
  if (region) append_scroll_region(out, top + 1, top + rows);
  if (top == 0) {
    append_cursor_home(out);
  } else {
    append_cursor_to_row(out, top + 1);
  }
  append_delete_lines(out, distance);
  if (region) append_whole_screen_scroll_region(out);
  cursor_row_ = region ? 0 : top;  // DECSTBM homes the cursor
  cursor_column_ = 0;
}

void TerminalPen::erase_screen(SentColour background, std::string& out) {
  append_default_colours(out);
  append_background(out, background);
  append_cursor_home(out);
  append_erase_display(out);
  foreground_ = DEFAULT_COLOUR;
  background_ = background;
  cursor_row_ = 0;
  cursor_column_ = 0;
}

void TerminalPen::show_cursor(int row, int column, CursorForm form, std::string& out) {
  move_to(row, column, out);
  if (cursor_form_ != form) {
    append_cursor_shape(
        out, form == CursorForm::block ? CursorShape::blinking_block : CursorShape::blinking_underline);
    cursor_form_ = form;
  }
  if (!cursor_shown_) append_mode_set(out, PrivateMode::cursor_shown);
  cursor_shown_ = true;
}

void TerminalPen::hide_cursor(std::string& out) {
  if (cursor_shown_) append_mode_reset(out, PrivateMode::cursor_shown);
  cursor_shown_ = false;
}

void TerminalPen::forget_cursor() {
  cursor_shown_ = true;
  cursor_form_ = CursorForm::hidden;
}

}  // namespace pc::terminal
