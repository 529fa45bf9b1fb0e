// Text attributes: every attribute byte with blink on and off, against the
// attribute byte's layout written out bit by bit; and the colours through
// the palette registers and the DAC.
#include "pc/vga/attribute.h"

#include <gtest/gtest.h>

namespace {

using pc::Machine;

TEST(Attribute, EveryByteWithBlinkOnAndOff) {
  for (int value = 0; value < 256; ++value) {
    const auto attribute = static_cast<std::uint8_t>(value);
    const int bit7 = value >> 7 & 1;
    const int bits4to6 = value >> 4 & 7;
    SCOPED_TRACE(value);
    EXPECT_EQ(pc::foreground_colour(attribute), value & 0x0F);
    // Blink on: bit 7 blinks and the background has three bits.
    EXPECT_EQ(pc::background_colour(attribute, true), bits4to6);
    EXPECT_EQ(pc::attribute_blinks(attribute, true), bit7 == 1);
    // Blink off: bit 7 is the background's fourth bit, nothing blinks.
    EXPECT_EQ(pc::background_colour(attribute, false), bits4to6 + 8 * bit7);
    EXPECT_FALSE(pc::attribute_blinks(attribute, false));
  }
}

TEST(Attribute, TextColoursGoThroughThePaletteRegistersAndTheDac) {
  Machine machine;
  for (int colour = 0; colour < 16; ++colour) {
    // Register 63 - colour, with the two bits above the six set: they are not wired.
    machine.attribute_palette[colour] = static_cast<std::uint8_t>(0xC0 | (63 - colour));
  }
  for (int index = 0; index < 64; ++index) {
    machine.dac[index] = {static_cast<std::uint8_t>(index), 0, 63};
  }
  const std::array<pc::Rgb888, 16> colours = pc::text_colours(machine);
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(colours[colour], (pc::Rgb888{pc::level_8bit(static_cast<std::uint8_t>(63 - colour)), 0, 255}))
        << "colour " << colour;
  }
}

TEST(Attribute, AnyCellBlinksLooksOnlyAtTheCellsShownAndAtTheBlinkBit) {
  Machine machine;
  machine.text_memory.fill(0x07);
  EXPECT_FALSE(pc::any_cell_blinks(machine, 80 * 25));
  machine.text_memory[2 * (80 * 25) + 1] = 0x87;  // the first cell past an 80x25 screen
  EXPECT_FALSE(pc::any_cell_blinks(machine, 80 * 25));
  EXPECT_TRUE(pc::any_cell_blinks(machine, 80 * 50));
  machine.blink_enabled = false;
  EXPECT_FALSE(pc::any_cell_blinks(machine, 80 * 50));
}

}  // namespace
