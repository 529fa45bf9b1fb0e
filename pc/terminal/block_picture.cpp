#include "pc/terminal/block_picture.h"

#include <algorithm>
#include <vector>

#include "pc/screen/scaling.h"

namespace pc::terminal {
namespace {

constexpr int SAMPLES = BLOCK_SAMPLES * BLOCK_SAMPLES;
constexpr int HALF = BLOCK_SAMPLES / 2;

// What part of the cell a symbol's foreground covers.
enum class Part {
  lower_rows,    // the lowest `amount` eighths of the rows
  left_columns,  // the leftmost `amount` eighths of the columns
  quadrant,      // quadrant `amount`: 0 upper left, 1 upper right, 2 lower left, 3 lower right
  diagonal,      // the upper left and lower right quadrants
};

struct BlockShape {
  char32_t code;
  Part part;
  int amount;
};

// The symbols, the halves first (an equal fit takes the first); each other
// shape of the block is one of these with its colours swapped.
constexpr BlockShape SHAPES[] = {
    {U'\u2584', Part::lower_rows, 4},   {U'\u258C', Part::left_columns, 4},
    {U'\u2581', Part::lower_rows, 1},   {U'\u2582', Part::lower_rows, 2},
    {U'\u2583', Part::lower_rows, 3},   {U'\u2585', Part::lower_rows, 5},
    {U'\u2586', Part::lower_rows, 6},   {U'\u2587', Part::lower_rows, 7},
    {U'\u258F', Part::left_columns, 1}, {U'\u258E', Part::left_columns, 2},
    {U'\u258D', Part::left_columns, 3}, {U'\u258B', Part::left_columns, 5},
    {U'\u258A', Part::left_columns, 6}, {U'\u2589', Part::left_columns, 7},
    {U'\u2598', Part::quadrant, 0},     {U'\u259D', Part::quadrant, 1},
    {U'\u2596', Part::quadrant, 2},     {U'\u2597', Part::quadrant, 3},
    {U'\u259A', Part::diagonal, 0},
};

struct Sum {
  double red = 0;
  double green = 0;
  double blue = 0;
  Sum& operator+=(const Sum& other) {
    red += other.red;
    green += other.green;
    blue += other.blue;
    return *this;
  }
  friend Sum operator-(const Sum& a, const Sum& b) {
    return {a.red - b.red, a.green - b.green, a.blue - b.blue};
  }
  [[nodiscard]] double squared() const { return red * red + green * green + blue * blue; }
};

// A cell's samples summed by row, by column and by quadrant, and in all.
struct CellSums {
  std::array<Sum, BLOCK_SAMPLES> rows{};
  std::array<Sum, BLOCK_SAMPLES> columns{};
  std::array<Sum, 4> quadrants{};
  Sum all;
  double squares = 0;  // the sum of every sample's squared length
};

CellSums sums_of(const BlockSamples& samples) {
  CellSums sums;
  for (int y = 0; y < BLOCK_SAMPLES; ++y) {
    for (int x = 0; x < BLOCK_SAMPLES; ++x) {
      const auto& sample = samples[static_cast<std::size_t>(y * BLOCK_SAMPLES + x)];
      const Sum value{sample[0], sample[1], sample[2]};
      sums.rows[static_cast<std::size_t>(y)] += value;
      sums.columns[static_cast<std::size_t>(x)] += value;
      sums.quadrants[static_cast<std::size_t>((y >= HALF ? 2 : 0) + (x >= HALF ? 1 : 0))] += value;
      sums.squares += value.squared();
    }
  }
  for (const Sum& row : sums.rows) sums.all += row;
  return sums;
}

// The foreground's sum and its number of samples for `shape`.
Sum foreground_of(const CellSums& sums, const BlockShape& shape, int& count) {
  Sum sum;
  switch (shape.part) {
    case Part::lower_rows:
      for (int y = BLOCK_SAMPLES - shape.amount; y < BLOCK_SAMPLES; ++y)
        sum += sums.rows[static_cast<std::size_t>(y)];
      count = shape.amount * BLOCK_SAMPLES;
      break;
    case Part::left_columns:
      for (int x = 0; x < shape.amount; ++x) sum += sums.columns[static_cast<std::size_t>(x)];
      count = shape.amount * BLOCK_SAMPLES;
      break;
    case Part::quadrant:
      sum = sums.quadrants[static_cast<std::size_t>(shape.amount)];
      count = SAMPLES / 4;
      break;
    case Part::diagonal:
      sum = sums.quadrants[0];
      sum += sums.quadrants[3];
      count = SAMPLES / 2;
      break;
  }
  return sum;
}

std::uint8_t level(double value) {
  return static_cast<std::uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
}

// The colour shown for the average `sum` / `count` at `depth`, and how far
// it is from that average, squared, times `count`.
Rgb888 shown_colour(const Sum& sum, int count, ColourDepth depth, double& cost) {
  const double red = sum.red / count;
  const double green = sum.green / count;
  const double blue = sum.blue / count;
  Rgb888 colour{level(red), level(green), level(blue)};
  if (depth == ColourDepth::palette256) colour = palette256_colour(nearest_palette256(colour));
  const Sum off{colour.red - red, colour.green - green, colour.blue - blue};
  cost = off.squared() * count;
  return colour;
}

}  // namespace

Cell best_block_cell(const BlockSamples& samples, ColourDepth depth) {
  const CellSums sums = sums_of(samples);
  // A part's error about its average is its squares less its sum squared
  // over its count; the colour shown adds its distance from that average.
  double cost = 0;
  const Rgb888 solid = shown_colour(sums.all, SAMPLES, depth, cost);
  Cell best{0x20, solid, solid};
  double least = sums.squares - sums.all.squared() / SAMPLES + cost;
  for (const BlockShape& shape : SHAPES) {
    int count = 0;
    const Sum foreground = foreground_of(sums, shape, count);
    const Sum background = sums.all - foreground;
    double foreground_cost = 0;
    double background_cost = 0;
    const Rgb888 front = shown_colour(foreground, count, depth, foreground_cost);
    const Rgb888 back = shown_colour(background, SAMPLES - count, depth, background_cost);
    const double error = sums.squares - foreground.squared() / count -
                         background.squared() / (SAMPLES - count) + foreground_cost + background_cost;
    if (error < least && !(front == back)) {
      least = error;
      best = Cell{static_cast<std::uint32_t>(shape.code), front, back};
    }
  }
  return best;
}

namespace {

// For each of `samples` equal spans along an axis of `pixels` pixels, the
// pixels under it and how much of each falls in it (the weights of a span
// add up to 1).
struct AxisWeights {
  std::vector<int> first;  // a span's first pixel
  std::vector<int> begin;  // where its weights start in `weight`
  std::vector<float> weight;
};

AxisWeights axis_weights(int pixels, int samples) {
  AxisWeights axis;
  const double span = static_cast<double>(pixels) / samples;
  for (int at = 0; at < samples; ++at) {
    const double from = at * span;
    const double to = (at + 1) * span;
    const int first = std::min(static_cast<int>(from), pixels - 1);
    axis.first.push_back(first);
    axis.begin.push_back(static_cast<int>(axis.weight.size()));
    for (int pixel = first; pixel < pixels && pixel < to; ++pixel) {
      const double covered = std::min(to, pixel + 1.0) - std::max(from, static_cast<double>(pixel));
      axis.weight.push_back(static_cast<float>(covered / span));
    }
  }
  axis.begin.push_back(static_cast<int>(axis.weight.size()));
  return axis;
}

}  // namespace

void block_frame(const Picture& picture, int columns, int rows, double cell_aspect, ColourDepth depth,
                 TextFrame& frame) {
  // Cells w x h show a 4:3 picture when w = 4/3 * h * cell_aspect.
  const int high = std::max(1, std::min(rows, static_cast<int>(columns * 3 / (4 * cell_aspect))));
  const int wide = std::clamp(pc::nearest_whole(4.0 / 3.0 * high * cell_aspect), 1, columns);
  frame.resize(wide, high);
  frame.cursor = CursorForm::hidden;
  frame.cursor_column = 0;
  frame.cursor_row = 0;

  std::array<std::array<float, 3>, DAC_REGISTERS> colours{};
  for (std::size_t index = 0; index < DAC_REGISTERS; ++index) {
    const Rgb888 colour = to_rgb888((*picture.dac)[index]);
    colours[index] = {static_cast<float>(colour.red), static_cast<float>(colour.green),
                      static_cast<float>(colour.blue)};
  }
  const int sample_columns = wide * BLOCK_SAMPLES;
  const AxisWeights across = axis_weights(PICTURE_WIDTH, sample_columns);
  const AxisWeights down = axis_weights(PICTURE_HEIGHT, high * BLOCK_SAMPLES);

  // Every picture row sampled across, then the samples of each row of cells
  // from those rows.
  std::vector<std::array<float, 3>> rows_across(static_cast<std::size_t>(PICTURE_HEIGHT) * sample_columns);
  for (int y = 0; y < PICTURE_HEIGHT; ++y) {
    const std::uint8_t* pixels = picture.pixels + y * PICTURE_WIDTH;
    std::array<float, 3>* out = rows_across.data() + static_cast<std::ptrdiff_t>(y) * sample_columns;
    for (int at = 0; at < sample_columns; ++at) {
      std::array<float, 3> sum{};
      const auto column = static_cast<std::size_t>(at);
      for (int w = across.begin[column]; w < across.begin[column + 1]; ++w) {
        const auto& colour = colours[pixels[across.first[column] + (w - across.begin[column])]];
        const float weight = across.weight[static_cast<std::size_t>(w)];
        for (std::size_t c = 0; c < 3; ++c) sum[c] += weight * colour[c];
      }
      out[at] = sum;
    }
  }
  std::vector<std::array<float, 3>> band(static_cast<std::size_t>(BLOCK_SAMPLES) * sample_columns);
  BlockSamples samples{};
  for (int row = 0; row < high; ++row) {
    for (int line = 0; line < BLOCK_SAMPLES; ++line) {
      const auto at = static_cast<std::size_t>(row * BLOCK_SAMPLES + line);
      std::array<float, 3>* out = band.data() + static_cast<std::ptrdiff_t>(line) * sample_columns;
      std::fill_n(out, sample_columns, std::array<float, 3>{});
      for (int w = down.begin[at]; w < down.begin[at + 1]; ++w) {
        const int y = down.first[at] + (w - down.begin[at]);
        const float weight = down.weight[static_cast<std::size_t>(w)];
        const std::array<float, 3>* from =
            rows_across.data() + static_cast<std::ptrdiff_t>(y) * sample_columns;
        for (int x = 0; x < sample_columns; ++x) {
          for (std::size_t c = 0; c < 3; ++c) out[x][c] += weight * from[x][c];
        }
      }
    }
    for (int column = 0; column < wide; ++column) {
      for (int line = 0; line < BLOCK_SAMPLES; ++line) {
        const std::array<float, 3>* from =
            band.data() + static_cast<std::ptrdiff_t>(line) * sample_columns + column * BLOCK_SAMPLES;
        std::copy_n(from, BLOCK_SAMPLES, samples.begin() + line * BLOCK_SAMPLES);
      }
      frame.at(column, row) = best_block_cell(samples, depth);
    }
  }
}

}  // namespace pc::terminal
