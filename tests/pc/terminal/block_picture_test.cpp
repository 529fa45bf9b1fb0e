// The picture in block symbols: cells whose best symbol is known, and the
// whole sample pictures drawn no farther from the source than half blocks
// alone draw them, in 24-bit colour and in 256 colours.
#include "pc/terminal/block_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "pc/vga/default_palettes.h"
#include "tests/support/block_symbols.h"
#include "tools/pcx/sample_pictures.h"

namespace pc::terminal {
namespace {

// Samples along each side of a cell. The shapes below are written for 8: x >= 4 is the right half
// and y >= 5 the bottom three eighths.
constexpr int N = BLOCK_SAMPLES;

// The colour a cell puts at one sample. A blank shows its background whatever its foreground
// holds, so it is tested before the symbol's shape is looked up.
Rgb888 shown_at(const Cell& cell, int x, int y) {
  return is_blank(cell.code) || !test_support::block_symbol_foreground(cell.code, x, y) ? cell.background
                                                                                        : cell.foreground;
}

// Builds a cell's samples by asking `colour` once for each position, row by row: sample (x, y)
// lands at y * N + x, so (3, 2) is number 19. The channels stay in the range 0 to 255, only as
// floats.
BlockSamples samples_of(const std::function<Rgb888(int, int)>& colour) {
  BlockSamples samples{};
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      const Rgb888 c = colour(x, y);
      samples[static_cast<std::size_t>(y * N + x)] = {static_cast<float>(c.red), static_cast<float>(c.green),
                                                      static_cast<float>(c.blue)};
    }
  }
  return samples;
}

constexpr Rgb888 WHITE{255, 255, 255};
constexpr Rgb888 NAVY{0, 0, 128};

// Whole cells are compared, so the test also fixes which of two equal drawings is taken. The upper
// half, for one, could be 2580h in white on navy, but 2584h in navy on white is wanted.
TEST(BestBlockCell, TakesTheSymbolAndColoursThatDrawTheCell) {
  struct Case {
    const char* what;
    std::function<bool(int, int)> lit;  // white there, navy elsewhere
    Cell want;
  };
  const Case cases[] = {
      {"all one colour: a blank", [](int, int) { return false; }, Cell{0x20, NAVY, NAVY}},
      {"a one-sample line down the left edge: the left eighth", [](int x, int) { return x == 0; },
       Cell{0x258F, WHITE, NAVY}},
      {"a line two samples wide: the left quarter", [](int x, int) { return x < 2; },
       Cell{0x258E, WHITE, NAVY}},
      {"the upper right quadrant", [](int x, int y) { return x >= 4 && y < 4; }, Cell{0x259D, WHITE, NAVY}},
      {"all but the lower left quadrant: the quadrant, colours swapped",
       [](int x, int y) { return x >= 4 || y < 4; }, Cell{0x2596, NAVY, WHITE}},
      {"opposite quadrants", [](int x, int y) { return (x < 4) == (y < 4); }, Cell{0x259A, WHITE, NAVY}},
      {"an edge 3/8 from the bottom", [](int, int y) { return y >= 5; }, Cell{0x2583, WHITE, NAVY}},
      {"an edge 3/8 from the top: the lower five eighths", [](int, int y) { return y < 3; },
       Cell{0x2585, NAVY, WHITE}},
      {"the upper half: the lower half block, colours swapped", [](int, int y) { return y < 4; },
       Cell{0x2584, NAVY, WHITE}},
      {"the right half: the left half block, colours swapped", [](int x, int) { return x >= 4; },
       Cell{0x258C, NAVY, WHITE}},
  };
  for (const Case& c : cases) {
    const BlockSamples samples = samples_of([&](int x, int y) { return c.lit(x, y) ? WHITE : NAVY; });
    EXPECT_EQ(best_block_cell(samples, ColourDepth::truecolour), c.want) << c.what;
  }
  // 256 colours: the same symbols, in the palette's colours (navy is none of
  // them: the cube's 0, 0, 95 is the nearest).
  const Rgb888 navy_shown = palette256_colour(nearest_palette256(NAVY));
  // The cases run again with the same samples; only the expected colours change. White needs no
  // replacement, as the 256-colour cube holds 255, 255, 255.
  for (const Case& c : cases) {
    const BlockSamples samples = samples_of([&](int x, int y) { return c.lit(x, y) ? WHITE : NAVY; });
    Cell want = c.want;
    // Works through pointers into the copy, so the table itself stays as it is. Both colours need
    // the check: swapped cells have navy in front, and the blank has it in both places.
    for (Rgb888* colour : {&want.foreground, &want.background}) {
      if (*colour == NAVY) *colour = navy_shown;
    }
    EXPECT_EQ(best_block_cell(samples, ColourDepth::palette256), want) << c.what << " in 256 colours";
  }
}

