// The 4:3 letterbox and the crisp scaling of the emulated screen.
#include "pc/screen/scaling.h"

#include <algorithm>
#include <cstring>

namespace pc {
namespace {

// Title bar and frame that the window manager adds around the first window.
constexpr int WINDOW_FRAME_ALLOWANCE = 48;

}  // namespace

// Height is taken from width and then width again from height, so that rounding down leaves no
// stray column. An area of 1000x600 gives 800x600 at x = 100, y = 0; an odd spare pixel goes to
// the right or bottom.
Rect picture_rect(Size area) {
  int width = std::min(area.width, area.height * 4 / 3);
  int height = std::min(area.height, width * 3 / 4);
  // Height was rounded down, so width can be a pixel too large for it: 801 across gives 600 down,
  // and (600 * 4 + 2) / 3 brings width back to 800.
  width = std::min(width, (height * 4 + 2) / 3);
  return {(area.width - width) / 2, (area.height - height) / 2, width, height};
}

// The axes are divided separately, so their factors can differ: 320x200 in 1280x800 gives 4 and 4,
// but in 1280x960 still 4 and 4, the remaining 160 rows being left to the blending. The inner max
// avoids dividing by zero; the outer one keeps a factor of 1 when the picture is smaller than the
// screen.
Size integer_prescale(Size screen, Size picture) {
  return {std::max(1, picture.width / std::max(1, screen.width)),
          std::max(1, picture.height / std::max(1, screen.height))};
}

// A usable 1920x1080 leaves 1920x1032 below the frame allowance; 640 fits three times across but
// 480 only twice down, so the window is 1280x960.
Size first_window_size(Size usable) {
  Size room{usable.width, usable.height - WINDOW_FRAME_ALLOWANCE};
  int multiple = std::min(room.width / VGA_MONITOR.width, room.height / VGA_MONITOR.height);
  if (multiple >= 1) return {VGA_MONITOR.width * multiple, VGA_MONITOR.height * multiple};
  // The floor of 4x3 keeps picture_rect from returning an empty or negative size on a tiny
  // display.
  Rect fit = picture_rect({std::max(room.width, 4), std::max(room.height, 3)});
  return {fit.width, fit.height};
}

// Taps along one axis: `dots` enlarged `factor` times, shown at `pixels`.
// Pixel centres are aligned (as a GPU's bilinear filter does) and clamped at
// the edges; enlarged coordinate i is dot i / factor. For the nearest dots,
// each pixel takes the enlarged coordinate under its centre.
std::vector<Scaler::Tap> Scaler::axis_taps(int dots, int factor, int pixels, Remainder remainder) {
  int enlarged = dots * factor;
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(pixels, 0)));
  for (int i = 0; i < pixels; ++i) {
    if (remainder == Remainder::nearest) {
      const auto under = static_cast<int>((2 * static_cast<long long>(i) + 1) * enlarged / (2 * pixels));
      taps[static_cast<std::size_t>(i)] = {under / factor, under / factor, 0};
      continue;
    }
    double position = (i + 0.5) * enlarged / pixels - 0.5;
    position = std::clamp(position, 0.0, static_cast<double>(enlarged - 1));
    int first = static_cast<int>(position);  // rounded down: it is 0 or more
    int second = std::min(first + 1, enlarged - 1);
    int weight = nearest_whole((position - first) * 256);
    if (first / factor == second / factor) weight = 0;  // both taps on one dot
    if (weight == 256) {
      first = second;
      weight = 0;
    }
    taps[static_cast<std::size_t>(i)] = {first / factor, second / factor, weight};
  }
  return taps;
}

Scaler::Scaler(Size screen, Size picture, Remainder remainder) : screen_(screen), picture_(picture) {
  if (screen.width <= 0 || screen.height <= 0 || picture.width <= 0 || picture.height <= 0) {
    picture_ = {};
    return;
  }
  Size factor = integer_prescale(screen, picture);
  columns_ = axis_taps(screen.width, factor.width, picture.width, remainder);
  rows_ = axis_taps(screen.height, factor.height, picture.height, remainder);
  columns_whole_ = std::all_of(columns_.begin(), columns_.end(), [](const Tap& t) { return t.weight == 0; });
}

// The pixels [first, last] whose taps touch dots [first_dot, last_dot]
// (taps only grow along an axis); first > last when none does.
void Scaler::span(const std::vector<Tap>& taps, int first_dot, int last_dot, int& first, int& last) {
  // A tap of weight 0 does not read its second dot, so its reach ends at the first. In the
  // three-pixel example of axis_taps, dot 1 affects pixels 1 and 2 but not pixel 0, although pixel
  // 0 names it as second.
  auto begin = std::partition_point(taps.begin(), taps.end(), [&](const Tap& t) {
    return (t.weight == 0 ? t.first : t.second) < first_dot;
  });
  auto end = std::partition_point(begin, taps.end(), [&](const Tap& t) { return t.first <= last_dot; });
  first = static_cast<int>(begin - taps.begin());
  last = static_cast<int>(end - taps.begin()) - 1;
}

