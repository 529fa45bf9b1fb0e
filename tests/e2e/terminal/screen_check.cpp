/*
 * Works out from a program's dump what a terminal should show and compares that with the cells
 * captured from one. expected_text builds the wanted cells from text memory and expected_blocks
 * from the graphics pixels; both take their colours from the dumped DAC registers and make each
 * cell with expected_cell. A test hands the result to differences, which places it at an offset in
 * the captured screen, while not_black_outside looks at what surrounds the picture. Both return a
 * report that is empty when nothing is wrong.
 */
#include "tests/e2e/terminal/screen_check.h"

#include <sstream>

#include "pc/screen/cp437.h"
#include "pc/screen/utf8.h"
#include "pc/terminal/block_picture.h"
#include "pc/vga/default_palettes.h"

namespace terminal_e2e {
namespace {

// Registers that the file does not hold in full stay zero, which is black: 7 bytes fill registers
// 0 and 1, and the odd byte is dropped.
std::array<pc::Rgb666, pc::DAC_REGISTERS> read_dac(const std::string& dump) {
  const std::string bytes = read_file(dump + "/dac.bin");
  std::array<pc::Rgb666, pc::DAC_REGISTERS> dac{};
  for (std::size_t i = 0; i < dac.size() && 3 * i + 2 < bytes.size(); ++i) {
    dac[i] = pc::Rgb666{static_cast<std::uint8_t>(bytes[3 * i]), static_cast<std::uint8_t>(bytes[3 * i + 1]),
                        static_cast<std::uint8_t>(bytes[3 * i + 2])};
  }
  return dac;
}

ExpectedCell expected_cell(std::uint32_t code, pc::Rgb888 foreground, pc::Rgb888 background) {
  // Equal colours make a character invisible, so it counts as a space here, just as codes 00h, 20h
  // and FFh do.
  const bool blank = code == 0x00 || code == 0x20 || code == 0xFF || foreground == background;
  if (blank) return ExpectedCell{" ", foreground, background};
  // Codes below 100h are code page 437 characters; higher ones are taken as Unicode code points.
  return ExpectedCell{code < 0x100 ? pc::cp437_to_utf8(static_cast<std::uint8_t>(code))
                                   : pc::utf8_encode(static_cast<char32_t>(code)),
                      foreground, background};
}

std::string colour_text(const std::optional<pc::Rgb888>& colour) {
  if (!colour) return "default";
  return std::to_string(colour->red) + "," + std::to_string(colour->green) + "," +
         std::to_string(colour->blue);
}

}  // namespace

// A text.bin shorter than two bytes a cell makes at() throw instead of giving a partly wrong
// screen.
ExpectedScreen expected_text(const std::string& dump, int columns, int rows) {
  const std::string text = read_file(dump + "/text.bin");
  const auto dac = read_dac(dump);
  std::array<pc::Rgb888, 16> colours;
  // A colour takes two steps, from attribute to palette entry to DAC register; the mask keeps the
  // register number within 0 to 63.
  for (std::size_t i = 0; i < 16; ++i)
    colours[i] = pc::to_rgb888(dac[pc::MODE03_ATTRIBUTE_PALETTE[i] & 0x3F]);
  ExpectedScreen screen(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const auto at = static_cast<std::size_t>(2 * (row * columns + column));
      const auto code = static_cast<std::uint8_t>(text.at(at));
      const auto attribute = static_cast<std::uint8_t>(text.at(at + 1));
      // Bit 7 of the attribute is blinking, not colour, so it is masked off: 9Ch gives colour 12
      // on background 1.
      screen[static_cast<std::size_t>(row)].push_back(
          expected_cell(code, colours[attribute & 0x0F], colours[(attribute >> 4) & 0x07]));
    }
  }
  return screen;
}

