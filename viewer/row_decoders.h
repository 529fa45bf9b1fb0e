// The fast parts of decoding a picture (see viewer/picture.cpp for the rules
// of a row and its ends), where the buffer and the window hold enough room
// that neither end need be looked at byte by byte. Two decoders do it to the
// same bytes: a portable one, a row at a time, and a wide one that takes
// the source 64 bytes at a time with AVX-512 and goes from row to row
// without stopping, used where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "viewer/viewer.h"

// What both the decoders and draw_picture go by.
inline constexpr std::uint16_t SOURCE_END = PICTURE_BUFFER_BYTES;  // the buffer's end
inline constexpr std::size_t WINDOW_BYTES = 65536;
inline constexpr std::uint16_t SCREEN_ROW_BYTES = 320;
inline constexpr std::uint8_t RUN_MARK = 0xC0;   // both top bits: a run
inline constexpr std::uint8_t RUN_COUNT = 0x3F;  // its repeat count

// Decodes the row on from source byte `at` with `written` pixels of it drawn
// at `row` (the row's start in the window), until the row is complete
// (`written` reaches `width`) or the room runs out; `at` and `written` are
// left where it stopped, at a token's start. The caller makes sure the row,
// its last run included, ends before the window's end; `picture` is the
// 65,500-byte buffer.
void decode_with_room(const std::uint8_t* picture, std::uint32_t& at, std::int32_t& written,
                      std::int32_t width, std::uint8_t* row);

// Where the wide decoder stopped: `rows` rows complete, then the next row
// drawn up to `written` pixels, its next token at source byte `at` (with
// `written` 0, the row's start, after the skip of an odd width).
struct WideRows {
  std::uint32_t at = 0;
  std::int32_t written = 0;
  std::int32_t rows = 0;
};

// Decodes up to `rows` rows of `width` pixels from source byte `at`, the
// first at `row_start` in the 65,536-byte `window`, each next one 320 bytes
// on, while the room lasts. Call it only where wide_decoding_available();
// elsewhere it decodes nothing.
WideRows decode_rows_wide(const std::uint8_t* picture, std::uint32_t at, std::int32_t width,
                          std::int32_t rows, std::uint16_t row_start, std::uint8_t* window);
bool wide_decoding_available();

// Whether draw_picture takes the wide decoder: where available, unless
// turned off (the tests draw both ways); returns the setting before.
bool wide_decoding();
bool use_wide_decoding(bool on);
