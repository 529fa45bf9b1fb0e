// The viewer's picture step: mode 13h, the PCX file loaded into
// the PictureBuffer, its rows decoded straight into the graphics window.
//
// PCX folklore kept as the viewer has it: only the extent (header bytes 4-11)
// is read; the row length is the width from the extent, not BytesPerLine; an
// odd width skips two source bytes after each row, not one; a run is written
// in full even past the end of the row; the palette block at the end of a
// 256-colour file is never read, so pixels show through the default mode 13h
// palette. No header field is validated: any bytes are drawn.
//
// Bounds the decoder sets itself:
// - The PictureBuffer comes zero-filled from the heap (allocate_block), so the
//   bytes past a short file's end are zeros and a short file draws the same on
//   every run; a file shorter than 12 bytes has the missing header bytes 0.
// - The decoder never reads at or past byte 65,500, the end of the buffer.
//   When the next byte a row needs (a pixel, a run's count or a run's value)
//   would lie there, the row ends at once (a run cut off before its value is
//   not drawn), the source position stays at 65,500 and the picture ends: no
//   later row is decoded. Every later row could only end at once too, so the
//   screen is the same as if they had been decoded.
// - The written counter behaves as a signed 16-bit counter for every width up
//   to 32,705. Wider rows can carry it past 32,767 with their last run (at
//   most width - 1 + 63); we count in 32 bits, so such a run is written in
//   full and ends the row like any run that passes the width, instead of
//   wrapping to a negative count and drawing another 64 Ki pixels.
// Window offsets are 16-bit and wrap modulo 65,536, so every write stays
// inside the 65,536-byte window.
//
// How the rows are decoded, fast and to the same bytes (viewer/row_decoders.h):
// - Where the processor has AVX-512, the wide decoder takes the picture's
//   rows one after another, 64 source bytes at a time, as far as the buffer
//   and the window leave it room (decode_rows_wide); the row it stops in and
//   the rest go on as below.
// - Where the buffer holds enough bytes for the whole row and the row stays
//   clear of the window's end (decode_with_room), neither end is looked at
//   byte by byte: a stretch of literal pixels (bytes below C0h, found 16 at a
//   time) is one copy, a run one fill, both as a few block moves without a
//   call. One or two literals between runs, the commonest stretches, are put
//   directly.
// - Otherwise, and for what is left of a row whose room a run of zero pixels
//   used up, the row goes on one byte at a time with every check
//   (decode_byte_by_byte).
#include "viewer/picture.h"

#include <algorithm>
#include <cstddef>

#include "console/console.h"
#include "console/display.h"
#include "console/file_services.h"
#include "viewer/pcx_header.h"
#include "viewer/row_decoders.h"
#include "viewer/viewer.h"

namespace {

constexpr std::uint8_t MODE_320X200X256 = 0x13;
constexpr int PASSES_PER_SET = 10;
constexpr std::size_t FILE_NAME_CHARACTERS = 79;
constexpr std::uint16_t LOAD_BYTES = 65000;

constexpr std::uint16_t HEADER_BYTES = sizeof(PcxHeader);  // the pixel data starts here

// Of the PcxHeader only the extent's four little-endian 16-bit fields are read.
constexpr std::uint16_t XMIN_OFFSET = offsetof(PcxHeader, xmin);
constexpr std::uint16_t YMIN_OFFSET = offsetof(PcxHeader, ymin);
constexpr std::uint16_t XMAX_OFFSET = offsetof(PcxHeader, xmax);
constexpr std::uint16_t YMAX_OFFSET = offsetof(PcxHeader, ymax);

std::uint16_t header_word(const std::uint8_t* picture, std::uint16_t offset) {
  return static_cast<std::uint16_t>(picture[offset] | picture[offset + 1] << 8);
}

// max - min + 1 modulo 65,536, read as a signed 16-bit number.
std::int16_t extent(const std::uint8_t* picture, std::uint16_t min_offset, std::uint16_t max_offset) {
  const auto difference =
      static_cast<std::uint16_t>(header_word(picture, max_offset) - header_word(picture, min_offset) + 1);
  return static_cast<std::int16_t>(difference);
}

// The rest of a row, byte by byte, near the buffer's end or the window's:
// when the next byte the row needs (a pixel, a run's count or its value)
// would lie at or past byte 65,500, the row ends there. Window offsets wrap
// modulo 65,536. Returns false when the row ended at the buffer's end.
bool decode_byte_by_byte(const std::uint8_t* picture, std::uint32_t& at, std::int32_t& written,
                         std::int32_t width, std::uint16_t row_start) {
  std::uint8_t* const window = graphics_memory();
  while (written < width) {
    if (at >= SOURCE_END) return false;
    const std::uint8_t byte = picture[at++];
    const auto offset = static_cast<std::uint16_t>(row_start + written);
    if (byte >= RUN_MARK) {
      if (at >= SOURCE_END) return false;  // a run without its value: not drawn
      const std::uint8_t count = byte & RUN_COUNT;
      const std::uint8_t value = picture[at++];
      for (std::uint8_t i = 0; i < count; ++i) window[static_cast<std::uint16_t>(offset + i)] = value;
      written += count;
    } else {
      window[offset] = byte;
      ++written;
    }
  }
  return true;
}

// The row from source byte `source` with `written` pixels of it drawn;
// `source` is then set to where the next row starts.
void finish_row(std::int16_t width, std::uint16_t& source, std::int32_t written, std::uint16_t row_start,
                const std::uint8_t* picture);

}  // namespace

