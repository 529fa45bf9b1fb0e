#include "pc/host/run/quoting.h"

namespace pc {

std::string trace_quote(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if (character == '\\' || character == '"') {
      quoted += '\\';
      quoted += character;
    } else if (byte >= 0x20 && byte <= 0x7E) {
      quoted += character;
    } else {
      quoted += "\\x";
      quoted += HEX[byte >> 4];
      quoted += HEX[byte & 0x0F];
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace pc
