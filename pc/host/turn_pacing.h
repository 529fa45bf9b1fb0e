// The pace of a drawing front end's turns, shared by the window and the
// page (pc/browser/): how often turn() looks at the clock, and the VGA's
// blink phases in the host's time.
//
// Its names are in pc::window, as the window front end, which had them
// first, gave them.
#pragma once

#include <algorithm>
#include <chrono>

#include "pc/host/front_end.h"
#include "pc/screen/raster.h"

namespace pc::window {

// turn() comes from every console call, millions of times a second or a few
// times: it looks at the clock about once a millisecond, by counting calls
// and fitting the count to the pace they came at.
class ClockLooks {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ClockLooks(Clock::time_point now) : last_look_(now) {}

  // True when this call is the one to look at the clock.
  bool due() { return --turns_until_look_ <= 0; }

  // The clock was looked at, at `now`.
  void looked(Clock::time_point now) {
    const Clock::duration since = now - last_look_;
    if (since < INTERVAL / 2) {
      turns_per_look_ = std::min(turns_per_look_ * 2, MAXIMUM_TURNS_PER_LOOK);
    } else if (since > INTERVAL * 2) {
      // The calls came slower than the count assumed: scale it to their pace at
      // once, so that a slow stretch of the program cannot keep frames, input and
      // a lost display unseen for seconds while the count halves look by look.
      const auto scaled = static_cast<long long>(turns_per_look_) * INTERVAL.count() /
                          std::chrono::duration_cast<std::chrono::microseconds>(since).count();
      turns_per_look_ = static_cast<int>(std::max(scaled, 1LL));
    }
    turns_until_look_ = turns_per_look_;
    last_look_ = now;
  }

 private:
  static constexpr std::chrono::microseconds INTERVAL{1000};
  static constexpr int MAXIMUM_TURNS_PER_LOOK = 1 << 16;

  int turns_until_look_ = 1;
  int turns_per_look_ = 1;
  Clock::time_point last_look_;
};

// A front end that draws and types (the window, the page): its turn looks
// at the clock about once a millisecond (ClockLooks) and hands the look to
// look_at_clock().
class DrawingFrontEnd : public FrontEnd {
 public:
  using Clock = std::chrono::steady_clock;

  [[nodiscard]] bool delivers_keys() const override { return true; }

  void turn(const Machine& machine, const Keyboard& keyboard) final {
    if (!looks_.due()) return;
    const Clock::time_point now = Clock::now();
    looks_.looked(now);
    look_at_clock(machine, keyboard, now);
  }

 protected:
  // A turn's look at the clock, at `now`: input and a frame when one is due.
  virtual void look_at_clock(const Machine& machine, const Keyboard& keyboard, Clock::time_point now) = 0;
  // The looks count again from `now` (the front end has just started).
  void start_looks(Clock::time_point now) { looks_ = ClockLooks(now); }

 private:
  ClockLooks looks_{Clock::now()};
};

// The blink phases from an epoch: a VGA refreshes at 70 Hz and changes a
// blink phase every 8 frames.
class BlinkClock {
 public:
  using Clock = std::chrono::steady_clock;

  explicit BlinkClock(Clock::time_point epoch) : epoch_(epoch) {}

  [[nodiscard]] BlinkPhase phase(Clock::time_point now) const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - epoch_);
    return blink_phase_at(static_cast<std::uint64_t>(elapsed.count()));
  }

  [[nodiscard]] Clock::time_point next_change(Clock::time_point now) const {
    const auto steps = (now - epoch_) / STEP + 1;
    // A millisecond past the change: the phase is counted in whole milliseconds.
    return epoch_ + steps * STEP + std::chrono::milliseconds(1);
  }

 private:
  static constexpr std::chrono::microseconds STEP{8 * 1'000'000 / 70};
  Clock::time_point epoch_;
};

}  // namespace pc::window
