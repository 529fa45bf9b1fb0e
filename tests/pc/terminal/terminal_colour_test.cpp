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

}  // namespace
}  // namespace pc::terminal
