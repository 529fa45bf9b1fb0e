// The VGA fonts built into the emulated PC: the tables the build generated
// are what the console fonts installed here give, glyph for glyph, so the
// generation cannot drift from the files; and the glyphs look as they must.
#include <gtest/gtest.h>

#include <type_traits>

#include "pc/screen/fonts.h"
#include "tools/vga_fonts/console_fonts.h"

namespace pc {
namespace {

// 256 glyphs of 16 rows and 256 of 8, a byte a row, in one constant table.
static_assert(sizeof VGA_FONTS.glyphs_8x16 == 256 * 16);
static_assert(sizeof VGA_FONTS.glyphs_8x8 == 256 * 8);
static_assert(std::is_const_v<decltype(VGA_FONTS)>);

TEST(VgaFonts, TheBuiltInTablesAreTheInstalledFontFiles) {
  std::string error;
  const auto read = vga_fonts::read_vga_fonts(vga_fonts::CONSOLE_FONT_DIRECTORY, error);
  ASSERT_NE(read, nullptr) << error;
  for (std::size_t code = 0; code < 256; ++code) {
    EXPECT_EQ(VGA_FONTS.glyphs_8x16[code], read->glyphs_8x16[code]) << "8x16 glyph " << code;
    EXPECT_EQ(VGA_FONTS.glyphs_8x8[code], read->glyphs_8x8[code]) << "8x8 glyph " << code;
  }
}

TEST(VgaFonts, FullBlockAndSpace) {
  for (const std::uint8_t row : VGA_FONTS.glyphs_8x16[0xDB]) EXPECT_EQ(row, 0xFF);
  for (const std::uint8_t row : VGA_FONTS.glyphs_8x8[0xDB]) EXPECT_EQ(row, 0xFF);
  for (const std::uint8_t row : VGA_FONTS.glyphs_8x16[0x20]) EXPECT_EQ(row, 0x00);
  for (const std::uint8_t row : VGA_FONTS.glyphs_8x8[0x20]) EXPECT_EQ(row, 0x00);
  for (const std::uint8_t row : VGA_FONTS.glyphs_8x16[0x00]) EXPECT_EQ(row, 0x00);
}

TEST(VgaFonts, BoxDrawingReachesTheCellEdges) {
  // C4h ─ is one full row of dots; B3h │ has a dot in every row.
  int full_rows = 0;
  for (const std::uint8_t row : VGA_FONTS.glyphs_8x16[0xC4]) full_rows += row == 0xFF;
  EXPECT_GE(full_rows, 1);
  for (const std::uint8_t row : VGA_FONTS.glyphs_8x16[0xB3]) EXPECT_NE(row, 0x00);
  for (const std::uint8_t row : VGA_FONTS.glyphs_8x8[0xB3]) EXPECT_NE(row, 0x00);
}

TEST(VgaFonts, The8x8FontHasCp437sCentYenAndGuillemet) {
  // ¢ has a vertical stroke through its top and bottom rows, ¥ two arms at
  // the top and a stem at the bottom, » blank top and bottom rows.
  const auto& cent = VGA_FONTS.glyphs_8x8[0x9B];
  EXPECT_EQ(cent[0], 0x18);
  EXPECT_EQ(cent[7], 0x18);
  const auto& yen = VGA_FONTS.glyphs_8x8[0x9D];
  EXPECT_EQ(yen[0], 0x66);
  EXPECT_EQ(yen[7], 0x18);
  const auto& guillemet = VGA_FONTS.glyphs_8x8[0xAF];
  EXPECT_EQ(guillemet[0], 0x00);
  EXPECT_EQ(guillemet[3], 0x33);  // the two points at the right
  EXPECT_EQ(guillemet[7], 0x00);
}

}  // namespace
}  // namespace pc