void show_picture() {
  set_display_mode(MODE_320X200X256);
  load_picture(PicturePath, PictureBuffer);
  for (int pass = 0; pass < PASSES_PER_SET; ++pass) draw_picture(0, 0, PictureBuffer);
  set_display_mode(MODE_320X200X256);
  for (int pass = 0; pass < PASSES_PER_SET; ++pass) draw_picture(0, 0, PictureBuffer);
}

// The path comes by value: the operation works on its own
// copy. An empty name stands for standard input: the file services then open
// and close nothing and read handle 0.
void load_picture(std::string path, std::uint8_t* buffer) {  // NOLINT(performance-unnecessary-value-param)
  FileVariable file;
  assign_file(file, path.substr(0, FILE_NAME_CHARACTERS));
  open_file(file);
  check_io();
  read_file(file, buffer, LOAD_BYTES);  // a short read is no error; the count is not kept
  check_io();
  close_file(file);
  check_io();
}

void draw_picture(std::uint16_t x, std::uint16_t y, const std::uint8_t* picture) {
  auto row_start = static_cast<std::uint16_t>(SCREEN_ROW_BYTES * y + x);
  const std::int16_t width = extent(picture, XMIN_OFFSET, XMAX_OFFSET);
  const std::int16_t height = extent(picture, YMIN_OFFSET, YMAX_OFFSET);
  if (height < 1) return;
  std::uint16_t source = HEADER_BYTES;
  std::int16_t row = 0;
  std::int32_t written = 0;  // of the first row left to the loop below
  if (wide_decoding()) {
    const WideRows wide = decode_rows_wide(picture, source, width, height, row_start, graphics_memory());
    row = static_cast<std::int16_t>(wide.rows);
    row_start = static_cast<std::uint16_t>(row_start + SCREEN_ROW_BYTES * row);
    source = static_cast<std::uint16_t>(wide.at);
    written = wide.written;
  }
  for (; row < height; ++row) {
    if (source >= SOURCE_END) return;  // the buffer is used up: the picture ends
    finish_row(width, source, written, row_start, picture);
    written = 0;
    row_start = static_cast<std::uint16_t>(row_start + SCREEN_ROW_BYTES);
  }
}

void decode_row(std::int16_t width, std::uint16_t& source, std::uint16_t row_start,
                const std::uint8_t* picture) {
  finish_row(width, source, 0, row_start, picture);
}

namespace {

void finish_row(std::int16_t width, std::uint16_t& source, std::int32_t written, std::uint16_t row_start,
                const std::uint8_t* picture) {
  std::uint32_t at = source;
  // A row writes less than its width and one last run of at most 63 pixels.
  if (std::size_t{row_start} + static_cast<std::size_t>(std::max<std::int32_t>(width, 0)) + RUN_COUNT <=
      WINDOW_BYTES) {
    decode_with_room(picture, at, written, width, graphics_memory() + row_start);
  }
  if (!decode_byte_by_byte(picture, at, written, width, row_start)) {  // row and picture end
    source = std::max(source, SOURCE_END);
    return;
  }
  // The skip after a row of odd width (negative widths included) is two bytes.
  std::uint32_t next = at + ((width & 1) != 0 ? 2 : 0);
  if (next > SOURCE_END) next = std::max(source, SOURCE_END);
  source = static_cast<std::uint16_t>(next);
}

}  // namespace
