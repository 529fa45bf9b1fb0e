// The cells of a screen image, for tests: column and row from 1, 80 cells a row.
#pragma once

#include <cstdint>
#include <string>

#include "console/display.h"

namespace test_support {

inline constexpr int IMAGE_COLUMNS = 80;

inline std::uint8_t image_character(const ScreenImage& image, int column, int row) {
  return image.bytes[2 * (IMAGE_COLUMNS * (row - 1) + column - 1)];
}

inline std::uint8_t image_attribute(const ScreenImage& image, int column, int row) {
  return image.bytes[2 * (IMAGE_COLUMNS * (row - 1) + column - 1) + 1];
}

// The characters of columns first to last of a row.
inline std::string image_row_text(const ScreenImage& image, int row, int first = 1,
                                  int last = IMAGE_COLUMNS) {
  std::string text;
  for (int column = first; column <= last; ++column)
    text += static_cast<char>(image_character(image, column, row));
  return text;
}

}  // namespace test_support