// The cells come from block_frame itself, so a comparison with them tests how a frame reaches the
// terminal, not whether the blocks were well chosen.
ExpectedScreen expected_blocks(const std::string& dump, int columns, int rows,
                               pc::terminal::ColourDepth depth) {
  const std::string pixels = read_file(dump + "/graphics.bin");
  const auto dac = read_dac(dump);
  pc::terminal::TextFrame frame;
  pc::terminal::block_frame(pc::terminal::Picture{reinterpret_cast<const std::uint8_t*>(pixels.data()), &dac},
                            columns, rows, 2.0, depth, frame);
  // Sized by the frame that block_frame filled in, not by the rows asked for.
  ExpectedScreen screen(static_cast<std::size_t>(frame.rows));
  for (int row = 0; row < frame.rows; ++row) {
    for (int column = 0; column < frame.columns; ++column) {
      const pc::terminal::Cell& cell = frame.at(column, row);
      screen[static_cast<std::size_t>(row)].push_back(
          expected_cell(cell.code, cell.foreground, cell.background));
    }
  }
  return screen;
}

// first_row and first_column count from 0, the report from 1. Only expected cells are visited, so
// anything extra on the shown screen goes unnoticed here.
std::string differences(const ShownScreen& shown, const ExpectedScreen& expected, int first_row,
                        int first_column, std::size_t most) {
  std::ostringstream report;
  std::size_t count = 0;
  for (std::size_t row = 0; row < expected.size(); ++row) {
    const std::size_t shown_row = row + static_cast<std::size_t>(first_row);
    for (std::size_t column = 0; column < expected[row].size(); ++column) {
      const ExpectedCell& want = expected[row][column];
      const std::size_t shown_column = column + static_cast<std::size_t>(first_column);
      const ShownCell got = shown_row < shown.size() && shown_column < shown[shown_row].size()
                                ? shown[shown_row][shown_column]
                                : ShownCell{};
      bool same = got.character == want.character;
      // Colours are compared only where the capture holds the cell; otherwise the character alone
      // decides.
      if (got.captured) {
        same = same && got.background == want.background;
        // A space has no visible foreground, so a difference there does not count.
        if (want.character != " ") same = same && got.foreground == want.foreground;
      }
      // Past the row's end tmux leaves out what was erased: a blank, colour unseen.
      if (!same && ++count <= most) {
        report << "row " << shown_row + 1 << " column " << shown_column + 1 << ": shows \"" << got.character
               << "\" " << colour_text(got.foreground) << " on " << colour_text(got.background)
               << ", wanted \"" << want.character << "\" " << colour_text(want.foreground) << " on "
               << colour_text(want.background) << "\n";
      }
    }
  }
  // Counting goes on after the report is full: with `most` 10 and 30 wrong cells, ten lines are
  // followed by the total of 30.
  if (count > most) report << count << " cells differ in all\n";
  return report.str();
}

std::string not_black_outside(const ShownScreen& shown, int first_row, int first_column, int columns,
                              int rows, std::size_t most) {
  std::ostringstream report;
  std::size_t count = 0;
  for (std::size_t row = 0; row < shown.size(); ++row) {
    for (std::size_t column = 0; column < shown[row].size(); ++column) {
      const int r = static_cast<int>(row);
      const int c = static_cast<int>(column);
      // The picture's far edges are exclusive: first_row 2 with 25 rows skips rows 2 to 26,
      // counted from 0.
      if (r >= first_row && r < first_row + rows && c >= first_column && c < first_column + columns) continue;
      const ShownCell& cell = shown[row][column];
      // tmux leaves out erased cells (ECH, ED) whatever their colour: those
      // cannot be told here; the xterm tests look at the pixels.
      const bool black = !cell.captured || (cell.character == " " && cell.background == pc::Rgb888{0, 0, 0});
      if (!black && ++count <= most) {
        report << "row " << row + 1 << " column " << column + 1 << ": shows \"" << cell.character << "\" on "
               << colour_text(cell.background) << "\n";
      }
    }
  }
  if (count > most) report << count << " cells differ in all\n";
  return report.str();
}

}  // namespace terminal_e2e
