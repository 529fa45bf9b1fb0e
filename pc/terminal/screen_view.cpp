#include "pc/terminal/screen_view.h"

#include <algorithm>

namespace pc::terminal {
namespace {

// The first of `shown` of `total` rows (or columns) that keeps `cursor` in
// view, starting from `first`: moved only as far as the cursor needs.
int follow(int first, int shown, int total, int cursor) {
  first = std::clamp(first, 0, total - shown);
  if (cursor < first) first = cursor;
  if (cursor >= first + shown) first = cursor - shown + 1;
  return std::clamp(first, 0, total - shown);
}

}  // namespace

ScreenView choose_view(const ScreenView& last, const TextFrame& frame, int terminal_columns,
                       int terminal_rows) {
  ScreenView view;
  view.showing_part = frame.columns > terminal_columns || frame.rows > terminal_rows;
  if (!view.showing_part) {
    view.rows = frame.rows;
    view.columns = frame.columns;
    view.top = (terminal_rows - frame.rows) / 2;
    view.left = (terminal_columns - frame.columns) / 2;
    return view;
  }
  view.rows = std::min(frame.rows, terminal_rows - 1);
  view.columns = std::min(frame.columns, terminal_columns);
  view.top = (terminal_rows - 1 - view.rows) / 2;
  view.left = (terminal_columns - view.columns) / 2;
  view.first_row = follow(last.first_row, view.rows, frame.rows, frame.cursor_row);
  view.first_column = follow(last.first_column, view.columns, frame.columns, frame.cursor_column);
  return view;
}

bool view_moved(const ScreenView& before, const ScreenView& after) {
  return before.first_row != after.first_row || before.first_column != after.first_column ||
         before.top != after.top || before.left != after.left || before.rows != after.rows ||
         before.columns != after.columns;
}

}  // namespace pc::terminal
