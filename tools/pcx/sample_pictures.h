// The sample pictures of samples/: 320x200 pictures drawn for the default
// mode 13h palette, which the viewer shows every picture through.
//
// The default palette (pc/vga/default_palettes.h): 0-15 the CGA colours, 16-31 a
// grey ramp, 32-247 nine rings of 24 hues (ring 0 bright and saturated, then
// bright with less saturation, ..., ring 8 dark and pale), 248-255 black.
// Everything here is integer arithmetic, so every host draws the same bytes.
#pragma once

#include <string>
#include <vector>

#include "tools/pcx/pcx_writer.h"

namespace pcx {

inline constexpr std::uint16_t SAMPLE_WIDTH = 320;
inline constexpr std::uint16_t SAMPLE_HEIGHT = 200;

struct SamplePicture {
  std::string name;  // the file name under samples/, lower case
  std::string what;  // one line on what it shows
  Image image;
};

// The palette a VGA BIOS loads for mode 13h, in 8-bit components, for the
// palette block at the end of a sample (other viewers read it; ours doesn't).
Palette mode13_default_palette();

// A hue 0-23 of ring 0-8 of the default palette.
constexpr std::uint8_t ring_colour(int ring, int hue) {
  return static_cast<std::uint8_t>(32 + 24 * ring + hue);
}

Image plasma_picture();   // a sine plasma over the bright saturated hues
Image mandel_picture();   // the Mandelbrot set: glowing grey and hue bands
Image palette_picture();  // all 256 colours as a 16x16 chart, a grey strip
Image rainbow_picture();  // dithered hue sweeps through the rings, a grey ramp

std::vector<SamplePicture> sample_pictures();

// A sample as its file: the encoded picture with the default palette block.
std::vector<std::uint8_t> sample_file(const SamplePicture& sample);

}  // namespace pcx
