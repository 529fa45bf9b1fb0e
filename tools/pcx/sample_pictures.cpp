#include "tools/pcx/sample_pictures.h"

#include <array>
#include <cstdint>

#include "pc/vga/default_palettes.h"

namespace pcx {

namespace {

constexpr int GREY_RAMP = 16;  // registers 16-31, black to white
constexpr int HUES = 24;

// A sine period of 256 steps, -127..127, by Bhaskara's rational
// approximation: sin(t) ~ 16 t (pi - t) / (5 pi^2 - 4 t (pi - t)). Integer
// arithmetic only, so the samples come out the same everywhere.
constexpr std::array<int, 256> make_sine() {
  std::array<int, 256> table{};
  for (int step = 0; step < 128; ++step) {
    const int product = step * (128 - step);
    const int value = 127 * 16 * product / (5 * 128 * 128 - 4 * product);
    table[static_cast<std::size_t>(step)] = value;
    table[static_cast<std::size_t>(step) + 128] = -value;
  }
  return table;
}
constexpr std::array<int, 256> SINE = make_sine();

int sine(int step) {
  return SINE[static_cast<std::size_t>(step & 255)];
}

int integer_sqrt(int value) {
  int root = 0;
  while ((root + 1) * (root + 1) <= value) ++root;
  return root;
}

// Ordered dithering: a 4x4 Bayer matrix of thresholds 0-15.
constexpr std::array<std::array<int, 4>, 4> BAYER{{
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
}};

int dither_up(int x, int y, int sixteenths) {
  return sixteenths > BAYER[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)] ? 1 : 0;
}

}  // namespace

Palette mode13_default_palette() {
  Palette palette{};  // 248-255 stay black, as after power-on
  for (std::size_t index = 0; index < pc::MODE13_DEFAULT_DAC.size(); ++index) {
    const pc::Rgb666& colour = pc::MODE13_DEFAULT_DAC[index];
    palette[index] = {component_8bit(colour.red), component_8bit(colour.green), component_8bit(colour.blue)};
  }
  return palette;
}

// Four sines over the plane (two straight, one diagonal, one around the
// centre), their sum going twice round the wheel of bright saturated hues.
// Smooth, so runs are short: a literal-heavy picture.
Image plasma_picture() {
  Image image = blank_image(SAMPLE_WIDTH, SAMPLE_HEIGHT);
  for (int y = 0; y < SAMPLE_HEIGHT; ++y) {
    for (int x = 0; x < SAMPLE_WIDTH; ++x) {
      const int dx = x - 200;
      const int dy = y - 70;
      const int sum =
          sine(x * 2) + sine(y * 3 + 40) + sine((x + y) * 3 / 2) + sine(integer_sqrt(dx * dx + dy * dy) * 4);
      const int hue = (sum + 512) * 2 * HUES / 1024 % HUES;
      image.at(x, y) = ring_colour(0, hue);
    }
  }
  return image;
}

// Escape counts of z := z^2 + c in 4.28 fixed point; the set itself is black
// (long runs), the slow escapes near it glow through the grey ramp and then
// cycle through the saturated hues (detailed, literal-heavy edges).
Image mandel_picture() {
  constexpr int FRACTION_BITS = 28;
  constexpr std::int64_t ONE = std::int64_t{1} << FRACTION_BITS;
  constexpr std::int64_t STEP = ONE * 3 / 320;  // 3.0 across, square pixels
  constexpr std::int64_t LEFT = -ONE * 22 / 10;
  constexpr std::int64_t TOP = -STEP * 100;
  constexpr std::int64_t ESCAPE = 4 * ONE;
  constexpr int MAX_ITERATIONS = 256;
  Image image = blank_image(SAMPLE_WIDTH, SAMPLE_HEIGHT);
  for (int y = 0; y < SAMPLE_HEIGHT; ++y) {
    const std::int64_t ci = TOP + STEP * y;
    for (int x = 0; x < SAMPLE_WIDTH; ++x) {
      const std::int64_t cr = LEFT + STEP * x;
      std::int64_t zr = 0;
      std::int64_t zi = 0;
      int count = 0;
      while (count < MAX_ITERATIONS) {
        const std::int64_t rr = zr * zr >> FRACTION_BITS;
        const std::int64_t ii = zi * zi >> FRACTION_BITS;
        if (rr + ii > ESCAPE) break;
        zi = (zr * zi >> (FRACTION_BITS - 1)) + ci;
        zr = rr - ii + cr;
        ++count;
      }
      std::uint8_t colour = 0;
      if (count < MAX_ITERATIONS) {
        colour = count < 15 ? static_cast<std::uint8_t>(GREY_RAMP + 1 + count)
                            : ring_colour(0, (count - 15) * 2 % HUES);
      }
      image.at(x, y) = colour;
    }
  }
  return image;
}