TEST(BestBlockCell, In256ColoursChoosesAgainstThePalette) {
  // A cell of two greys that the palette cannot tell apart (the same grey
  // step, 118 and 122 both nearest 118): one colour, a blank, where the
  // colours before the palette differ.
  const BlockSamples samples = samples_of([](int x, int) {
    // The grey steps near here are 118 and 128: 117 is 1 away from the first, and 121 is 3 away
    // from it but 7 from the second, so both become 118.
    return x < 4 ? Rgb888{117, 117, 117} : Rgb888{121, 121, 121};
  });
  // In 24-bit colour a difference of 4 a channel is still enough to keep the two halves apart.
  EXPECT_EQ(best_block_cell(samples, ColourDepth::truecolour).code, 0x258Cu);
  const Cell cell = best_block_cell(samples, ColourDepth::palette256);
  // Only the code and the background are checked, since a blank does not show its foreground.
  EXPECT_EQ(cell.code, 0x20u);
  EXPECT_EQ(cell.background, (Rgb888{118, 118, 118}));
}

// A picture of the samples of tools/pcx in the default palette.
struct SamplePicture {
  // One byte a pixel, an index into `dac`, in rows of PICTURE_WIDTH.
  std::vector<std::uint8_t> pixels;
  std::array<Rgb666, DAC_REGISTERS> dac{};
  explicit SamplePicture(const pcx::Image& image) : pixels(image.pixels) {
    std::copy(MODE13_DEFAULT_DAC.begin(), MODE13_DEFAULT_DAC.end(), dac.begin());
  }
  // The Picture holds pointers into this object and owns nothing, so the sample must outlive it.
  [[nodiscard]] Picture picture() const { return Picture{pixels.data(), &dac}; }
};

// The squared error of `frame` drawn on a grid of `grid` x `grid` dots a
// cell against the source under each dot, its pixels weighted by how much
// of each the dot covers (the picture's 320x200 over the frame's cells).
double error_against_source(const SamplePicture& sample, const TextFrame& frame, int grid) {
  const int width = frame.columns * grid;
  const int height = frame.rows * grid;
  // The picture's pixels to a dot, usually a fraction. A frame of 64 x 24 cells with 8 dots a side
  // has 512 x 192 dots: 0.625 pixels across and about 1.04 down.
  const double across = static_cast<double>(PICTURE_WIDTH) / width;
  const double down = static_cast<double>(PICTURE_HEIGHT) / height;
  double error = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum[3] = {0, 0, 0};
      // Starts at the pixel that holds the dot's top edge and stops at its bottom edge. The check
      // against PICTURE_HEIGHT keeps a rounded last edge from reading past the pixels.
      for (int py = static_cast<int>(y * down); py < PICTURE_HEIGHT && py < (y + 1) * down; ++py) {
        const double h = std::min((y + 1) * down, py + 1.0) - std::max(y * down, static_cast<double>(py));
        for (int px = static_cast<int>(x * across); px < PICTURE_WIDTH && px < (x + 1) * across; ++px) {
          // The length the pixel and the dot share. With 0.625 pixels a dot, dot 1 spans 0.625 to
          // 1.25: it takes 0.375 of pixel 0 and 0.25 of pixel 1, together 0.625 again.
          const double w =
              std::min((x + 1) * across, px + 1.0) - std::max(x * across, static_cast<double>(px));
          const Rgb888 c =
              to_rgb888(sample.dac[sample.pixels[static_cast<std::size_t>(py * PICTURE_WIDTH + px)]]);
          sum[0] += w * h * c.red;
          sum[1] += w * h * c.green;
          sum[2] += w * h * c.blue;
        }
      }
      const Cell& cell = frame.at(x / grid, y / grid);
      // The remainder is the dot's place in its cell, scaled from `grid` dots to the N samples the
      // symbol's shape is asked in. When `grid` is N the scaling changes nothing.
      const Rgb888 shown = shown_at(cell, (x % grid) * N / grid, (y % grid) * N / grid);
      // The weights of a dot add up to this area, so dividing by it turns the sums into an average
      // colour.
      const double area = across * down;
      // A plain sum over dots and channels, not a mean, so two errors compare only for frames of
      // the same size and the same `grid`.
      error += (sum[0] / area - shown.red) * (sum[0] / area - shown.red) +
               (sum[1] / area - shown.green) * (sum[1] / area - shown.green) +
               (sum[2] / area - shown.blue) * (sum[2] / area - shown.blue);
    }
  }
  return error;
}

