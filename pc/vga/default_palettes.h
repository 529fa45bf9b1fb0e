// The DAC and attribute palettes a VGA BIOS mode set loads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/machine/machine.h"
#include "pc/vga/colour.h"

namespace pc {

inline constexpr std::size_t MODE03_DAC_ENTRIES = 64;   // registers 0-63
inline constexpr std::size_t MODE13_DAC_ENTRIES = 248;  // registers 0-247

extern const std::array<Rgb666, MODE03_DAC_ENTRIES> MODE03_DEFAULT_DAC;
extern const std::array<Rgb666, MODE13_DAC_ENTRIES> MODE13_DEFAULT_DAC;
extern const std::array<std::uint8_t, 16> MODE03_ATTRIBUTE_PALETTE;
extern const std::array<std::uint8_t, 16> MODE13_ATTRIBUTE_PALETTE;

// The 16 text colours as a monitor shows them after the mode 03h set: each
// attribute palette register's DAC register.
std::array<Rgb888, 16> mode03_text_colours();

}  // namespace pc
