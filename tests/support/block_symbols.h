// Where a Block Elements symbol draws its foreground on an 8x8 grid of its
// cell, from what the symbol is (U+2581-2588 lower eighths, U+2589-258F left
// eighths, the halves, U+2596-259F quadrants), written apart from the code
// that chooses the symbols, so that tests can draw a cell as it should look.
#pragma once

#include <cstdint>

namespace test_support {

inline bool block_symbol_foreground(std::uint32_t code, int x, int y) {
  constexpr int GRID = 8;
  const bool left = x < GRID / 2;
  const bool upper = y < GRID / 2;
  if (code >= 0x2581 && code <= 0x2588) return y >= GRID - static_cast<int>(code - 0x2580);
  if (code >= 0x2589 && code <= 0x258F) return x < GRID - static_cast<int>(code - 0x2588);
  switch (code) {
    case 0x2580:
      return upper;
    case 0x2590:
      return !left;
    case 0x2596:
      return left && !upper;
    case 0x2597:
      return !left && !upper;
    case 0x2598:
      return left && upper;
    case 0x259D:
      return !left && upper;
    case 0x259A:
      return left == upper;
    case 0x259E:
      return left != upper;
    default:
      return false;
  }
}

}  // namespace test_support