// Each axis is searched on its own with inclusive dot ranges, and the result is in picture
// coordinates, as scale takes its region.
Rect Scaler::affected(Rect dots) const {
  if (dots.width <= 0 || dots.height <= 0 || columns_.empty()) return {};
  int first_column = 0, last_column = -1, first_row = 0, last_row = -1;
  span(columns_, dots.x, dots.x + dots.width - 1, first_column, last_column);
  span(rows_, dots.y, dots.y + dots.height - 1, first_row, last_row);
  // A shrunken picture can skip dots: with six dots on two pixels the taps rest on dots 1 and 4,
  // so a change in dot 0 alone affects nothing.
  if (first_column > last_column || first_row > last_row) return {};
  return {first_column, first_row, last_column - first_column + 1, last_row - first_row + 1};
}

namespace {

// Blends two 0x00RRGGBB pixels, `weight` 256ths of the second: red and blue
// in one multiplication, green in another.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, unsigned weight) {
  unsigned keep = 256 - weight;
  // Each channel has 8 spare bits above it, and 255 * 256 + 128 still fits in 16, so red and blue
  // cannot mix. The added half rounds to nearest: 0 and 255 at weight 128 give 32768 >> 8 = 128.
  std::uint32_t red_blue = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight + 0x800080u) >> 8 & 0xFF00FFu;
  std::uint32_t green = ((a & 0xFF00u) * keep + (b & 0xFF00u) * weight + 0x8000u) >> 8 & 0xFF00u;
  return red_blue | green;
}

// The same for whole rows, two pixels in each 64-bit word: every byte lane
// is multiplied in a 16-bit field of its own, so no lane spills into the next.
void blend_row(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int count,
               unsigned weight) {
  constexpr std::uint64_t LANES = 0x00FF00FF00FF00FFull;
  constexpr std::uint64_t HALF = 0x0080008000800080ull;
  const std::uint64_t keep = 256 - weight;
  const std::uint64_t take = weight;
  int i = 0;
  for (; i + 1 < count; i += 2) {
    std::uint64_t p = static_cast<std::uint64_t>(a[i + 1]) << 32 | a[i];
    std::uint64_t q = static_cast<std::uint64_t>(b[i + 1]) << 32 | b[i];
    std::uint64_t even = (((p & LANES) * keep + (q & LANES) * take + HALF) >> 8) & LANES;
    // The odd bytes were shifted down to be multiplied, so their results already lie in the upper
    // byte of each field and need only the mask, not a shift.
    std::uint64_t odd = ((((p >> 8) & LANES) * keep + ((q >> 8) & LANES) * take + HALF)) & ~LANES;
    std::uint64_t both = even | odd;
    out[i] = static_cast<std::uint32_t>(both);
    out[i + 1] = static_cast<std::uint32_t>(both >> 32);
  }
  // An odd count leaves one pixel, which blend rounds in the same way as the lanes do.
  for (; i < count; ++i) out[i] = blend(a[i], b[i], weight);
}

std::uint32_t packed(const Rgb888& dot) {
  return static_cast<std::uint32_t>(dot.red) << 16 | static_cast<std::uint32_t>(dot.green) << 8 | dot.blue;
}

}  // namespace

