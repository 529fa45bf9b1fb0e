#include "pc/host/records/recording.h"

#include <cstdint>
#include <unordered_set>

#include "pc/host/records/trace.h"
#include "pc/host/run/host_clock.h"
#include "pc/machine/the_machine.h"
#include "pc/screen/fonts.h"
#include "pc/screen/scaling.h"

namespace pc {
namespace {

// How often the screen of a running program is looked at between pauses.
constexpr std::uint64_t LOOK_INTERVAL_US = 11'111;
constexpr std::uint64_t LAST_FRAME_HOLD_US = 1'000'000;

// The most colours a GIF frame's table holds.
constexpr std::size_t GIF_COLOURS = 256;

// Whether `image` has more than `limit` colours (runs of one colour counted once).
bool more_colours_than(const RgbImage& image, std::size_t limit) {
  std::unordered_set<std::uint32_t> seen;
  std::uint32_t last = 0xFFFFFFFF;
  for (const Rgb888& dot : image.pixels) {
    const std::uint32_t colour = std::uint32_t{dot.red} << 16 | std::uint32_t{dot.green} << 8 | dot.blue;
    if (colour == last) continue;
    last = colour;
    if (seen.insert(colour).second && seen.size() > limit) return true;
  }
  return false;
}

// The screen at the frame's size, as the window scales it: where the
// smoothed remainder would make more colours than a frame can have (mode
// 13h's 256 and their blends), the nearest dots instead, each repeated as
// evenly as the size allows: a frame is never quantised.
RgbImage fitted(const RgbImage& screen, int width, int height) {
  const Size frame{width, height};
  RgbImage smoothed = scale_screen(screen, frame);
  if (!more_colours_than(smoothed, GIF_COLOURS)) return smoothed;
  return scale_screen(screen, frame, Remainder::nearest);
}

RecordedPicture picture_now() {
  RecordedPicture picture;
  rasterise(machine(), VGA_FONTS, BlinkPhase{true, true}, picture.image);
  return picture;
}

void write_frame(const RecordedPicture& picture, std::uint64_t duration_us) {
  Recording& r = recording();
  const int delay = r.delays.centiseconds(duration_us);
  if (!r.failure.empty()) return;
  std::string reason;
  if (!r.file->add_frame(fitted(picture.image, r.file->width(), r.file->height()),
                         static_cast<std::uint64_t>(delay), reason)) {
    r.failure = reason;
    r.file->close(reason);
    r.on = false;
  }
}

}  // namespace

// Looked at in every turn (take_turn), so a plain global.
Recording TheRecording;

bool recording_start(const std::string& path, std::string& error) {
  Recording& r = recording();
  std::string reason;
  r.file = std::make_unique<GifAnimationFile>();
  const Size frame = recording_size({screen_width(machine()), screen_height(machine())});
  if (!r.file->open(path, frame.width, frame.height, reason)) {
    error = "cannot create " + trace_quote(path) + ": " + reason;
    return false;
  }
  r.path = path;
  r.on = true;
  return true;
}

void record_screen(bool holds) {
  Recording& r = recording();
  clock_refresh();
  const std::uint64_t now = clock_us();
  if (!holds && now < r.next_look_us) return;
  r.frames.sample(now, picture_now(), write_frame);
  // The next look counts from the end of this one: on the real clock a slow
  // look (a large screen, a build with sanitizers) must leave the program
  // time of its own, not make every console call a look.
  clock_refresh();
  r.next_look_us = clock_us() + LOOK_INTERVAL_US;
}

void recording_hold() {
  if (recording().on) record_screen(true);
}

bool recording_finish(std::string& error) {
  Recording& r = recording();
  if (r.path.empty()) return true;
  if (r.on) {
    clock_refresh();
    r.frames.finish(clock_us(), picture_now(), LAST_FRAME_HOLD_US, write_frame);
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
