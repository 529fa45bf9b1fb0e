#include "pc/host/recording.h"

#include <cstdint>

#include "pc/host/clock.h"
#include "pc/host/run_state.h"
#include "pc/host/trace.h"
#include "pc/machine/machine.h"
#include "pc/screen/fonts.h"

namespace pc {
namespace {

// How often the screen of a running program is looked at between pauses.
constexpr std::uint64_t LOOK_INTERVAL_US = 11'111;
constexpr std::uint64_t LAST_FRAME_HOLD_US = 1'000'000;

// Nearest neighbour, from the screen's size to the frame size: each pixel
// takes the dot under its centre.
void fit(const RgbImage& screen, int width, int height, RgbImage& out) {
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const int from_y = (2 * y + 1) * screen.height / (2 * height);
    for (int x = 0; x < width; ++x) {
      const int from_x = (2 * x + 1) * screen.width / (2 * width);
      out.pixels[static_cast<std::size_t>(y) * width + x] =
          screen.pixels[static_cast<std::size_t>(from_y) * screen.width + from_x];
    }
  }
}

RecordedPicture picture_now() {
  Recording& r = run().recording;
  RecordedPicture picture;
  rasterise(machine(), VGA_FONTS, BlinkPhase{true, true}, r.screen);
  const int width = r.file->width();
  const int height = r.file->height();
  if (r.screen.width == width && r.screen.height == height) {
    picture.image = r.screen;
  } else {
    fit(r.screen, width, height, picture.image);
  }
  return picture;
}

void write_frame(const RecordedPicture& picture, std::uint64_t duration_us) {
  Recording& r = run().recording;
  const int delay = r.delays.centiseconds(duration_us);
  if (!r.failure.empty()) return;
  std::string reason;
  if (!r.file->add_frame(picture.image, static_cast<std::uint64_t>(delay), reason)) {
    r.failure = reason;
    r.file->close(reason);
    r.on = false;
  }
}

}  // namespace

bool recording_start(const std::string& path, std::string& error) {
  Recording& r = run().recording;
  std::string reason;
  r.file = std::make_unique<GifAnimationFile>();
  if (!r.file->open(path, screen_width(machine()), screen_height(machine()), reason)) {
    error = "cannot create " + trace_quote(path) + ": " + reason;
    return false;
  }
  r.path = path;
  r.on = true;
  return true;
}

void record_screen(bool holds) {
  Recording& r = run().recording;
  clock_refresh();
  const std::uint64_t now = clock_us();
  if (!holds && now < r.next_look_us) return;
  r.pacer.sample(now, picture_now(), write_frame);
  // The next look counts from the end of this one: on the real clock a slow
  // look (a large screen, a build with sanitizers) must leave the program
  // time of its own, not make every console call a look.
  clock_refresh();
  r.next_look_us = clock_us() + LOOK_INTERVAL_US;
}

void recording_hold() {
  if (run().recording.on) record_screen(true);
}

bool recording_finish(std::string& error) {
  Recording& r = run().recording;
  if (r.path.empty()) return true;
  if (r.on) {
    clock_refresh();
    r.pacer.finish(clock_us(), picture_now(), LAST_FRAME_HOLD_US, write_frame);
    r.on = false;
    std::string reason;
    if (r.failure.empty() && !r.file->close(reason)) r.failure = reason;
  }
  if (r.failure.empty()) return true;
  // Named as the trace and the dump name theirs at the end.
  error = "PC_RECORD: could not write " + r.path + ": " + r.failure;
  return false;
}

}  // namespace pc
