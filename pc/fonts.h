// The VGA's ROM fonts, 256 glyphs each in CP437 order: 8x16 and 8x8.
//
// Loaded at run time from the host's console fonts (Debian's console-data and
// console-setup-linux packages). Glyph rows are bytes, bit 7 the leftmost dot.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pc {

struct VgaFonts {
  std::array<std::array<std::uint8_t, 16>, 256> glyphs_8x16{};
  std::array<std::array<std::uint8_t, 8>, 256> glyphs_8x8{};
};

// Loads both fonts once; on failure returns nullptr and says, in one line,
// which file is missing or malformed and which package to install.
const VgaFonts* vga_fonts(std::string& error);

// Where vga_fonts() finds the font files.
inline constexpr const char* CONSOLE_FONT_DIRECTORY = "/usr/share/consolefonts";

// The same load from the files of `font_directory`, every call anew (for the
// tests, which make the faults happen with files of their own).
std::unique_ptr<VgaFonts> load_vga_fonts(const std::string& font_directory, std::string& error);

}  // namespace pc
