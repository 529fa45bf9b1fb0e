// Colours as the VGA's DAC holds them (Rgb666, 6 bits a component: the
// machine's record, machine/machine.h) and as a monitor shows them (Rgb888).
#pragma once

#include <cstdint>

#include "pc/machine/machine.h"

namespace pc {

struct Rgb888 {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb888&, const Rgb888&) = default;
};

// A 6-bit DAC level as the 8-bit level a monitor shows (0 -> 0, 63 -> 255).
constexpr std::uint8_t level_8bit(std::uint8_t level6) {
  return static_cast<std::uint8_t>((level6 & 0x3F) << 2 | (level6 & 0x3F) >> 4);
}
constexpr Rgb888 to_rgb888(Rgb666 colour) {
  return {level_8bit(colour.red), level_8bit(colour.green), level_8bit(colour.blue)};
}

}  // namespace pc
