// The timing of a recording's frames (recording.h), apart from what a frame
// shows, so that it can be tested on its own.
//
// The recorder samples the screen now and then, each sample saying "from
// this moment of the machine's clock on, the screen shows this". A frame
// starts when the screen shows something other than the frame before, but
// never sooner than the shortest frame after that one's start: what the
// screen showed for no time at all (changes at one instant of a virtual
// clock) never becomes a frame, and what changed too soon after a frame's
// start becomes one at the first moment allowed, when it still showed then.
// So every frame shows the screen as it was at the frame's start.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

namespace pc {

template <typename Screen>
class FrameTiming {
 public:
  explicit FrameTiming(std::uint64_t shortest_frame_us) : shortest_frame_us_(shortest_frame_us) {}

  // From `now_us` on, the screen shows `screen`. Each frame that this
  // finishes goes to emit(const Screen&, std::uint64_t duration_us).
  template <typename Emit>
  void sample(std::uint64_t now_us, const Screen& screen, Emit&& emit) {
    if (!started_) {
      started_ = true;
      frame_ = held_ = screen;
      frame_start_ = held_since_ = now_us;
      return;
    }
    begin_held_frame_before(now_us, emit);
    if (screen == held_) return;
    held_ = screen;
    held_since_ = now_us;
    if (now_us == frame_start_) {
      frame_ = screen;  // the same instant: the frame shows the latest
      held_differs_ = false;
    } else {
      held_differs_ = !(screen == frame_);
    }
  }

  // The end at `now_us` with the screen showing `screen`: emits the frames
  // left, the last one lasting until `now_us` but at least `last_hold_us`.
  template <typename Emit>
  void finish(std::uint64_t now_us, const Screen& screen, std::uint64_t last_hold_us, Emit&& emit) {
    if (!started_) return;
    sample(now_us, screen, emit);
    if (held_differs_) start_frame(std::max(held_since_, frame_start_ + shortest_frame_us_), emit);
    emit(frame_, std::max(now_us > frame_start_ ? now_us - frame_start_ : 0, last_hold_us));
    started_ = false;
  }

  // When the frame being shown began.
  [[nodiscard]] std::uint64_t frame_start() const { return frame_start_; }

 private:
  // The screen held since the last sample differs from the frame: it begins
  // a frame if it still showed when one was allowed to begin.
  template <typename Emit>
  void begin_held_frame_before(std::uint64_t now_us, Emit& emit) {
    if (!held_differs_) return;
    const std::uint64_t start = std::max(held_since_, frame_start_ + shortest_frame_us_);
    if (start < now_us) start_frame(start, emit);
  }

  template <typename Emit>
  void start_frame(std::uint64_t start, Emit& emit) {
    emit(frame_, start - frame_start_);
    frame_ = held_;
    frame_start_ = start;
    held_differs_ = false;
  }

  std::uint64_t shortest_frame_us_;
  bool started_ = false;
  Screen frame_{};  // the frame shown, since frame_start_
  std::uint64_t frame_start_ = 0;
  Screen held_{};  // what the screen shows, since held_since_
  std::uint64_t held_since_ = 0;
  bool held_differs_ = false;
};

// GIF frame delays are in hundredths of a second: each delay is rounded so
// that the delays so far add up to the durations so far, rounded.
class DelayCarry {
 public:
  int centiseconds(std::uint64_t duration_us) {
    total_us_ += duration_us;
    const std::uint64_t total_cs = (total_us_ + 5000) / 10000;
    const auto delay = static_cast<int>(total_cs - given_cs_);
    given_cs_ = total_cs;
    return delay;
  }

 private:
  std::uint64_t total_us_ = 0;
  std::uint64_t given_cs_ = 0;
};

}  // namespace pc