// The whole palette, colour 16 * row + column in cells of 20 x 12 pixels,
// with a strip of the grey ramp below: nothing but long runs.
Image palette_picture() {
  constexpr int CELL_WIDTH = 20;
  constexpr int CELL_HEIGHT = 12;
  Image image = blank_image(SAMPLE_WIDTH, SAMPLE_HEIGHT);
  for (int y = 0; y < SAMPLE_HEIGHT; ++y) {
    for (int x = 0; x < SAMPLE_WIDTH; ++x) {
      const int column = x / CELL_WIDTH;
      const int row = y / CELL_HEIGHT;
      const bool gap = x % CELL_WIDTH == CELL_WIDTH - 1 || y % CELL_HEIGHT == CELL_HEIGHT - 1;
      if (row < 16) {
        image.at(x, y) = gap ? 0 : static_cast<std::uint8_t>(16 * row + column);
      } else {
        image.at(x, y) = static_cast<std::uint8_t>(GREY_RAMP + column);
      }
    }
  }
  return image;
}

// Nine bands of 20 rows, one a ring: the 24 hues swept left to right, blended
// by ordered dithering in the six bright and medium rings (single pixels
// everywhere), in plain steps in the three dark rings (their colours, C8h and
// up, would cost two bytes each as single pixels). Below, the grey ramp,
// dithered from black to white.
Image rainbow_picture() {
  constexpr int BAND_HEIGHT = 20;
  constexpr int DITHERED_RINGS = 6;
  Image image = blank_image(SAMPLE_WIDTH, SAMPLE_HEIGHT);
  for (int y = 0; y < SAMPLE_HEIGHT; ++y) {
    const int ring = y / BAND_HEIGHT;
    for (int x = 0; x < SAMPLE_WIDTH; ++x) {
      if (ring < 9) {
        const int position = x * HUES * 16 / SAMPLE_WIDTH;  // in sixteenths of a hue
        int hue = position / 16;
        if (ring < DITHERED_RINGS) hue += dither_up(x, y, position % 16);
        image.at(x, y) = ring_colour(ring, hue % HUES);
      } else {
        const int position = x * 15 * 16 / SAMPLE_WIDTH;  // sixteenths of a grey step
        image.at(x, y) =
            static_cast<std::uint8_t>(GREY_RAMP + position / 16 + dither_up(x, y, position % 16));
      }
    }
  }
  return image;
}

std::vector<SamplePicture> sample_pictures() {
  return {
      {"plasma.pcx", "a sine plasma over the bright saturated hues", plasma_picture()},
      {"mandel.pcx", "the Mandelbrot set, glowing grey and hue bands", mandel_picture()},
      {"palette.pcx", "the 256 default colours as a chart, the grey ramp below", palette_picture()},
      {"rainbow.pcx", "the nine hue rings, dithered sweeps, a dithered grey ramp", rainbow_picture()},
  };
}

std::vector<std::uint8_t> sample_file(const SamplePicture& sample) {
  return encode_picture(sample.image, mode13_default_palette());
}

}  // namespace pcx