// Upper half blocks of the two halves' averages, each colour at `depth`
// (the palette's nearest in 256 colours): the picture as drawn with two
// symbols alone.
void half_blocks(const SamplePicture& sample, const TextFrame& shape, ColourDepth depth, TextFrame& frame) {
  // Takes its size from the frame it will be compared with, so that both errors are summed over
  // the same dots.
  frame.resize(shape.columns, shape.rows);
  // The average colour under one half of a cell. Halves are counted down the whole picture, two to
  // a row, so row 3 has halves 6 and 7. In a frame of 80 x 30 cells each covers 4 pixels by 3 1/3,
  // and the edge pixels count by the part covered.
  const auto average = [&](int column, int half) {
    const double left = column * static_cast<double>(PICTURE_WIDTH) / shape.columns;
    const double right = (column + 1) * static_cast<double>(PICTURE_WIDTH) / shape.columns;
    const double top = half * static_cast<double>(PICTURE_HEIGHT) / (2 * shape.rows);
    const double bottom = (half + 1) * static_cast<double>(PICTURE_HEIGHT) / (2 * shape.rows);
    double sum[3] = {0, 0, 0};
    double area = 0;
    for (int py = static_cast<int>(top); py < PICTURE_HEIGHT && py < bottom; ++py) {
      const double h = std::min(bottom, py + 1.0) - std::max(top, static_cast<double>(py));
      for (int px = static_cast<int>(left); px < PICTURE_WIDTH && px < right; ++px) {
        const double w = std::min(right, px + 1.0) - std::max(left, static_cast<double>(px));
        const Rgb888 c =
            to_rgb888(sample.dac[sample.pixels[static_cast<std::size_t>(py * PICTURE_WIDTH + px)]]);
        sum[0] += w * h * c.red;
        sum[1] += w * h * c.green;
        sum[2] += w * h * c.blue;
        area += w * h;
      }
    }
    // An average of bytes stays between 0 and 255, so the rounded value fits a byte.
    Rgb888 colour{static_cast<std::uint8_t>(std::lround(sum[0] / area)),
                  static_cast<std::uint8_t>(std::lround(sum[1] / area)),
                  static_cast<std::uint8_t>(std::lround(sum[2] / area))};
    // The palette is applied once, to the finished average; taking each pixel to the palette first
    // would give another colour.
    return depth == ColourDepth::palette256 ? palette256_colour(nearest_palette256(colour)) : colour;
  };
  for (int row = 0; row < shape.rows; ++row) {
    // The symbol's foreground is its upper half, so the even half goes first and the odd one
    // becomes the background.
    for (int column = 0; column < shape.columns; ++column)
      frame.at(column, row) = Cell{0x2580, average(column, 2 * row), average(column, 2 * row + 1)};
  }
}

TEST(BlockFrame, FitsTheTerminalInFourByThree) {
  const SamplePicture sample(pcx::plasma_picture());
  TextFrame frame;
  // With cells twice as high as wide, 80 columns need 80 * 3 / 4 = 60 units of height, or 30 rows,
  // which fit in 50: the width is the limit.
  block_frame(sample.picture(), 80, 50, 2.0, ColourDepth::truecolour, frame);
  EXPECT_EQ(frame.columns, 80);  // 80 x 30 cells: 4:3 at cells twice as high as wide
  EXPECT_EQ(frame.rows, 30);
  // Here the height is the limit: 24 rows are 48 units high, and 48 * 4 / 3 gives 64 columns.
  block_frame(sample.picture(), 80, 24, 2.0, ColourDepth::truecolour, frame);
  EXPECT_EQ(frame.columns, 64);
  EXPECT_EQ(frame.rows, 24);
  // The height limits again: 60 rows are 120 units, so 160 of the 200 columns are used.
  block_frame(sample.picture(), 200, 60, 2.0, ColourDepth::truecolour, frame);
  EXPECT_EQ(frame.columns, 160);
  EXPECT_EQ(frame.rows, 60);
  EXPECT_EQ(frame.cursor, CursorForm::hidden);
}

TEST(BlockFrame, EverySampleIsNoFartherFromTheSourceThanHalfBlocks) {
  for (const pcx::SamplePicture& source : pcx::sample_pictures()) {
    const SamplePicture sample(source.image);
    for (const ColourDepth depth : {ColourDepth::truecolour, ColourDepth::palette256}) {
      for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{160, 50}}) {
        TextFrame blocks;
        block_frame(sample.picture(), columns, rows, 2.0, depth, blocks);
        TextFrame halves;
        // Must follow block_frame, whose result gives the half-block frame its size.
        half_blocks(sample, blocks, depth, halves);
        // Both frames are measured against the source's own colours, also in 256 colours, so the
        // loss from the palette counts for both. With N dots a side, each dot is one sample of the
        // symbol's shape.
        const double error = error_against_source(sample, blocks, N);
        const double half_error = error_against_source(sample, halves, N);
        // Strictly less: a tie with the half blocks fails too.
        EXPECT_LT(error, half_error) << source.name << " at " << columns << "x" << rows
                                     << (depth == ColourDepth::palette256 ? " in 256 colours" : "");
      }
    }
  }
}

}  // namespace
}  // namespace pc::terminal
