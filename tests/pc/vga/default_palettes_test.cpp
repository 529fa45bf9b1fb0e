// The palettes a mode set loads, checked against the rules they follow
// rather than entry by entry.
#include "pc/vga/default_palettes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pc {
namespace {

TEST(DefaultPalettes, TextModeColoursFollowTheEgaRgbRule) {
  for (int index = 0; index < 64; ++index) {
    auto level = [&](int high_bit, int low_bit) {
      return 42 * ((index >> high_bit) & 1) + 21 * ((index >> low_bit) & 1);
    };
    const Rgb666 expected{static_cast<std::uint8_t>(level(2, 5)), static_cast<std::uint8_t>(level(1, 4)),
                          static_cast<std::uint8_t>(level(0, 3))};
    EXPECT_EQ(MODE03_DEFAULT_DAC[index], expected) << index;
  }
}

TEST(DefaultPalettes, GraphicsModeStartsWithTheSixteenTextColours) {
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(MODE13_DEFAULT_DAC[colour], MODE03_DEFAULT_DAC[MODE03_ATTRIBUTE_PALETTE[colour]]) << colour;
    EXPECT_EQ(MODE13_ATTRIBUTE_PALETTE[colour], colour);
  }
}

// The colours a text screen shows: red, green and blue at two thirds for
// bits 2, 1 and 0, a third more for bit 3 (bright), and brown (6) with its
// green at a third.
TEST(DefaultPalettes, TheSixteenTextColoursAreTheVgaOnes) {
  const std::array<Rgb888, 16> colours = mode03_text_colours();
  for (int colour = 0; colour < 16; ++colour) {
    const int bright = 85 * (colour >> 3 & 1);
    auto level = [&](int bit) { return static_cast<std::uint8_t>(170 * (colour >> bit & 1) + bright); };
    Rgb888 expected{level(2), level(1), level(0)};
    if (colour == 6) expected.green = 85;
    EXPECT_EQ(colours[colour], expected) << colour;
  }
}

TEST(DefaultPalettes, GraphicsModeGreysRiseFromBlackToWhite) {
  for (int index = 16; index < 32; ++index) {
    const Rgb666 grey = MODE13_DEFAULT_DAC[index];
    EXPECT_TRUE(grey.red == grey.green && grey.green == grey.blue) << index;
    if (index > 16) {
      EXPECT_GT(grey.red, MODE13_DEFAULT_DAC[index - 1].red) << index;
    }
  }
  EXPECT_EQ(MODE13_DEFAULT_DAC[16], (Rgb666{0, 0, 0}));
  EXPECT_EQ(MODE13_DEFAULT_DAC[31], (Rgb666{63, 63, 63}));
}

// Nine rings of 24 hues: three brightness levels, each in three saturations.
TEST(DefaultPalettes, GraphicsModeHueRingsKeepTheirBrightestAndDimmestLevels) {
  struct Ring {
    std::uint8_t brightest;
    std::uint8_t dimmest;
  };
  const Ring rings[9] = {{63, 0},  {63, 31}, {63, 45}, {28, 0}, {28, 14},
                         {28, 20}, {16, 0},  {16, 8},  {16, 11}};
  for (int ring = 0; ring < 9; ++ring) {
    for (int hue = 0; hue < 24; ++hue) {
      const Rgb666 c = MODE13_DEFAULT_DAC[32 + 24 * ring + hue];
      EXPECT_EQ(std::max({c.red, c.green, c.blue}), rings[ring].brightest) << ring << " " << hue;
      EXPECT_EQ(std::min({c.red, c.green, c.blue}), rings[ring].dimmest) << ring << " " << hue;
    }
    // Each ring starts at blue and passes red and green a third of the way round.
    const Rgb666 blue = MODE13_DEFAULT_DAC[32 + 24 * ring];
    EXPECT_EQ(blue.blue, rings[ring].brightest);
    EXPECT_EQ(blue.red, rings[ring].dimmest);
    EXPECT_EQ(MODE13_DEFAULT_DAC[32 + 24 * ring + 8].red, rings[ring].brightest);
    EXPECT_EQ(MODE13_DEFAULT_DAC[32 + 24 * ring + 16].green, rings[ring].brightest);
  }
}

}  // namespace
}  // namespace pc
