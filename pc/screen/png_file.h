// PNG files of RGB images (screenshots), and indexed pictures drawn a row at
// a time as PNG bytes in memory (the dump's screen.png).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/screen/raster.h"

namespace pc {

bool write_png(const std::string& path, const RgbImage& image, std::string& error);

// The pixels of an indexed picture a row at a time: row `y`'s colour numbers
// to `out`, the picture's width of them. From the second row on, `out` holds
// the row above as it was drawn: a row the same as that one may be left as
// it is.
using IndexedRows = std::function<void(int y, std::uint8_t* out)>;

// An indexed PNG of width x height pixels in the colours of `palette`, drawn
// row by row by `draw` (no whole image is kept), as the bytes of its file in
// `png`: the dump's screen.png, from rasterise_dac_line. False, with the
// reason in `error`, for an empty size.
bool indexed_png(int width, int height, const std::array<Rgb888, DAC_REGISTERS>& palette,
                 const IndexedRows& draw, std::string& png, std::string& error);
// indexed_png in a palette of at most 16 colours, four bits a pixel: half the
// bytes to compress (a text screen shows at most 16 colours and the
// border's). `draw` still gives a byte a pixel, each a place in `palette`.
// False, with the reason in `error`, for an empty size or palette, or one of
// more than 16 colours.
bool small_indexed_png(int width, int height, const std::vector<Rgb888>& palette, const IndexedRows& draw,
                       std::string& png, std::string& error);
// The most colours small_indexed_png takes.
inline constexpr std::size_t SMALL_PALETTE_COLOURS = 16;

}  // namespace pc
