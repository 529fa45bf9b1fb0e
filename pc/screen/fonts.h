// The VGA's ROM fonts, 256 glyphs each in CP437 order: 8x16 and 8x8.
//
// Built into the programs: the build reads them from Debian's console fonts
// (tools/vga_fonts) and compiles them into VGA_FONTS, so nothing is read at
// run time. Glyph rows are bytes, bit 7 the leftmost dot.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

struct VgaFonts {
  std::array<std::array<std::uint8_t, 16>, 256> glyphs_8x16{};
  std::array<std::array<std::uint8_t, 8>, 256> glyphs_8x8{};
};

// The fonts themselves, constant data generated at build time.
extern const VgaFonts VGA_FONTS;

}  // namespace pc
