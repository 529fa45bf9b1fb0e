#include "pc/terminal/screen_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "pc/screen/cp437.h"
#include "pc/terminal/escape_sequences.h"

namespace pc::terminal {
namespace {

// The terminal's own default colour (after SGR 0), and a cell not known.
constexpr std::uint32_t DEFAULT_COLOUR = 0xFFFFFFFE;
constexpr std::uint32_t UNKNOWN = 0xFFFFFFFF;

// A run of at least this many blanks of one background is erased (ECH) rather
// than written; shorter runs cost fewer bytes as spaces.
constexpr int ERASE_RUN = 8;
// Unchanged cells between two changed ones on a row are written again when
// there are at most this many; a cursor move costs more.
constexpr int REWRITE_GAP = 3;

// The message row when the terminal is smaller than the screen: black on light grey.
constexpr Rgb888 MESSAGE_FOREGROUND{0, 0, 0};
constexpr Rgb888 MESSAGE_BACKGROUND{170, 170, 170};
// Around the emulated screen.
constexpr Rgb888 BORDER{0, 0, 0};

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

std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
  hash ^= value + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2);
  return hash;
}

}  // namespace

void ScreenWriter::set_terminal_size(int columns, int rows) {
  terminal_columns_ = std::max(columns, 1);
  terminal_rows_ = std::max(rows, 1);
  forget();
}

void ScreenWriter::forget() {
  screen_known_ = false;
  cursor_shown_ = true;  // not known: hidden explicitly before the next drawing
  cursor_form_sent_ = CursorForm::hidden;
}

std::uint32_t ScreenWriter::terminal_colour(Rgb888 colour) const {
  return sent_colour(colour, depth_);
}

void ScreenWriter::choose_view(const TextFrame& frame) {
  frame_columns_ = frame.columns;
  frame_rows_ = frame.rows;
  grid_columns_ = terminal_columns_;
  grid_rows_ = terminal_rows_;
  showing_part_ = frame.columns > terminal_columns_ || frame.rows > terminal_rows_;
  if (!showing_part_) {
    // The whole frame, centred.
    first_row_ = 0;
    first_column_ = 0;
    view_rows_ = frame.rows;
    view_columns_ = frame.columns;
    view_top_ = (terminal_rows_ - frame.rows) / 2;
    view_left_ = (terminal_columns_ - frame.columns) / 2;
    return;
  }
  // The last line says that the terminal is smaller; the rest shows the part
  // of the frame that holds the cursor, moved only when the cursor leaves it.
  view_rows_ = std::min(frame.rows, terminal_rows_ - 1);
  view_columns_ = std::min(frame.columns, terminal_columns_);
  view_top_ = (terminal_rows_ - 1 - view_rows_) / 2;
  view_left_ = (terminal_columns_ - view_columns_) / 2;
  const auto follow = [](int first, int shown, int total, int cursor) {
    first = std::clamp(first, 0, total - shown);
    if (cursor < first) first = cursor;
    if (cursor >= first + shown) first = cursor - shown + 1;
    return std::clamp(first, 0, total - shown);
  };
  first_row_ = follow(first_row_, view_rows_, frame.rows, frame.cursor_row);
  first_column_ = follow(first_column_, view_columns_, frame.columns, frame.cursor_column);
}

