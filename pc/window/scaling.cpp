// The 4:3 letterbox and the crisp scaling of the emulated screen.
#include "pc/window/scaling.h"

#include <algorithm>
#include <cmath>

namespace pc::window {
namespace {

// Title bar and frame that the window manager adds around the first window.
constexpr int WINDOW_FRAME_ALLOWANCE = 48;

}  // namespace

Rect picture_rect(Size area) {
  int width = std::min(area.width, area.height * 4 / 3);
  int height = std::min(area.height, width * 3 / 4);
  width = std::min(width, (height * 4 + 2) / 3);
  return {(area.width - width) / 2, (area.height - height) / 2, width, height};
}

Size integer_prescale(Size screen, Size picture) {
  return {std::max(1, picture.width / std::max(1, screen.width)),
          std::max(1, picture.height / std::max(1, screen.height))};
}

Size first_window_size(Size usable) {
  Size room{usable.width, usable.height - WINDOW_FRAME_ALLOWANCE};
  int multiple = std::min(room.width / VGA_MONITOR.width, room.height / VGA_MONITOR.height);
  if (multiple >= 1) return {VGA_MONITOR.width * multiple, VGA_MONITOR.height * multiple};
  Rect fit = picture_rect({std::max(room.width, 4), std::max(room.height, 3)});
  return {fit.width, fit.height};
}

// Taps along one axis: `dots` enlarged `factor` times, shown at `pixels`.
// Pixel centres are aligned (as a GPU's bilinear filter does) and clamped at
// the edges; enlarged coordinate i is dot i / factor.
std::vector<Scaler::Tap> Scaler::axis_taps(int dots, int factor, int pixels) {
  int enlarged = dots * factor;
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(pixels, 0)));
  for (int i = 0; i < pixels; ++i) {
    double position = (i + 0.5) * enlarged / pixels - 0.5;
    position = std::clamp(position, 0.0, static_cast<double>(enlarged - 1));
    int first = static_cast<int>(std::floor(position));
    int second = std::min(first + 1, enlarged - 1);
    int weight = static_cast<int>(std::lround((position - first) * 256));
    if (first / factor == second / factor) weight = 0;  // both taps on one dot
    if (weight == 256) {
      first = second;
      weight = 0;
    }
    taps[static_cast<std::size_t>(i)] = {first / factor, second / factor, weight};
  }
  return taps;
}

Scaler::Scaler(Size screen, Size picture) : screen_(screen), picture_(picture) {
  if (screen.width <= 0 || screen.height <= 0 || picture.width <= 0 || picture.height <= 0) {
    picture_ = {};
    return;
  }
  Size factor = integer_prescale(screen, picture);
  columns_ = axis_taps(screen.width, factor.width, picture.width);
  rows_ = axis_taps(screen.height, factor.height, picture.height);
}

// The pixels [first, last] whose taps touch dots [first_dot, last_dot]
// (taps only grow along an axis); first > last when none does.
void Scaler::span(const std::vector<Tap>& taps, int first_dot, int last_dot, int& first, int& last) {
  auto begin = std::partition_point(taps.begin(), taps.end(), [&](const Tap& t) {
    return (t.weight == 0 ? t.first : t.second) < first_dot;
  });
  auto end = std::partition_point(begin, taps.end(), [&](const Tap& t) { return t.first <= last_dot; });
  first = static_cast<int>(begin - taps.begin());
  last = static_cast<int>(end - taps.begin()) - 1;
}

Rect Scaler::affected(Rect dots) const {
  if (dots.width <= 0 || dots.height <= 0 || columns_.empty()) return {};
  int first_column = 0, last_column = -1, first_row = 0, last_row = -1;
  span(columns_, dots.x, dots.x + dots.width - 1, first_column, last_column);
  span(rows_, dots.y, dots.y + dots.height - 1, first_row, last_row);
  if (first_column > last_column || first_row > last_row) return {};
  return {first_column, first_row, last_column - first_column + 1, last_row - first_row + 1};
}

void Scaler::scale(const RgbImage& screen, Rect region, std::uint32_t* destination, int pitch,
                   PixelLayout layout) const {
  if (columns_.empty() || screen.width != screen_.width || screen.height != screen_.height) return;
  int x_end = std::min(region.x + region.width, picture_.width);
  int y_end = std::min(region.y + region.height, picture_.height);
  const Rgb888* dots = screen.pixels.data();
  auto pack = [&layout](unsigned red, unsigned green, unsigned blue) {
    return static_cast<std::uint32_t>(red << layout.red_shift | green << layout.green_shift |
                                      blue << layout.blue_shift);
  };
  for (int y = std::max(region.y, 0); y < y_end; ++y) {
    const Tap& row = rows_[static_cast<std::size_t>(y)];
    const Rgb888* upper = dots + static_cast<std::ptrdiff_t>(row.first) * screen.width;
    const Rgb888* lower = dots + static_cast<std::ptrdiff_t>(row.second) * screen.width;
    unsigned wy = static_cast<unsigned>(row.weight);
    std::uint32_t* out = destination + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = std::max(region.x, 0); x < x_end; ++x) {
      const Tap& column = columns_[static_cast<std::size_t>(x)];
      unsigned wx = static_cast<unsigned>(column.weight);
      const Rgb888& a = upper[column.first];
      if (wx == 0 && wy == 0) {
        out[x] = pack(a.red, a.green, a.blue);
        continue;
      }
      const Rgb888& b = upper[column.second];
      const Rgb888& c = lower[column.first];
      const Rgb888& d = lower[column.second];
      auto mix = [wx, wy](unsigned p, unsigned q, unsigned r, unsigned s) {
        unsigned top = p * (256 - wx) + q * wx;
        unsigned bottom = r * (256 - wx) + s * wx;
        return (top * (256 - wy) + bottom * wy + 32768) >> 16;
      };
      out[x] = pack(mix(a.red, b.red, c.red, d.red), mix(a.green, b.green, c.green, d.green),
                    mix(a.blue, b.blue, c.blue, d.blue));
    }
  }
}

RgbImage scale_screen(const RgbImage& screen, Size picture) {
  RgbImage out;
  out.width = picture.width;
  out.height = picture.height;
  std::size_t count = static_cast<std::size_t>(std::max(picture.width, 0)) *
                      static_cast<std::size_t>(std::max(picture.height, 0));
  out.pixels.resize(count);
  Scaler scaler({screen.width, screen.height}, picture);
  std::vector<std::uint32_t> packed(count);
  scaler.scale(screen, {0, 0, picture.width, picture.height}, packed.data(), picture.width, {});
  for (std::size_t i = 0; i < count; ++i) {
    out.pixels[i] = {static_cast<std::uint8_t>(packed[i] >> 16), static_cast<std::uint8_t>(packed[i] >> 8),
                     static_cast<std::uint8_t>(packed[i])};
  }
  return out;
}

Size screenshot_size(Size screen) {
  constexpr int MINIMUM_WIDTH = 1280;
  int multiple = std::max(1, (MINIMUM_WIDTH + screen.width - 1) / std::max(1, screen.width));
  int width = screen.width * multiple;
  return {width, width * 3 / 4};
}

}  // namespace pc::window
