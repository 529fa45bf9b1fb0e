#include "pc/terminal/cell_diff.h"

namespace pc::terminal {
namespace {

// A run of at least this many blanks of one background is erased (ECH) rather
// than written; shorter runs cost fewer bytes as spaces.
constexpr int ERASE_RUN = 8;

// The length of the run of blanks like `wanted[column]` from there up to its
// last cell that differs from what is shown.
int blank_run(const GridCell* shown, const GridCell* wanted, int columns, int column) {
  const GridCell& blank = wanted[column];
  int last_changed = column;
  for (int end = column; end < columns && wanted[end] == blank; ++end) {
    if (!(shown[end] == blank)) last_changed = end;
  }
  return last_changed - column + 1;
}

}  // namespace

void diff_cells(const TerminalGrid& shown, const TerminalGrid& wanted, bool may_erase,
                std::vector<CellChange>& changes) {
  changes.clear();
  for (int row = 0; row < wanted.rows; ++row) {
    const GridCell* shown_line = shown.row(row);
    const GridCell* wanted_line = wanted.row(row);
    int column = 0;
    while (column < wanted.columns) {
      if (wanted_line[column] == shown_line[column]) {
        ++column;
        continue;
      }
      if (may_erase && wanted_line[column].code == 0x20) {
        const int run = blank_run(shown_line, wanted_line, wanted.columns, column);
        if (run >= ERASE_RUN) {
          changes.push_back(CellChange{CellChange::Kind::erase, row, column, run});
          column += run;
          continue;
        }
      }
      // Written: one more cell of the stretch just before, or a new stretch.
      if (!changes.empty() && changes.back().kind == CellChange::Kind::write && changes.back().row == row &&
          changes.back().column + changes.back().length == column) {
        ++changes.back().length;
      } else {
        changes.push_back(CellChange{CellChange::Kind::write, row, column, 1});
      }
      ++column;
    }
  }
}

}  // namespace pc::terminal
