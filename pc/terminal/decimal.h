// Numbers in escape sequences: decimal digits appended to the bytes, with
// no allocation (the writer builds thousands of them a frame).
#pragma once

#include <string>

namespace pc::terminal {

inline void append_number(std::string& out, unsigned value) {
  char digits[10];
  int length = 0;
  do {
    digits[length++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (length > 0) out += digits[--length];
}

}  // namespace pc::terminal
