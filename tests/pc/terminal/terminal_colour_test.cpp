#include "pc/terminal/terminal_colour.h"

#include <gtest/gtest.h>

namespace pc::terminal {
namespace {

TEST(NearestPalette256, CubeAndGreys) {
  struct Case {
    Rgb888 colour;
    int index;
  };
  const Case cases[] = {
      {{0, 0, 0}, 16},        {{255, 255, 255}, 231}, {{255, 0, 0}, 196}, {{0, 0, 255}, 21},
      {{95, 135, 175}, 67},   {{128, 128, 128}, 244}, {{8, 8, 8}, 232},   {{238, 238, 238}, 255},
      {{170, 170, 170}, 248}, {{85, 85, 85}, 240},    {{170, 0, 0}, 124}, {{85, 255, 85}, 83},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearest_palette256(c.colour), c.index)
        << int{c.colour.red} << "," << int{c.colour.green} << "," << int{c.colour.blue};
  }
}

TEST(Palette256Colour, EveryColourOfTheCubeAndTheGreysIsItsOwnNearest) {
  // What the pictures in cells choose in 256 colours is sent as that index.
  const int cube_levels[] = {0, 95, 135, 175, 215, 255};
  for (int index = 16; index < 256; ++index) {
    const Rgb888 colour = palette256_colour(static_cast<std::uint8_t>(index));
    EXPECT_EQ(nearest_palette256(colour), index);
    if (index < 232) {
      const int cube = index - 16;
      EXPECT_EQ(colour, (Rgb888{static_cast<std::uint8_t>(cube_levels[cube / 36]),
                                static_cast<std::uint8_t>(cube_levels[cube / 6 % 6]),
                                static_cast<std::uint8_t>(cube_levels[cube % 6])}));
    } else {
      EXPECT_EQ(colour.red, 8 + 10 * (index - 232));
    }
  }
}

}  // namespace
}  // namespace pc::terminal
