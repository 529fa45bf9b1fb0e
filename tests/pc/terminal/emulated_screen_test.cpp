#include "pc/terminal/emulated_screen.h"

#include <gtest/gtest.h>

#include "pc/vga/default_palettes.h"

namespace pc::terminal {
namespace {

Machine text_machine() {
  Machine m;
  std::copy(MODE03_DEFAULT_DAC.begin(), MODE03_DEFAULT_DAC.end(), m.dac.begin());
  m.attribute_palette = MODE03_ATTRIBUTE_PALETTE;
  for (std::size_t at = 0; at < 80 * 25 * 2; at += 2) {
    m.text_memory[at] = 0x20;
    m.text_memory[at + 1] = 0x07;
  }
  return m;
}

void put(Machine& m, int column, int row, std::uint8_t code, std::uint8_t attribute) {
  const auto at = static_cast<std::size_t>(2 * (row * m.columns + column));
  m.text_memory[at] = code;
  m.text_memory[at + 1] = attribute;
}

constexpr BlinkPhase ON{true, true};
constexpr BlinkPhase OFF{true, false};

TEST(ReadTextScreen, CellsWithTheDefaultColours) {
  Machine m = text_machine();
  put(m, 0, 0, 'A', 0x1E);  // yellow on blue
  put(m, 79, 24, 0xDB, 0x08);
  TextFrame frame;
  EXPECT_FALSE(read_text_screen(m, ON, frame));
  ASSERT_EQ(frame.columns, 80);
  ASSERT_EQ(frame.rows, 25);
  EXPECT_EQ(frame.at(0, 0), (Cell{'A', {255, 255, 85}, {0, 0, 170}}));
  EXPECT_EQ(frame.at(79, 24), (Cell{0xDB, {85, 85, 85}, {0, 0, 0}}));
  EXPECT_EQ(frame.at(1, 0), (Cell{0x20, {170, 170, 170}, {0, 0, 0}}));
}

TEST(ReadTextScreen, ColoursGoThroughTheAttributePaletteAndTheDacNow) {
  Machine m = text_machine();
  put(m, 0, 0, 'x', 0x08);
  m.dac[MODE03_ATTRIBUTE_PALETTE[8]] = Rgb666{10, 20, 30};  // colour 8 in the middle of a fade
  TextFrame frame;
  read_text_screen(m, ON, frame);
  EXPECT_EQ(frame.at(0, 0).foreground, (Rgb888{40, 81, 121}));
  m.attribute_palette[8] = 0x01;  // colour 8 routed to register 1
  read_text_screen(m, ON, frame);
  EXPECT_EQ(frame.at(0, 0).foreground, to_rgb888(m.dac[1]));
}

TEST(ReadTextScreen, Bit7BlinksTheForegroundWhenBlinkIsOn) {
  Machine m = text_machine();
  put(m, 3, 2, 'B', 0x9E);  // blinking yellow on blue
  TextFrame frame;
  EXPECT_TRUE(read_text_screen(m, ON, frame));
  EXPECT_EQ(frame.at(3, 2), (Cell{'B', {255, 255, 85}, {0, 0, 170}}));
  EXPECT_TRUE(read_text_screen(m, OFF, frame));
  EXPECT_EQ(frame.at(3, 2), (Cell{'B', {0, 0, 170}, {0, 0, 170}}));
  // Blink off: bit 7 is the bright background, nothing blinks.
  m.blink_enabled = false;
  EXPECT_FALSE(read_text_screen(m, OFF, frame));
  EXPECT_EQ(frame.at(3, 2), (Cell{'B', {255, 255, 85}, {85, 85, 255}}));
}

TEST(ReadTextScreen, FiftyRowsAndTheCursor) {
  Machine m = text_machine();
  m.rows = 50;
  m.font_height = 8;
  m.cursor_column = 5;
  m.cursor_row = 49;
  m.cursor_shape = 0x0607;
  TextFrame frame;
  read_text_screen(m, ON, frame);
  EXPECT_EQ(frame.rows, 50);
  EXPECT_EQ(frame.cursor, CursorForm::underline);
  EXPECT_EQ(frame.cursor_column, 5);
  EXPECT_EQ(frame.cursor_row, 49);
  m.cursor_shape = 0x2607;
  read_text_screen(m, ON, frame);
  EXPECT_EQ(frame.cursor, CursorForm::hidden);
}

TEST(CursorForm, FromTheShapeAndTheFont) {
  EXPECT_EQ(cursor_form(0x0607, 16), CursorForm::underline);
  EXPECT_EQ(cursor_form(0x0506, 16), CursorForm::underline);
  EXPECT_EQ(cursor_form(0x0007, 16), CursorForm::block);
  EXPECT_EQ(cursor_form(0x0007, 8), CursorForm::block);
  EXPECT_EQ(cursor_form(0x040F, 16), CursorForm::block);
  EXPECT_EQ(cursor_form(0x2607, 16), CursorForm::hidden);
  EXPECT_EQ(cursor_form(0x0706, 16), CursorForm::hidden);  // start after end
}

TEST(BlinkChange, NextChangeOfTheCharactersPhase) {
  // 16 frames at 70 a second: the phase turns at 229 ms, 458 ms, ...
  EXPECT_EQ(ms_to_next_blink_change(0), 229U);
  EXPECT_EQ(ms_to_next_blink_change(228), 1U);
  EXPECT_EQ(blink_phase_at(229).characters_on, false);
  EXPECT_EQ(ms_to_next_blink_change(229), 229U);
}

}  // namespace
}  // namespace pc::terminal
