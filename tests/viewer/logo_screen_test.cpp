// The layout of the viewer's logo screen: blank rows around the art, the art's
// characters and attributes, the signature in row 16 and the caption in row 19.
#include "viewer/logo_screen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "tests/support/screen_image_cells.h"

namespace {

using test_support::image_attribute;
using test_support::image_character;
using test_support::image_row_text;

constexpr int COLUMNS = test_support::IMAGE_COLUMNS;
constexpr int ROWS = 25;

// Taking the code as an unsigned byte keeps the argument of isalpha in 0 to 255; a negative char
// would be undefined behaviour. In the default C locale only A-Z and a-z pass, so block codes such
// as 0xDB do not count as letters.
bool is_letter(std::uint8_t code) {
  return std::isalpha(code) != 0;
}

TEST(LogoScreen, HoldsTwentyFiveRowsOfEightyCells) {
  // 25 rows x 80 cells x 2 bytes, a character and its attribute.
  EXPECT_EQ(LOGO_SCREEN.size, 4000);
}

TEST(LogoScreen, RowsOneToThreeAndTwentyToTwentyFiveAreBlankInWhite) {
  for (int row : {1, 2, 3, 20, 21, 22, 23, 24, 25}) {
    for (int column = 1; column <= COLUMNS; ++column) {
      EXPECT_EQ(image_character(LOGO_SCREEN, column, row), 0x20) << "column " << column << ", row " << row;
      EXPECT_EQ(image_attribute(LOGO_SCREEN, column, row), 0x0F) << "column " << column << ", row " << row;
    }
  }
}

TEST(LogoScreen, ArtUsesOnlyBlocksShadesTheSmallSquareAndLetters) {
  const std::set<std::uint8_t> art = {0x20, 0xDB, 0xDC, 0xDF, 0xB0, 0xB1, 0xB2, 0xFE};
  std::set<std::uint8_t> blocks_used;
  for (int row = 4; row <= 19; ++row) {
    for (int column = 1; column <= COLUMNS; ++column) {
      const std::uint8_t code = image_character(LOGO_SCREEN, column, row);
      EXPECT_TRUE(art.contains(code) || is_letter(code))
          << std::hex << int{code} << " at " << column << ", " << row;
      // Spaces and letters are left out, so the set holds just the drawing codes met.
      if (code != 0x20 && !is_letter(code)) blocks_used.insert(code);
    }
  }
  // The loop rejects foreign codes; this equality also demands that each of the seven drawing
  // codes appears at least once.
  EXPECT_EQ(blocks_used, (std::set<std::uint8_t>{0xDB, 0xDC, 0xDF, 0xB0, 0xB1, 0xB2, 0xFE}));
}

TEST(LogoScreen, UsesTheSevenAttributesWithWhiteOnBlackForMostCells) {
  const std::set<std::uint8_t> allowed = {0x0F, 0x08, 0x2F, 0x02, 0x07, 0x0A, 0x22};
  std::set<std::uint8_t> used;
  int white = 0;
  for (int row = 1; row <= ROWS; ++row) {
    for (int column = 1; column <= COLUMNS; ++column) {
      const std::uint8_t value = image_attribute(LOGO_SCREEN, column, row);
      EXPECT_TRUE(allowed.contains(value)) << std::hex << int{value} << " at " << column << ", " << row;
      used.insert(value);
      // The comparison adds 1 or 0.
      white += value == 0x0F;
    }
  }
  EXPECT_EQ(used, allowed);
  // More than 1000 of the 2000 cells. The nine blank rows give 720, so rows 4 to 19 must supply at
  // least 281.
  EXPECT_GT(white, COLUMNS * ROWS / 2);
}

// The letters of a row, as runs: "ab  c d" gives {"ab", "c", "d"}.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> found;
  std::string word;
  // The added space closes a run that reaches the end of the text, which would otherwise be
  // dropped.
  for (const char c : text + ' ') {
    if (is_letter(static_cast<std::uint8_t>(c))) {
      word += c;
    } else if (!word.empty()) {
      found.push_back(word);
      word.clear();
    }
  }
  return found;
}

TEST(LogoScreen, RowSixteenHoldsTheSignature) {
  const auto signature = words(image_row_text(LOGO_SCREEN, 16));
  // Stops the test here unless there is exactly one run, since signature[0] is read below.
  ASSERT_EQ(signature.size(), 1u) << image_row_text(LOGO_SCREEN, 16);
  EXPECT_GE(signature[0].size(), 3u);
  EXPECT_LE(signature[0].size(), 12u);
  for (int row = 4; row <= 19; ++row) {
    // Row 19 is exempt because it holds the caption's letters.
    if (row != 16 && row != 19) {
      EXPECT_TRUE(words(image_row_text(LOGO_SCREEN, row)).empty()) << "row " << row;
    }
  }
}

TEST(LogoScreen, RowNineteenHoldsFiveSpacedCapitals) {
  const std::string text = image_row_text(LOGO_SCREEN, 19);
  const auto letters = words(text);
  ASSERT_EQ(letters.size(), 5u) << text;
  for (const auto& letter : letters) {
    ASSERT_EQ(letter.size(), 1u) << text;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(letter[0]))) << text;
  }
  // The first run starts at the row's first letter, so find cannot match an earlier cell.
  const auto first = text.find(letters[0]);
  std::string caption;
  for (const auto& letter : letters) caption += letter + " ";
  // Drops the trailing space, leaving 5 letters and 4 single spaces, the 9 characters compared
  // below; wider gaps in the row would fail.
  caption.pop_back();
  EXPECT_EQ(text.substr(first, 9), caption);
}

}  // namespace
