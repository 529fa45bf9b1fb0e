// Base64 decoding, for reading back the pictures a terminal is sent in
// kitty graphics. Characters outside the alphabet (line breaks, padding) are skipped.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

inline std::string base64_decode(std::string_view text) {
  std::string bytes;
  unsigned group = 0;
  int bits = 0;
  for (char digit : text) {
    int value = -1;
    if (digit >= 'A' && digit <= 'Z') value = digit - 'A';
    if (digit >= 'a' && digit <= 'z') value = digit - 'a' + 26;
    if (digit >= '0' && digit <= '9') value = digit - '0' + 52;
    if (digit == '+') value = 62;
    if (digit == '/') value = 63;
    if (value < 0) continue;
    group = group << 6 | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>(group >> bits & 0xFF);
    }
  }
  return bytes;
}

}  // namespace test_support
