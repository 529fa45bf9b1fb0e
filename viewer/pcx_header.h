// The 128-byte header of a PCX file, field by field as it stands in the file:
// every 16-bit field little-endian, none out of its natural alignment, so the
// struct has the file's layout on a little-endian machine. The viewer reads
// only the extent (bytes 4-11); the sample writer (tools/pcx) fills them all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct PcxHeader {
  std::uint8_t manufacturer = 0;  // 0Ah
  std::uint8_t version = 0;
  std::uint8_t encoding = 0;  // 1: run-length
  std::uint8_t bits_per_pixel = 0;
  // The picture's extent, inclusive: Xmin, Ymin, Xmax, Ymax.
  std::uint16_t xmin = 0;
  std::uint16_t ymin = 0;
  std::uint16_t xmax = 0;
  std::uint16_t ymax = 0;
  std::uint16_t horizontal_dpi = 0;
  std::uint16_t vertical_dpi = 0;
  std::array<std::uint8_t, 48> colour_map{};  // 16 colours, unused at 8 bits a pixel
  std::uint8_t reserved = 0;
  std::uint8_t planes = 0;
  std::uint16_t bytes_per_line = 0;  // BytesPerLine: even
  std::uint16_t palette_type = 0;
  std::uint16_t horizontal_screen_size = 0;
  std::uint16_t vertical_screen_size = 0;
  std::array<std::uint8_t, 54> filler{};
};

static_assert(offsetof(PcxHeader, xmin) == 4);
static_assert(offsetof(PcxHeader, ymin) == 6);
static_assert(offsetof(PcxHeader, xmax) == 8);
static_assert(offsetof(PcxHeader, ymax) == 10);
static_assert(offsetof(PcxHeader, horizontal_dpi) == 12);
static_assert(offsetof(PcxHeader, colour_map) == 16);
static_assert(offsetof(PcxHeader, planes) == 65);
static_assert(offsetof(PcxHeader, bytes_per_line) == 66);
static_assert(offsetof(PcxHeader, palette_type) == 68);
static_assert(offsetof(PcxHeader, horizontal_screen_size) == 70);
static_assert(offsetof(PcxHeader, filler) == 74);
static_assert(sizeof(PcxHeader) == 128);  // the pixel data starts right after it
