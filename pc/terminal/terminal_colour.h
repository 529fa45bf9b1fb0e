// Colours as the terminal gets them: 24-bit, or the nearest of the 256-colour
// palette for terminals without 24-bit colour (capabilities.h chooses).
#pragma once

#include <cstdint>
#include <string>

#include "pc/vga/colour.h"

namespace pc::terminal {

enum class ColourDepth { truecolour, palette256 };

// The colour index of the xterm 256-colour palette (16-255: the 6x6x6 cube
// and the grey ramp, which every such terminal shows alike) nearest to `colour`.
std::uint8_t nearest_palette256(Rgb888 colour);
// The colour of index 16-255 of that palette.
Rgb888 palette256_colour(std::uint8_t index);

// A colour in the form sent: 24-bit as 00RRGGBBh, a 256-colour index as
// 01000000h + index. Two colours that look alike on the terminal are equal.
using SentColour = std::uint32_t;
inline constexpr SentColour PALETTE_COLOUR = 0x01000000;

inline SentColour sent_colour(Rgb888 colour, ColourDepth depth) {
  if (depth == ColourDepth::palette256) return PALETTE_COLOUR | nearest_palette256(colour);
  return SentColour{colour.red} << 16 | SentColour{colour.green} << 8 | colour.blue;
}

// The SGR sequence that sets the foreground or the background to `colour`.
void append_foreground(std::string& out, SentColour colour);
void append_background(std::string& out, SentColour colour);

}  // namespace pc::terminal
