#include "pc/terminal/terminal_colour.h"

#include <algorithm>

#include "pc/terminal/escape_sequences.h"

namespace pc::terminal {
namespace {

constexpr int square(int value) {
  return value * value;
}

constexpr bool is_palette(SentColour colour) {
  return (colour & PALETTE_COLOUR) != 0;
}

constexpr std::uint8_t palette_index(SentColour colour) {
  return static_cast<std::uint8_t>(colour & 0xFF);
}

constexpr Rgb888 rgb_of(SentColour colour) {
  return {static_cast<std::uint8_t>(colour >> 16 & 0xFF), static_cast<std::uint8_t>(colour >> 8 & 0xFF),
          static_cast<std::uint8_t>(colour & 0xFF)};
}

// The cube's levels are 0, 95, 135, 175, 215, 255; the greys 8, 18, ..., 238.
constexpr int cube_level(int step) {
  return step == 0 ? 0 : 55 + 40 * step;
}

}  // namespace

std::uint8_t nearest_palette256(Rgb888 colour) {
  const auto cube_step = [](int level) { return level < 48 ? 0 : level < 115 ? 1 : (level - 35) / 40; };
  const int red = colour.red;
  const int green = colour.green;
  const int blue = colour.blue;
  const int r = cube_step(red);
  const int g = cube_step(green);
  const int b = cube_step(blue);
  const int cube_distance =
      square(cube_level(r) - red) + square(cube_level(g) - green) + square(cube_level(b) - blue);
  const int average = (red + green + blue) / 3;
  const int grey_step = average > 238 ? 23 : average < 8 ? 0 : (average - 3) / 10;
  const int grey = 8 + 10 * grey_step;
  const int grey_distance = square(grey - red) + square(grey - green) + square(grey - blue);
  if (grey_distance < cube_distance) return static_cast<std::uint8_t>(232 + grey_step);
  return static_cast<std::uint8_t>(16 + 36 * r + 6 * g + b);
}

Rgb888 palette256_colour(std::uint8_t index) {
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  const int cube = std::max(index - 16, 0);
  return {static_cast<std::uint8_t>(cube_level(cube / 36)),
          static_cast<std::uint8_t>(cube_level(cube / 6 % 6)),
          static_cast<std::uint8_t>(cube_level(cube % 6))};
}

void append_foreground(std::string& out, SentColour colour) {
  if (is_palette(colour)) {
    append_foreground_256(out, palette_index(colour));
  } else {
    append_foreground_rgb(out, rgb_of(colour));
  }
}

void append_background(std::string& out, SentColour colour) {
  if (is_palette(colour)) {
    append_background_256(out, palette_index(colour));
  } else {
    append_background_rgb(out, rgb_of(colour));
  }
}

}  // namespace pc::terminal
