// How the emulated screen is fitted to a window or the page's canvas: the
// shape of a VGA monitor.
//
// A VGA monitor shows 720x400 (text) and 320x200 (mode 13h) with the same 4:3
// picture, so dots are not square. The picture is the largest 4:3 rectangle
// that fits the window, centred, black around it. To keep it crisp, the
// screen is first enlarged by a whole number on each axis (every dot the same
// number of pixels: nearest neighbour), as many times as still fits; only the
// remainder, less than one more dot, is smoothed (bilinear, pixel centres
// aligned), so no column or row of dots is doubled where its neighbour is not.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/screen/raster.h"

namespace pc {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A value of 0 or more rounded to the nearest whole number, halves up: what
// std::lround gives it, without the maths library (the programs load none).
inline int nearest_whole(double value) {
  const auto whole = static_cast<int>(value);  // rounded down, the value being positive
  return value - whole >= 0.5 ? whole + 1 : whole;
}

// The 640x480 of a VGA monitor: the 4:3 shape every mode is shown in.
inline constexpr Size VGA_MONITOR{640, 480};

// The largest 4:3 rectangle inside `area`, centred (the letterbox).
Rect picture_rect(Size area);

// Whole-number enlargement per axis: how many times `screen` fits into
// `picture`, at least once.
Size integer_prescale(Size screen, Size picture);

// The first window: the largest whole multiple of 640x480 that fits `usable`
// (the display's usable area less room for a title bar), else the largest
// 4:3 size that fits.
Size first_window_size(Size usable);

// The screen at `picture` size: the whole-number enlargement, then bilinear
// for the remainder, in integer arithmetic (weights in 256ths), across then
// down (each screen row is blended across once, then rows are blended
// down). The window and the screenshots use the same one, so both show the
// same pixels.
// How the remainder after the whole-number enlargement is filled: smoothed
// (the window's way), or each pixel taking the dot under its centre, so that
// the picture keeps the screen's own colours and no others.
enum class Remainder { smoothed, nearest };

class Scaler {
 public:
  Scaler() = default;
  Scaler(Size screen, Size picture, Remainder remainder = Remainder::smoothed);

  [[nodiscard]] Size screen() const { return screen_; }
  [[nodiscard]] Size picture() const { return picture_; }

  // The picture pixels that depend on a rectangle of screen dots.
  [[nodiscard]] Rect affected(Rect dots) const;

  // Where each colour goes in a 32-bit pixel (bit shifts of red, green, blue).
  struct PixelLayout {
    int red_shift = 16;
    int green_shift = 8;
    int blue_shift = 0;
  };
  // Computes the pixels of `region` (picture coordinates) from `screen` into
  // `destination`, whose row stride is `pitch` pixels and whose first pixel
  // is picture pixel (0, 0).
  void scale(const RgbImage& screen, Rect region, std::uint32_t* destination, int pitch,
             PixelLayout layout) const;

 private:
  // One picture coordinate's two neighbouring screen dots and the weight of
  // the second, in 256ths.
  struct Tap {
    int first = 0;
    int second = 0;
    int weight = 0;
  };
  static std::vector<Tap> axis_taps(int dots, int factor, int pixels, Remainder remainder);
  static void span(const std::vector<Tap>& taps, int first_dot, int last_dot, int& first, int& last);

  Size screen_;
  Size picture_;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  bool columns_whole_ = false;  // every column a whole dot: nothing to blend across
  // Screen rows blended across, 0x00RRGGBB, for the rows a region needs.
  mutable std::vector<std::uint32_t> across_;
  mutable std::vector<std::uint32_t> dots_;  // one screen row, 0x00RRGGBB
};

// The smallest rectangle of dots that differ between two pictures of the
// screen; all of `now` when their sizes differ, empty when nothing does.
Rect changed_dots(const RgbImage& now, const RgbImage& shown);

// The screen in 4:3 shape at `picture` size, as the window shows it (or with
// the remainder filled by the nearest dots).
RgbImage scale_screen(const RgbImage& screen, Size picture, Remainder remainder = Remainder::smoothed);

// The size of a screenshot of `screen`: 4:3, each dot two pixels wide in
// text modes (1440x1080), four in mode 13h (1280x960), so columns stay exact.
Size screenshot_size(Size screen);

// The size of a recording's frames for a first screen of `screen`: 4:3, the
// smallest whole multiple of its width that is at least the VGA monitor's
// 640 (720x540 for text modes, 640x480 for mode 13h), so columns stay exact.
Size recording_size(Size screen);

}  // namespace pc
