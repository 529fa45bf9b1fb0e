// BIOS video services: what a mode set, the 8x8 font load, the cursor and
// scrolling leave in the machine.
#include "pc/bios/video.h"

#include <gtest/gtest.h>

#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"
#include "pc/vga/default_palettes.h"

namespace pc {
namespace {

class BiosVideo : public ::testing::Test {
 protected:
  void SetUp() override { reset_machine_for_test(); }
  Machine& m = machine();

  std::uint8_t character_at(int column, int row) { return m.text_memory[2 * (row * m.columns + column)]; }
  std::uint8_t attribute_at(int column, int row) { return m.text_memory[2 * (row * m.columns + column) + 1]; }
  void write_row_letters(int row, char first) {
    for (int column = 0; column < m.columns; ++column) {
      m.text_memory[2 * (row * m.columns + column)] = static_cast<std::uint8_t>(first);
    }
  }
};

TEST_F(BiosVideo, TextModeSetLoadsTheDefaultsAndClearsTextMemory) {
  m.text_memory.fill(0xAA);
  m.dac[100] = {1, 2, 3};
  m.cursor_shape = 0x2607;
  bios_set_mode(0x03);
  EXPECT_EQ(m.mode, 0x03);
  EXPECT_EQ(m.columns, 80);
  EXPECT_EQ(m.rows, 25);
  EXPECT_EQ(m.font_height, 16);
  EXPECT_EQ(m.cursor_shape, 0x0607);
  EXPECT_TRUE(m.blink_enabled);
  for (std::size_t i = 0; i < TEXT_WINDOW_BYTES; i += 2) {
    ASSERT_EQ(m.text_memory[i], 0x20) << i;
    ASSERT_EQ(m.text_memory[i + 1], 0x07) << i;
  }
  // Registers 0-63 get the EGA colours; the rest keep what they held.
  EXPECT_EQ(m.dac[20], (Rgb666{42, 21, 0}));
  EXPECT_EQ(m.dac[56], (Rgb666{21, 21, 21}));
  EXPECT_EQ(m.dac[63], (Rgb666{63, 63, 63}));
  EXPECT_EQ(m.dac[100], (Rgb666{1, 2, 3}));
  EXPECT_EQ(m.attribute_palette, MODE03_ATTRIBUTE_PALETTE);
}

TEST_F(BiosVideo, GraphicsModeSetLoadsTheSixteenColoursGreysAndHueRings) {
  m.graphics_memory.fill(0x55);
  m.dac[250] = {9, 9, 9};
  bios_set_mode(0x13);
  EXPECT_EQ(m.mode, 0x13);
  EXPECT_EQ(m.columns, 40);
  for (auto byte : m.graphics_memory) ASSERT_EQ(byte, 0);
  EXPECT_EQ(m.dac[6], (Rgb666{42, 21, 0}));
  EXPECT_EQ(m.dac[31], (Rgb666{63, 63, 63}));
  EXPECT_EQ(m.dac[32], (Rgb666{0, 0, 63}));
  EXPECT_EQ(m.dac[247], (Rgb666{11, 12, 16}));
  EXPECT_EQ(m.dac[250], (Rgb666{9, 9, 9}));
  EXPECT_EQ(m.attribute_palette, MODE13_ATTRIBUTE_PALETTE);
}

TEST_F(BiosVideo, ModeBitSevenKeepsMemory) {
  m.text_memory[0] = 'X';
  bios_set_mode(0x83);
  EXPECT_EQ(m.text_memory[0], 'X');
  m.graphics_memory[5] = 9;
  bios_set_mode(0x93);
  EXPECT_EQ(m.graphics_memory[5], 9);
  EXPECT_EQ(m.mode, 0x13);
}

TEST_F(BiosVideo, EightByEightFontGivesFiftyRowsAndKeepsTheScreen) {
  bios_set_mode(0x03);
  m.text_memory[0] = 'A';
  bios_set_cursor_position(5, 7);
  bios_set_cursor_shape(0x2607);
  bios_load_8x8_font();
  EXPECT_EQ(m.rows, 50);
  EXPECT_EQ(m.font_height, 8);
  EXPECT_EQ(m.cursor_shape, 0x0607);
  EXPECT_EQ(m.text_memory[0], 'A');
  EXPECT_EQ(m.cursor_column, 5);
  EXPECT_EQ(m.cursor_row, 7);
}

TEST_F(BiosVideo, ScrollMovesTheWindowUpAndBlanksTheNewRows) {
  bios_set_mode(0x03);
  for (int row = 0; row < 25; ++row) write_row_letters(row, static_cast<char>('A' + row));
  // A window of columns 10-19, rows 2-5, scrolled by one in attribute 1Eh.
  bios_scroll_up(1, 0x1E, 10, 2, 19, 5);
  EXPECT_EQ(character_at(10, 2), 'D');
  EXPECT_EQ(character_at(19, 4), 'F');
  EXPECT_EQ(character_at(10, 5), ' ');
  EXPECT_EQ(attribute_at(15, 5), 0x1E);
  EXPECT_EQ(character_at(9, 2), 'C');   // outside the window: kept
  EXPECT_EQ(character_at(20, 5), 'F');  // outside the window: kept
  EXPECT_EQ(character_at(10, 6), 'G');
  // Zero lines blanks the whole window.
  bios_scroll_up(0, 0x70, 0, 0, 79, 24);
  EXPECT_EQ(character_at(40, 12), ' ');
  EXPECT_EQ(attribute_at(79, 24), 0x70);
}

// A whole screen moves up by a row byte for byte, in both modes: each byte
// holds its own place's number, so a byte moved from anywhere else shows.
TEST_F(BiosVideo, AWholeScreenMovesUpEveryByteByOneRow) {
  struct Case {
    std::uint8_t mode;
    std::uint8_t* memory;
    std::size_t screen_bytes;
    std::size_t row_bytes;
  };
  const auto place_number = [](std::size_t place) {
    return static_cast<std::uint8_t>(place * 7 + place / 251);
  };
  for (const Case& c : {Case{0x03, m.text_memory.data(), 2 * 80 * 50, 2 * 80},
                        Case{0x13, m.graphics_memory.data(), 320 * 200, 320 * 8}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    bios_set_mode(c.mode);
    if (c.mode == 0x03) bios_load_8x8_font();
    for (std::size_t place = 0; place < c.screen_bytes; ++place) c.memory[place] = place_number(place);
    bios_set_cursor_position(0, static_cast<std::uint8_t>(m.rows - 1));
    bios_teletype('\n');
    const std::size_t kept = c.screen_bytes - c.row_bytes;
    for (std::size_t place = 0; place < kept; ++place) {
      ASSERT_EQ(c.memory[place], place_number(place + c.row_bytes)) << place;
    }
    for (std::size_t place = kept; place < c.screen_bytes; ++place) {
      // The new text row is blank in the attribute under the cursor; the new pixel row is black.
      const std::uint8_t blank = c.mode == 0x13 ? 0 : (place % 2 == 0 ? ' ' : place_number(kept + 1));
      ASSERT_EQ(c.memory[place], blank) << place;
    }
  }
}

TEST_F(BiosVideo, TeletypeWrapsAndScrollsInTheAttributeUnderTheCursor) {
  bios_set_mode(0x03);
  bios_set_cursor_position(79, 24);
  m.text_memory[2 * (24 * 80 + 79) + 1] = 0x4F;
  bios_teletype('Z');
  EXPECT_EQ(m.cursor_column, 0);
  EXPECT_EQ(m.cursor_row, 24);
  EXPECT_EQ(character_at(79, 23), 'Z');
  EXPECT_EQ(attribute_at(79, 23), 0x4F);  // teletype keeps the cell's attribute
  EXPECT_EQ(attribute_at(0, 24), 0x07);
  bios_teletype('\r');
  bios_teletype('a');
  bios_teletype('\b');
  EXPECT_EQ(m.cursor_column, 0);
}

TEST_F(BiosVideo, CopyToTextWindowStopsAtTheWindowsEnd) {
  std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  copy_to_text_window(TEXT_WINDOW_BYTES - 4, bytes, 8);
  EXPECT_EQ(m.text_memory[TEXT_WINDOW_BYTES - 1], 4);
}

}  // namespace
}  // namespace pc
