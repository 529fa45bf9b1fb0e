// The picture decoder as the plainest code says it, one byte at a time: the
// yardstick the viewer's decoder (viewer/picture.cpp) is checked against by
// picture_reference_test.cpp and by the decoder's fuzzer. It draws into a
// window of its own; the rules are the viewer's (see the top of picture.cpp):
// the extent from header bytes 4-11, runs written in full past the width, two
// bytes skipped after a row of odd width, nothing read at or past byte 65,500
// (the row and the picture end there), window offsets modulo 65,536.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace reference_decoder {

inline constexpr std::uint32_t BUFFER_END = 65500;
using Window = std::array<std::uint8_t, 65536>;

// One row from `source`; gives the source position after it.
inline std::uint32_t decode_row(std::int16_t width, std::uint32_t source, std::uint16_t row_start,
                                const std::uint8_t* picture, Window& window) {
  std::int32_t written = 0;
  std::uint32_t at = source;
  while (written < width) {
    if (at >= BUFFER_END) return std::max(source, BUFFER_END);
    const std::uint8_t byte = picture[at++];
    if (byte >= 0xC0) {
      if (at >= BUFFER_END) return std::max(source, BUFFER_END);
      const std::uint8_t value = picture[at++];
      for (int i = 0; i < (byte & 0x3F); ++i) {
        window[static_cast<std::uint16_t>(row_start + written)] = value;
        ++written;
      }
    } else {
      window[static_cast<std::uint16_t>(row_start + written)] = byte;
      ++written;
    }
  }
  if ((width & 1) != 0) at += 2;
  return at > BUFFER_END ? std::max(source, BUFFER_END) : at;
}

inline std::int16_t extent(const std::uint8_t* picture, int min_offset) {
  const auto word = [&](int offset) { return picture[offset] | picture[offset + 1] << 8; };
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(word(min_offset + 4) - word(min_offset) + 1));
}

inline void draw_picture(std::uint16_t x, std::uint16_t y, const std::uint8_t* picture, Window& window) {
  const std::int16_t width = extent(picture, 4);
  const std::int16_t height = extent(picture, 6);
  auto row_start = static_cast<std::uint16_t>(320 * y + x);
  std::uint32_t source = 128;
  for (std::int16_t row = 0; row < height; ++row) {
    if (source >= BUFFER_END) return;
    source = decode_row(width, source, row_start, picture, window);
    row_start = static_cast<std::uint16_t>(row_start + 320);
  }
}

}  // namespace reference_decoder
