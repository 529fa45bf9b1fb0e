// A small PCX writer: 8 bits a pixel, one plane, run-length encoded, with the
// 256-colour palette block at the end. It makes the sample pictures and the
// tests' and benchmarks' fixtures.
//
// File layout (ZSoft PCX version 5):
//   0      0Ah, version 5, encoding 1 (RLE), 8 bits per pixel
//   4..11  Xmin, Ymin, Xmax, Ymax (16-bit little-endian, inclusive extent)
//   12..   resolution, 16-colour map, 1 plane, BytesPerLine (even), palette
//          type 1, zero filler, up to byte 127
//   128..  the scan lines, each BytesPerLine bytes encoded on its own
//   end    0Ch and 768 bytes of red, green, blue (8 bits each), when written
// Encoding: a byte C0h + n (n 1..63) repeats the next byte n times; any other
// byte below C0h is one pixel. A pixel value of C0h or more therefore always
// goes out as a run, of one if need be.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "viewer/pcx_header.h"

namespace pcx {

inline constexpr std::size_t HEADER_BYTES = sizeof(PcxHeader);
inline constexpr std::uint8_t RUN_MARK = 0xC0;
inline constexpr std::uint8_t MAX_RUN = 63;
inline constexpr std::uint8_t PALETTE_MARK = 0x0C;

// The inclusive extent of the header; any values, sane or not.
struct Extent {
  std::uint16_t xmin = 0;
  std::uint16_t ymin = 0;
  std::uint16_t xmax = 0;
  std::uint16_t ymax = 0;
};

// One palette entry with 8-bit components, as a PCX file stores it.
struct Rgb888 {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};
using Palette = std::array<Rgb888, 256>;

// An 8-bit picture, rows top to bottom, `width` bytes a row.
struct Image {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> pixels;

  std::uint8_t& at(int x, int y) {
    return pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
  }
  std::uint8_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
  }
};

Image blank_image(std::uint16_t width, std::uint16_t height, std::uint8_t value = 0);

// The 128-byte header for an extent and a BytesPerLine value.
std::array<std::uint8_t, HEADER_BYTES> header(const Extent& extent, std::uint16_t bytes_per_line);

// Appends the encoding of one scan line (runs of at most 63, never across the
// end of the line).
void encode_line(std::span<const std::uint8_t> line, std::vector<std::uint8_t>& out);

// A whole file: header (extent 0, 0, width - 1, height - 1), the encoded lines
// (odd widths padded with one 0 to an even BytesPerLine), then the palette
// block when a palette is given.
std::vector<std::uint8_t> encode_picture(const Image& image, const std::optional<Palette>& palette);

// A file from a header and raw pixel-data bytes exactly as given: for
// fixtures that must hold runs, skips and faults an encoder would never write.
std::vector<std::uint8_t> raw_file(const Extent& extent, std::span<const std::uint8_t> data);

// A 6-bit DAC component as an 8-bit palette component (0-63 -> 0-255).
constexpr std::uint8_t component_8bit(std::uint8_t six_bit) {
  return static_cast<std::uint8_t>(six_bit << 2 | six_bit >> 4);
}

// Writes bytes to a file; false with the reason in `error` on failure.
bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace pcx
