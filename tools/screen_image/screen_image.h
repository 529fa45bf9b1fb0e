// Screen images as text: a picture a person can read, compiled into the bytes
// of colour text memory (character, attribute, 80 cells a row) at build time.
//
// File format (UTF-8):
//
//   # A comment: any line whose first non-blank character is '#'.
//   legend
//     F = 0F        white on black   (letter or digit, '=', two hex digits,
//     g = 2F        white on green    anything after them is a remark)
//   characters
//   |  ▄▄▄ ... 80 glyphs ... |
//   attributes
//   |FFFggg ... 80 letters ...|
//
// - `characters` rows are the cells' characters: each glyph is the code page
//   437 character it shows (█ DBh, ▄ DCh, ░ B0h, · FAh, letters as themselves).
// - `attributes` rows hold one legend letter per cell, the cell's attribute.
// - Each grid row stands between two bars, which are not part of the image, so
//   trailing blanks survive editors; a row is exactly 80 cells. Blanks may
//   precede the opening bar and follow the closing one.
// - The image has as many rows as the character grid; the attribute grid has
//   the same number. Blank lines are skipped everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace screen_image {

inline constexpr int COLUMNS = 80;
inline constexpr int BYTES_PER_ROW = 2 * COLUMNS;
// A ScreenImage's size is 16-bit.
inline constexpr int MAX_ROWS = 65535 / BYTES_PER_ROW;

// What is wrong at a place in the file: line and column (in characters) from 1.
struct Diagnostic {
  int line = 0;
  int column = 0;
  std::string message;
};

struct Image {
  int rows = 0;
  std::vector<std::uint8_t> bytes;  // character, attribute, ...; 160 a row
};

// The image, or every problem found (then no image).
struct ParseResult {
  std::optional<Image> image;
  std::vector<Diagnostic> errors;
};

ParseResult parse_screen_image(std::string_view text);

// "FILE:LINE:COLUMN: error: MESSAGE", as compilers write it.
std::string format_diagnostic(std::string_view file, const Diagnostic& diagnostic);

// A C++ source defining `extern const ScreenImage SYMBOL` (console/display.h)
// over a byte array of the image; `source_name` goes into its heading.
std::string emit_cpp(const Image& image, std::string_view symbol, std::string_view source_name);

// A C++ identifier, as SYMBOL must be.
bool is_identifier(std::string_view symbol);

}  // namespace screen_image
