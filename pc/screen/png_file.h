// PNG files of RGB images (screenshots), and indexed pictures drawn a row at
// a time as PNG bytes in memory (the dump's screen.png).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "pc/screen/raster.h"

namespace pc {

bool write_png(const std::string& path, const RgbImage& image, std::string& error);

// The pixels of an indexed picture a row at a time: row `y`'s colour numbers
// to `out`, the picture's width of them.
using IndexedRows = std::function<void(int y, std::uint8_t* out)>;

// An indexed PNG of width x height pixels in the colours of `palette`, drawn
// row by row by `draw` (no whole image is kept), as the bytes of its file in
// `png`: the dump's screen.png, from rasterise_dac_line. False, with the
// reason in `error`, for an empty size.
bool indexed_png(int width, int height, const std::array<Rgb888, DAC_REGISTERS>& palette,
                 const IndexedRows& draw, std::string& png, std::string& error);

}  // namespace pc
