// The 4:3 letterbox and the crisp scaling of the emulated screen.
#include "pc/window/scaling.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pc::window {
namespace {

// Title bar and frame that the window manager adds around the first window.
constexpr int WINDOW_FRAME_ALLOWANCE = 48;

// One output coordinate's two neighbours in the enlarged screen and the weight
// (0-256) of the second, pixel centres aligned, clamped at the edges.
struct Tap {
  int first = 0;
  int second = 0;
  int weight = 0;
};

// Taps along one axis: `screen` dots enlarged `factor` times, shown at `out` pixels.
// The enlarged coordinate i is screen dot i / factor.
std::vector<Tap> axis_taps(int screen, int factor, int out) {
  int enlarged = screen * factor;
  std::vector<Tap> taps(static_cast<std::size_t>(out));
  for (int i = 0; i < out; ++i) {
    double position = (i + 0.5) * enlarged / out - 0.5;
    position = std::clamp(position, 0.0, static_cast<double>(enlarged - 1));
    int first = static_cast<int>(std::floor(position));
    int second = std::min(first + 1, enlarged - 1);
    int weight = static_cast<int>(std::lround((position - first) * 256));
    taps[static_cast<std::size_t>(i)] = {first / factor, second / factor, weight};
  }
  return taps;
}

std::uint8_t blend(std::uint8_t a, std::uint8_t b, int weight) {
  return static_cast<std::uint8_t>((a * (256 - weight) + b * weight + 128) >> 8);
}

Rgb888 blend(Rgb888 a, Rgb888 b, int weight) {
  return {blend(a.red, b.red, weight), blend(a.green, b.green, weight), blend(a.blue, b.blue, weight)};
}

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

RgbImage scale_screen(const RgbImage& screen, Size picture) {
  RgbImage out;
  out.width = picture.width;
  out.height = picture.height;
  out.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
  if (screen.width <= 0 || screen.height <= 0 || picture.width <= 0 || picture.height <= 0) return out;

  Size factor = integer_prescale({screen.width, screen.height}, picture);
  std::vector<Tap> columns = axis_taps(screen.width, factor.width, picture.width);
  std::vector<Tap> rows = axis_taps(screen.height, factor.height, picture.height);
  auto dot = [&screen](int x, int y) {
    return screen.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(screen.width) +
                         static_cast<std::size_t>(x)];
  };
  std::size_t index = 0;
  for (const Tap& row : rows) {
    for (const Tap& column : columns) {
      Rgb888 upper = blend(dot(column.first, row.first), dot(column.second, row.first), column.weight);
      Rgb888 lower = blend(dot(column.first, row.second), dot(column.second, row.second), column.weight);
      out.pixels[index++] = blend(upper, lower, row.weight);
    }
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