void ScreenWriter::compose(const TextFrame& frame) {
  choose_view(frame);
  // Black around the frame, as the monitor's border was.
  const std::uint32_t black = terminal_colour(BORDER);
  wanted_.assign(static_cast<std::size_t>(grid_columns_ * grid_rows_), ShownCell{0x20, black, black});
  wanted_row_hash_.assign(static_cast<std::size_t>(grid_rows_), 0);
  for (int row = 0; row < view_rows_; ++row) {
    ShownCell* line =
        wanted_.data() + static_cast<std::size_t>((view_top_ + row) * grid_columns_ + view_left_);
    for (int column = 0; column < view_columns_; ++column) {
      const Cell& cell = frame.at(first_column_ + column, first_row_ + row);
      ShownCell& shown = line[column];
      shown.background = terminal_colour(cell.background);
      shown.foreground = terminal_colour(cell.foreground);
      shown.code = cell.code;
      if (is_blank(cell.code) || shown.foreground == shown.background) {
        // Nothing of the foreground shows: one form for all such cells.
        shown.code = 0x20;
        shown.foreground = shown.background;
      }
    }
  }
  if (showing_part_) {
    char text[160];
    std::snprintf(text, sizeof text, " Terminal %dx%d is smaller than the %dx%d screen: rows %d-%d shown ",
                  terminal_columns_, terminal_rows_, frame.columns, frame.rows, first_row_ + 1,
                  first_row_ + view_rows_);
    const std::string_view message(text);
    const std::uint32_t foreground = terminal_colour(MESSAGE_FOREGROUND);
    const std::uint32_t background = terminal_colour(MESSAGE_BACKGROUND);
    ShownCell* line = wanted_.data() + static_cast<std::size_t>((grid_rows_ - 1) * grid_columns_);
    for (int column = 0; column < grid_columns_; ++column) {
      const auto at = static_cast<std::size_t>(column);
      const auto code = static_cast<std::uint8_t>(at < message.size() ? message[at] : ' ');
      line[column] = ShownCell{code, code == ' ' ? background : foreground, background};
    }
  }
  for (int row = 0; row < grid_rows_; ++row) {
    std::uint64_t hash = 0;
    const ShownCell* line = wanted_.data() + static_cast<std::size_t>(row * grid_columns_);
    for (int column = 0; column < grid_columns_; ++column) {
      hash = mix(mix(mix(hash, line[column].code), line[column].foreground), line[column].background);
    }
    wanted_row_hash_[static_cast<std::size_t>(row)] = hash;
  }
}

// The number of rows the picture in view has moved up since the last frame,
// when scrolling the terminal by that much saves rewriting rows; else 0.
int ScreenWriter::scroll_distance() const {
  const int rows = view_rows_;
  const auto wanted = [this](int row) { return wanted_row_hash_[static_cast<std::size_t>(view_top_ + row)]; };
  const auto shown = [this](int row) { return shown_row_hash_[static_cast<std::size_t>(view_top_ + row)]; };
  int unmoved = 0;
  for (int row = 0; row < rows; ++row) {
    if (wanted(row) == shown(row)) ++unmoved;
  }
  if (unmoved == rows) return 0;
  int best_distance = 0;
  int best_kept = unmoved + 1;  // a scroll must keep at least two rows more than none
  for (int distance = 1; distance < rows - best_kept; ++distance) {
    int kept = 0;
    for (int row = 0; row + distance < rows; ++row) {
      if (wanted(row) == shown(row + distance)) ++kept;
    }
    if (kept > best_kept) {
      best_kept = kept;
      best_distance = distance;
    }
  }
  return best_distance;
}

