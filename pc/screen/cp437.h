// Code page 437, the VGA's built-in character set, and Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pc {

// The glyph of every code as Unicode; 00h-1Fh and 7Fh are the VGA's symbols
// for those codes (smileys, card suits, arrows, house), 00h a blank.
char32_t cp437_to_unicode(std::uint8_t code);
// The same as UTF-8.
const std::string& cp437_to_utf8(std::uint8_t code);
// The code whose glyph is `character`, when there is one.
std::optional<std::uint8_t> unicode_to_cp437(char32_t character);

}  // namespace pc
