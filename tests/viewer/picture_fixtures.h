// Small PCX files for the viewer's decoder, each named after the case it
// exercises, with what one drawing pass leaves in the graphics window.
// picture_test.cpp checks them; fuzz/write_seeds.cpp writes them out as the
// fuzzer's seed corpus, beside the samples.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/pcx/pcx_writer.h"

namespace picture_fixtures {

using Bytes = std::vector<std::uint8_t>;

// Window bytes from an offset on.
struct WindowBytes {
  std::uint32_t offset;
  Bytes bytes;
};

struct DecodeCase {
  std::string name;                   // also the seed file's name (NAME.pcx)
  Bytes file;                         // the whole file, as load_picture would read it
  std::vector<WindowBytes> expected;  // after one pass; every other byte untouched
  std::uint16_t x = 0;                // draw_picture's top-left corner
  std::uint16_t y = 0;
};

inline Bytes repeat(std::size_t count, std::uint8_t value) {
  return Bytes(count, value);
}

inline Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline Bytes file(pcx::Extent extent, const Bytes& data) {
  return pcx::raw_file(extent, data);
}

// Rows of 320 pixels in runs of one value: 5 x 63 + 5.
inline Bytes run_row_320(std::uint8_t value) {
  return join({repeat(1, 0xFF), repeat(1, value), repeat(1, 0xFF), repeat(1, value), repeat(1, 0xFF),
               repeat(1, value), repeat(1, 0xFF), repeat(1, value), repeat(1, 0xFF), repeat(1, value),
               repeat(1, 0xC5), repeat(1, value)});
}

// A picture taller than the screen: 206 rows of 320 pixels drawn at 0, 0. Rows 200-203
// land in the hidden last 1,536 bytes; row 204 puts 256 pixels there and 64
// at offset 0; row 205 starts at screen row 0, column 64, and covers the
// first 64 pixels of screen row 1. Row k's pixels have value k + 1.
inline DecodeCase taller_than_200() {
  DecodeCase c{"taller-than-200-rows-wrap-the-window", {}, {}};
  Bytes data;
  for (int row = 0; row < 206; ++row) {
    const Bytes line = run_row_320(static_cast<std::uint8_t>(row + 1));
    data.insert(data.end(), line.begin(), line.end());
  }
  c.file = file({0, 0, 319, 205}, data);
  c.expected.push_back({0, repeat(64, 205)});      // row 204's last 64
  c.expected.push_back({64, repeat(320, 206)});    // row 205
  c.expected.push_back({384, repeat(256, 2)});     // what row 205 left of row 1
  for (std::uint32_t row = 2; row < 204; ++row) {  // rows 2-203, 200-203 hidden
    c.expected.push_back({320 * row, repeat(320, static_cast<std::uint8_t>(row + 1))});
  }
  c.expected.push_back({65280, repeat(256, 205)});  // row 204's first 256
  return c;
}

// Width 32,767: row 0 reaches 32,760 pixels in 520 runs of 63, then a last
// run of 63 takes the count to 32,823, past 32,767. The row ends there (a
// 16-bit counter would wrap negative and go on); the odd width skips two
// bytes, and row 1 starts at offset 320 from the bytes after them.
inline DecodeCase widest_rows() {
  DecodeCase c{"width-32767-last-run-passes-32767", {}, {}};
  Bytes data;
  for (int run = 0; run < 520; ++run) data.insert(data.end(), {0xFF, 0x01});
  data.insert(data.end(), {0xFF, 0x02, 0x5A, 0x5A});  // last run, then the two skipped bytes
  for (int run = 0; run < 520; ++run) data.insert(data.end(), {0xFF, 0x09});
  data.insert(data.end(), {0xFF, 0x0A});
  c.file = file({0, 0, 32766, 1}, data);
  c.expected.push_back({0, repeat(320, 0x01)});
  c.expected.push_back({320, repeat(32760, 0x09)});
  c.expected.push_back({33080, repeat(63, 0x0A)});
  return c;
}

inline std::vector<DecodeCase> decode_cases() {
  std::vector<DecodeCase> cases = {
      // Runs, literals, the odd-width skip, a zero run, a run past the row.
      {"runs-and-literals",
       file({0, 0, 3, 1}, {0x05, 0xC3, 0x07, 0xC4, 0xC1}),
       {{0, {0x05, 0x07, 0x07, 0x07}}, {320, {0xC1, 0xC1, 0xC1, 0xC1}}}},
      {"odd-width-skips-two-bytes",
       file({0, 0, 2, 1}, {0x05, 0xC2, 0x07, 0x00, 0x09, 0x09, 0x09, 0x00}),
       {{0, {0x05, 0x07, 0x07}}, {320, {0x09, 0x09, 0x00}}}},
      {"zero-count-run-draws-nothing", file({0, 0, 1, 0}, {0xC0, 0x55, 0x01, 0x02}), {{0, {0x01, 0x02}}}},
      {"run-written-in-full-past-the-width",
       file({0, 0, 1, 1}, {0xC5, 0x03, 0x01, 0x02}),
       {{0, {0x03, 0x03, 0x03, 0x03, 0x03}}, {320, {0x01, 0x02}}}},
      // Edge cases 5 and 6: no pixel.
      {"xmax-below-xmin-writes-nothing", file({5, 0, 2, 1}, {0x01, 0x02, 0x03, 0x04}), {}},
      {"negative-odd-width-writes-nothing", file({3, 0, 1, 3}, {0x01, 0x02, 0x03, 0x04}), {}},
      {"zero-width-writes-nothing", file({1, 0, 0, 1}, {0x01, 0x02}), {}},
      {"zero-height-draws-nothing", file({0, 2, 1, 1}, {0x01, 0x02}), {}},
      {"ymax-below-ymin-draws-nothing", file({0, 5, 1, 2}, {0x01, 0x02}), {}},
      {"height-32768-draws-nothing", file({0, 0, 1, 32767}, {0x01, 0x02}), {}},
      {"height-65536-wraps-to-0", file({0, 0, 1, 0xFFFF}, {0x01, 0x02}), {}},
      // The extent is taken modulo 65,536; Xmin and Ymin never move the picture.
      {"extent-wraps-to-width-4",
       file({0xFFFF, 0xFFFE, 0x0002, 0xFFFE}, {0x01, 0x02, 0x03, 0x04}),
       {{0, {0x01, 0x02, 0x03, 0x04}}}},
      {"xmin-ymin-do-not-move-the-picture", file({100, 50, 101, 50}, {0x07, 0x08}), {{0, {0x07, 0x08}}}},
      // Values.
      {"run-values-c0-and-above",
       file({0, 0, 3, 0}, {0xC2, 0xFF, 0xC1, 0xC0, 0xBF}),
       {{0, {0xFF, 0xFF, 0xC0, 0xBF}}}},
      {"longest-run-63", file({0, 0, 62, 0}, {0xFF, 0x2A}), {{0, repeat(63, 0x2A)}}},
      // Edge case 7: past the 320th pixel a row goes on into the next screen
      // row, where the next picture row overwrites it.
      {"wider-than-320-overwritten-by-next-row",
       file({0, 0, 321, 1}, join({repeat(322, 0x01), repeat(322, 0x02)})),
       {{0, repeat(320, 0x01)}, {320, repeat(322, 0x02)}}},
      taller_than_200(),
      // Window offsets wrap modulo 65,536: a run as two fills, single pixels too.
      {"run-wraps-the-window-end",
       file({0, 0, 9, 0}, {0xCA, 0x33}),
       {{65530, repeat(6, 0x33)}, {0, repeat(4, 0x33)}},
       250,
       204},
      {"pixels-wrap-the-window-end",
       file({0, 0, 3, 0}, {0x01, 0x02, 0x03, 0x04}),
       {{65534, {0x01, 0x02}}, {0, {0x03, 0x04}}},
       254,
       204},
      {"corner-x-y",
       file({0, 0, 1, 1}, {0x01, 0x02, 0x03, 0x04}),
       {{3210, {0x01, 0x02}}, {3530, {0x03, 0x04}}},
       10,
       10},
      // Short files: the buffer past the loaded bytes is zero.
      {"four-byte-file-zero-extent", {0x0A, 0x05, 0x01, 0x08}, {{0, {0x00}}}},
      {"header-only-draws-zeros", file({0, 0, 3, 1}, {}), {{0, repeat(4, 0x00)}, {320, repeat(4, 0x00)}}},
      {"run-cut-by-file-end-repeats-zero", file({0, 0, 3, 0}, {0x01, 0xC3}), {{0, {0x01, 0x00, 0x00, 0x00}}}},
      widest_rows(),
  };
  return cases;
}

}  // namespace picture_fixtures