// Works in two passes through across_ and dots_, which this const method overwrites, so one Scaler
// serves one call at a time. When the image is not of the size the taps were built for, the
// destination is left untouched.
void Scaler::scale(const RgbImage& screen, Rect region, std::uint32_t* destination, int pitch,
                   PixelLayout layout) const {
  if (columns_.empty() || screen.width != screen_.width || screen.height != screen_.height) return;
  int x_begin = std::max(region.x, 0);
  int y_begin = std::max(region.y, 0);
  int x_end = std::min(region.x + region.width, picture_.width);
  int y_end = std::min(region.y + region.height, picture_.height);
  if (x_begin >= x_end || y_begin >= y_end) return;
  int width = x_end - x_begin;

  // Across: each screen row the region's rows use, at the region's columns.
  int first_row = rows_[static_cast<std::size_t>(y_begin)].first;
  // Taps grow down the picture, so the two end rows bound every screen row needed. The second row
  // counts even at weight 0, because its address is still formed below.
  int last_row = rows_[static_cast<std::size_t>(y_end - 1)].second;
  across_.resize(static_cast<std::size_t>(last_row - first_row + 1) * static_cast<std::size_t>(width));
  dots_.resize(static_cast<std::size_t>(screen.width));
  const Tap* columns = columns_.data() + x_begin;
  for (int row = first_row; row <= last_row; ++row) {
    const Rgb888* dots = screen.pixels.data() + static_cast<std::ptrdiff_t>(row) * screen.width;
    for (int x = 0; x < screen.width; ++x) dots_[static_cast<std::size_t>(x)] = packed(dots[x]);
    std::uint32_t* out = across_.data() + static_cast<std::ptrdiff_t>(row - first_row) * width;
    for (int i = 0; i < width; ++i) {
      const Tap& column = columns[i];
      std::uint32_t first = dots_[static_cast<std::size_t>(column.first)];
      out[i] = columns_whole_ ? first
                              : blend(first, dots_[static_cast<std::size_t>(column.second)],
                                      static_cast<unsigned>(column.weight));
    }
  }

  // Down: each picture row from its two blended screen rows.
  bool standard = layout.red_shift == 16 && layout.green_shift == 8 && layout.blue_shift == 0;
  for (int y = y_begin; y < y_end; ++y) {
    const Tap& row = rows_[static_cast<std::size_t>(y)];
    const std::uint32_t* upper = across_.data() + static_cast<std::ptrdiff_t>(row.first - first_row) * width;
    const std::uint32_t* lower = across_.data() + static_cast<std::ptrdiff_t>(row.second - first_row) * width;
    auto weight = static_cast<unsigned>(row.weight);
    std::uint32_t* out = destination + static_cast<std::ptrdiff_t>(y) * pitch + x_begin;
    if (weight == 0) {
      // Same result as blending at weight 0, since (v * 256 + 128) >> 8 is v.
      std::copy(upper, upper + width, out);
    } else {
      blend_row(upper, lower, out, width, weight);
    }
    if (!standard) {
      // Channels move only after blending, which relies on 0x00RRGGBB. With red at 0 and blue at
      // 16, 0x112233 becomes 0x332211.
      for (int i = 0; i < width; ++i) {
        std::uint32_t pixel = out[i];
        out[i] = (pixel >> 16 & 0xFF) << layout.red_shift | (pixel >> 8 & 0xFF) << layout.green_shift |
                 (pixel & 0xFF) << layout.blue_shift;
      }
    }
  }
}

Rect changed_dots(const RgbImage& now, const RgbImage& shown) {
  const int width = now.width;
  if (shown.width != width || shown.height != now.height) return {0, 0, width, now.height};
  // Rows compared as bytes; a changed row is then searched from both ends.
  const std::size_t row_bytes = static_cast<std::size_t>(width) * sizeof(Rgb888);
  const auto* now_row = reinterpret_cast<const unsigned char*>(now.pixels.data());
  const auto* shown_row = reinterpret_cast<const unsigned char*>(shown.pixels.data());
  // Starting left at width and right at -1 lets the first changed row set both.
  int top = -1, bottom = -1, left = width, right = -1;
  for (int y = 0; y < now.height; ++y, now_row += row_bytes, shown_row += row_bytes) {
    if (std::memcmp(now_row, shown_row, row_bytes) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    // Neither search needs a bound: memcmp has already found a differing byte in this row.
    std::size_t first = 0;
    while (now_row[first] == shown_row[first]) ++first;
    std::size_t last = row_bytes - 1;
    while (now_row[last] == shown_row[last]) --last;
    left = std::min(left, static_cast<int>(first / sizeof(Rgb888)));
    right = std::max(right, static_cast<int>(last / sizeof(Rgb888)));
  }
  if (top < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

RgbImage scale_screen(const RgbImage& screen, Size picture, Remainder remainder) {
  RgbImage out;
  out.width = picture.width;
  out.height = picture.height;
  std::size_t count = static_cast<std::size_t>(std::max(picture.width, 0)) *
                      static_cast<std::size_t>(std::max(picture.height, 0));
  out.pixels.resize(count);
  Scaler scaler({screen.width, screen.height}, picture, remainder);
  std::vector<std::uint32_t> packed(count);
  scaler.scale(screen, {0, 0, picture.width, picture.height}, packed.data(), picture.width, {});
  for (std::size_t i = 0; i < count; ++i) {
    out.pixels[i] = {static_cast<std::uint8_t>(packed[i] >> 16), static_cast<std::uint8_t>(packed[i] >> 8),
                     static_cast<std::uint8_t>(packed[i])};
  }
  return out;
}

namespace {

// 4:3 at the smallest whole multiple of the screen's width that is at least
// `minimum_width`: every column of dots the same number of pixels.
Size whole_columns_in_four_by_three(Size screen, int minimum_width) {
  const int per_dot = std::max(1, (minimum_width + screen.width - 1) / std::max(1, screen.width));
  const int width = screen.width * per_dot;
  return {width, width * 3 / 4};
}

}  // namespace

Size screenshot_size(Size screen) {
  constexpr int MINIMUM_WIDTH = 1280;
  return whole_columns_in_four_by_three(screen, MINIMUM_WIDTH);
}

Size recording_size(Size screen) {
  return whole_columns_in_four_by_three(screen, VGA_MONITOR.width);
}

}  // namespace pc
