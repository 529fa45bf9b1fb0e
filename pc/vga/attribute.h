// Text attributes as the VGA shows them: the one place that turns an
// attribute byte into colours, for the rasteriser and every front end.
//
// Attribute byte: bits 0-3 the foreground colour, bits 4-6 the background,
// bit 7 blink while the attribute mode control's blink bit is on (else a
// fourth background bit, for bright backgrounds). A colour goes through the
// attribute controller's palette register, 6 bits wide; with the colour
// select register at 0 (as the BIOS leaves it) that is the DAC index.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/machine/machine.h"
#include "pc/vga/colour.h"

namespace pc {

// The DAC register text colour `colour` (0-15) shows: its palette register.
inline std::uint8_t text_colour_register(const Machine& machine, std::size_t colour) {
  return machine.attribute_palette[colour] & 0x3F;
}

// The 16 text colours as the monitor shows them now (palette register, then DAC).
inline std::array<Rgb888, 16> text_colours(const Machine& machine) {
  std::array<Rgb888, 16> colours;
  for (std::size_t colour = 0; colour < colours.size(); ++colour) {
    colours[colour] = to_rgb888(machine.dac[text_colour_register(machine, colour)]);
  }
  return colours;
}

constexpr std::uint8_t foreground_colour(std::uint8_t attribute) {
  return attribute & 0x0F;
}
constexpr std::uint8_t background_colour(std::uint8_t attribute, bool blink_enabled) {
  return blink_enabled ? (attribute >> 4) & 0x07 : attribute >> 4;
}
constexpr bool attribute_blinks(std::uint8_t attribute, bool blink_enabled) {
  return blink_enabled && (attribute & 0x80) != 0;
}

// True when a cell among the first `cells` of the text window blinks.
inline bool any_cell_blinks(const Machine& machine, std::size_t cells) {
  const std::size_t bytes = std::min(2 * cells, machine.text_memory.size());
  for (std::size_t attribute = 1; attribute < bytes; attribute += 2) {
    if (attribute_blinks(machine.text_memory[attribute], machine.blink_enabled)) return true;
  }
  return false;
}

}  // namespace pc