// Moves the rows in view up by `distance` rows: the default colours first, so
// the rows the terminal brings in at the bottom are plain, then
//   CSI top ; bottom r   scroll region (DECSTBM), when the view is not the whole terminal
//   CSI top H            to its first row
//   CSI Pn M             delete lines (DL): the rows below move up
//   CSI r                the whole terminal again
// The black margins beside the view move with it, and stay black.
void ScreenWriter::scroll_up(int distance, std::string& out) {
  append_default_colours(out);
  current_foreground_ = DEFAULT_COLOUR;
  current_background_ = DEFAULT_COLOUR;
  const bool region = view_rows_ < terminal_rows_;
  if (region) append_scroll_region(out, view_top_ + 1, view_top_ + view_rows_);
  if (view_top_ == 0) {
    append_cursor_home(out);
  } else {
    append_cursor_to_row(out, view_top_ + 1);
  }
  append_delete_lines(out, distance);
  if (region) append_whole_screen_scroll_region(out);
  cursor_row_ = region ? 0 : view_top_;  // DECSTBM homes the cursor
  cursor_column_ = 0;

  const auto columns = static_cast<std::size_t>(grid_columns_);
  const auto top = static_cast<std::size_t>(view_top_) * columns;
  const auto kept_rows = static_cast<std::size_t>(view_rows_ - distance);
  const auto shift = static_cast<std::size_t>(distance) * columns;
  const auto begin = shown_.begin() + static_cast<std::ptrdiff_t>(top);
  std::copy(begin + static_cast<std::ptrdiff_t>(shift),
            begin + static_cast<std::ptrdiff_t>(shift + kept_rows * columns), begin);
  std::fill(begin + static_cast<std::ptrdiff_t>(kept_rows * columns),
            begin + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(view_rows_) * columns),
            ShownCell{UNKNOWN, UNKNOWN, UNKNOWN});
  const auto hashes = shown_row_hash_.begin() + view_top_;
  std::copy(hashes + distance, hashes + view_rows_, hashes);
  std::fill(hashes + static_cast<std::ptrdiff_t>(kept_rows), hashes + view_rows_, std::uint64_t{0});
}

