// The layout of the automaton's closing screen: credit, logo, joke and
// advertisement where they belong, in their colours, every cell printable.
#include "automaton/closing_screen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <set>
#include <string>

#include "tests/support/screen_image_cells.h"

namespace {

using test_support::image_attribute;
using test_support::image_character;
using test_support::image_row_text;

constexpr int COLUMNS = test_support::IMAGE_COLUMNS;
constexpr int ROWS = 19;

// The first and last columns that hold something other than a space (0, 0 when none).
std::pair<int, int> extent(int row) {
  const std::string text = image_row_text(CLOSING_SCREEN, row);
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {0, 0};
  // String positions count from 0 and columns from 1: the credit at positions 32 to 49 gives {33,
  // 50}.
  return {static_cast<int>(first) + 1, static_cast<int>(text.find_last_not_of(' ')) + 1};
}

// Both ends are counted, and each match adds 1 because the comparison converts to 0 or 1.
int count_attribute(int row, int first, int last, std::uint8_t value) {
  int count = 0;
  for (int column = first; column <= last; ++column) {
    count += image_attribute(CLOSING_SCREEN, column, row) == value;
  }
  return count;
}

TEST(ClosingScreen, HoldsNineteenRowsOfEightyCells) {
  // 19 rows of 80 cells are 1520 cells, at two bytes each, character and attribute.
  EXPECT_EQ(CLOSING_SCREEN.size, 3040);
}

TEST(ClosingScreen, EveryCellIsPrintable) {
  for (int row = 1; row <= ROWS; ++row) {
    for (int column = 1; column <= COLUMNS; ++column) {
      const std::uint8_t code = image_character(CLOSING_SCREEN, column, row);
      // Codes from 0x80 to 0xFE pass, since the logo may be drawn with some of them, such as 0xDB.
      EXPECT_TRUE(code >= 0x20 && code != 0x7F && code != 0xFF)
          << std::hex << int{code} << " at " << column << ", " << row;
    }
  }
}

TEST(ClosingScreen, RowsTwoThreeSixteenAndEighteenAreEmpty) {
  for (int row : {2, 3, 16, 18})
    EXPECT_EQ(image_row_text(CLOSING_SCREEN, row), std::string(COLUMNS, ' ')) << "row " << row;
}

TEST(ClosingScreen, CreditStandsInRowOneColumnsThirtyThreeToFifty) {
  EXPECT_EQ(extent(1), std::make_pair(33, 50)) << image_row_text(CLOSING_SCREEN, 1);
  // 2 + 16 makes 18, the whole span from 33 to 50, so no cell there, blank or not, has another
  // attribute.
  EXPECT_EQ(count_attribute(1, 33, 50, 0x07), 2);
  EXPECT_EQ(count_attribute(1, 33, 50, 0x08), 16);
}

TEST(ClosingScreen, LogoStandsInRowsFourToFifteenColumnsTenToSeventyThree) {
  const std::set<std::uint8_t> blocks = {0x20, 0xDB, 0xDC, 0xDF, 0xB1, 0xB2};
  const std::set<std::uint8_t> colours = {0x7F, 0x07, 0x0F, 0x08};
  int letters = 0;
  for (int row = 4; row <= 15; ++row) {
    const auto [first, last] = extent(row);
    // An empty row gives {0, 0}, which would fail the lower bound, though its cells are still
    // checked below.
    if (first != 0) {
      EXPECT_GE(first, 10) << "row " << row;
      EXPECT_LE(last, 73) << "row " << row;
    }
    for (int column = 10; column <= 73; ++column) {
      const std::uint8_t code = image_character(CLOSING_SCREEN, column, row);
      // isalpha needs a value that fits an unsigned char, which a uint8_t does; in the default C
      // locale it accepts only A to Z and a to z, so block codes are not counted as letters.
      const bool letter = std::isalpha(code) != 0;
      letters += letter;
      EXPECT_TRUE(blocks.contains(code) || letter)
          << std::hex << int{code} << " at " << column << ", " << row;
      EXPECT_TRUE(colours.contains(image_attribute(CLOSING_SCREEN, column, row))) << column << ", " << row;
    }
  }
  EXPECT_GE(letters, 2);
  EXPECT_LE(letters, 8);
}

TEST(ClosingScreen, JokeStandsInRowSeventeenColumnsFourToSeventyNine) {
  EXPECT_EQ(extent(17), std::make_pair(4, 79)) << image_row_text(CLOSING_SCREEN, 17);
  // 4 + 72 makes 76, every cell from 4 to 79.
  EXPECT_EQ(count_attribute(17, 4, 79, 0x07), 4);
  EXPECT_EQ(count_attribute(17, 4, 79, 0x08), 72);
}

TEST(ClosingScreen, AdvertisementInRowNineteenEndsInATelephoneNumber) {
  EXPECT_EQ(extent(19), std::make_pair(22, 64)) << image_row_text(CLOSING_SCREEN, 19);
  // Cut to columns 22 to 64, so that the $ below meets the last digit and not the row's trailing
  // spaces.
  const std::string text = image_row_text(CLOSING_SCREEN, 19, 22, 64);
  EXPECT_TRUE(std::regex_search(text, std::regex("BBS"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("555-[0-9]{4}$"))) << text;
  for (int column = 22; column <= 64; ++column) {
    const std::uint8_t value = image_attribute(CLOSING_SCREEN, column, 19);
    EXPECT_TRUE(value == 0x0E || value == 0x04 || value == 0x0F)
        << std::hex << int{value} << " at " << column;
  }
  // The loop only limits the colours to three; these ask that each one occurs.
  EXPECT_GT(count_attribute(19, 22, 64, 0x0E), 0);
  EXPECT_GT(count_attribute(19, 22, 64, 0x04), 0);
  EXPECT_GT(count_attribute(19, 22, 64, 0x0F), 0);
}

}  // namespace
