// The VGA fonts read from the Linux console fonts Debian installs, for the
// build-time tool that compiles them into the emulated PC (VGA_FONTS in
// pc/screen/fonts.h), and for the tests that check those tables against the files.
#pragma once

#include <memory>
#include <string>

#include "pc/screen/fonts.h"

namespace vga_fonts {

// Where the build reads the font files: Debian's console-data and
// console-setup-linux put them in /usr/share/consolefonts.
inline constexpr const char* CONSOLE_FONT_DIRECTORY = PC_CONSOLE_FONT_DIRECTORY;

// Reads both VGA fonts from the files of `font_directory`; on failure returns
// nullptr and says, in one line, which file is missing or malformed and which
// Debian package to install or reinstall.
std::unique_ptr<pc::VgaFonts> read_vga_fonts(const std::string& font_directory, std::string& error);

}  // namespace vga_fonts