// The shortest way there: CSI Pn C (forward) on the same row, else CSI row ; column H.
void ScreenWriter::move_to(int row, int column, std::string& out) {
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

void ScreenWriter::set_colours(const ShownCell& cell, std::string& out) {
  if (cell.code != 0x20 && cell.foreground != current_foreground_) {
    append_foreground(out, cell.foreground);
    current_foreground_ = cell.foreground;
  }
  if (cell.background != current_background_) {
    append_background(out, cell.background);
    current_background_ = cell.background;
  }
}

void ScreenWriter::write_changed_cells(std::string& out) {
  const auto& utf8 = glyphs();
  for (int row = 0; row < grid_rows_; ++row) {
    const std::size_t row_start = static_cast<std::size_t>(row * grid_columns_);
    int column = 0;
    while (column < grid_columns_) {
      const ShownCell& cell = wanted_[row_start + static_cast<std::size_t>(column)];
      if (cell == shown_[row_start + static_cast<std::size_t>(column)]) {
        ++column;
        continue;
      }
      // A run of blanks in one background, up to its last changed cell:
      //   CSI Pn X  erase characters (ECH), in the current background
      if (cell.code == 0x20) {
        int end = column;
        int last_changed = column;
        while (end < grid_columns_ && wanted_[row_start + static_cast<std::size_t>(end)] == cell) {
          if (!(shown_[row_start + static_cast<std::size_t>(end)] == cell)) last_changed = end;
          ++end;
        }
        const int run = last_changed - column + 1;
        if (run >= ERASE_RUN) {
          move_to(row, column, out);
          set_colours(cell, out);
          append_erase_characters(out, run);
          std::fill_n(
              shown_.begin() + static_cast<std::ptrdiff_t>(row_start + static_cast<std::size_t>(column)), run,
              cell);
          column += run;
          continue;
        }
      }
      // Close gaps of a few unchanged cells by writing them again.
      if (row == cursor_row_ && cursor_column_ >= 0 && column > cursor_column_ &&
          column - cursor_column_ <= REWRITE_GAP) {
        for (int gap = cursor_column_; gap < column; ++gap) {
          const ShownCell& same = wanted_[row_start + static_cast<std::size_t>(gap)];
          set_colours(same, out);
          out += utf8[same.code];
        }
        cursor_column_ = column;
      }
      move_to(row, column, out);
      set_colours(cell, out);
      out += utf8[cell.code];
      shown_[row_start + static_cast<std::size_t>(column)] = cell;
      ++column;
      // With autowrap off the cursor stays in the last column after writing there.
      cursor_column_ = column < terminal_columns_ ? column : -1;
      if (cursor_column_ < 0) cursor_row_ = -1;
    }
  }
}

// The emulated cursor as the terminal's: its place, its shape (a blinking
// block or underline), shown or hidden.
void ScreenWriter::place_cursor(const TextFrame& frame, std::string& out) {
  const int row = frame.cursor_row - first_row_;
  const int column = frame.cursor_column - first_column_;
  const bool in_view = row >= 0 && row < view_rows_ && column >= 0 && column < view_columns_;
  cursor_place_ = in_view ? TerminalPlace{view_top_ + row + 1, view_left_ + column + 1}
                          : TerminalPlace{std::min(view_top_ + view_rows_ + 1, terminal_rows_), 1};
  shown_rows_ = view_top_ + view_rows_;
  if (frame.cursor == CursorForm::hidden || !in_view) {
    if (cursor_shown_) append_mode_reset(out, PrivateMode::cursor_shown);
    cursor_shown_ = false;
    return;
  }
  move_to(view_top_ + row, view_left_ + column, out);
  if (cursor_form_sent_ != frame.cursor) {
    append_cursor_shape(out, frame.cursor == CursorForm::block ? CursorShape::blinking_block
                                                               : CursorShape::blinking_underline);
    cursor_form_sent_ = frame.cursor;
  }
  if (!cursor_shown_) append_mode_set(out, PrivateMode::cursor_shown);
  cursor_shown_ = true;
}

// Default colours, the black background, the whole screen erased in it
// (terminals erase in the current background).
void ScreenWriter::append_black_screen(std::string& out) {
  append_default_colours(out);
  append_background(out, terminal_colour(BORDER));
  append_cursor_home(out);
  append_erase_display(out);
  current_foreground_ = DEFAULT_COLOUR;
  current_background_ = terminal_colour(BORDER);
  cursor_row_ = 0;
  cursor_column_ = 0;
}

void ScreenWriter::draw(const TextFrame& frame, std::string& out) {
  // When the part in view moves, or the frame moves in the terminal (a new
  // size), everything is drawn again.
  const std::array<int, 6> old_view{first_row_, first_column_, view_top_,
                                    view_left_, view_rows_,    view_columns_};
  compose(frame);
  if (old_view !=
      std::array<int, 6>{first_row_, first_column_, view_top_, view_left_, view_rows_, view_columns_})
    screen_known_ = false;
  const std::size_t start = out.size();
  append_mode_set(out, PrivateMode::synchronized_output);
  const std::size_t opened = out.size();
  const bool cursor_was_shown = cursor_shown_;
  // Taken back below when nothing is drawn.
  if (cursor_was_shown) append_mode_reset(out, PrivateMode::cursor_shown);
  const std::size_t body = out.size();

  // Ask once for each size of the screen for a terminal big enough; many ignore it.
  if (showing_part_ && (frame.columns != asked_columns_ || frame.rows != asked_rows_)) {
    append_resize_request(out, std::max(frame.rows, terminal_rows_),
                          std::max(frame.columns, terminal_columns_));
    asked_columns_ = frame.columns;
    asked_rows_ = frame.rows;
  }
  if (!screen_known_ || shown_.size() != wanted_.size()) {
    // Erased in black, but written again all the same: not every terminal
    // erases in the background colour.
    append_black_screen(out);
    shown_.assign(wanted_.size(), ShownCell{UNKNOWN, UNKNOWN, UNKNOWN});
    shown_row_hash_.assign(static_cast<std::size_t>(grid_rows_), 0);
    screen_known_ = true;
  } else if (const int distance = scroll_distance(); distance > 0) {
    scroll_up(distance, out);
  }
  write_changed_cells(out);
  shown_row_hash_ = wanted_row_hash_;

  if (out.size() == body) {
    // No cell changed: only the cursor may have.
    out.resize(opened);
    cursor_shown_ = cursor_was_shown;
    place_cursor(frame, out);
    if (out.size() == opened) {
      out.resize(start);
      return;
    }
  } else {
    cursor_shown_ = false;
    place_cursor(frame, out);
  }
  append_mode_reset(out, PrivateMode::synchronized_output);
}

}  // namespace pc::terminal
