// The VGA's blink phases in the host's time, for the front ends that draw
// (the window, the page): a VGA refreshes at 70 Hz and changes a blink
// phase every 8 frames (raster.h: the cursor every 16 frames, blinking
// characters every 32).
#pragma once

#include <chrono>
#include <cstdint>

#include "pc/screen/raster.h"

namespace pc {

class BlinkClock {
 public:
  using Clock = std::chrono::steady_clock;

  explicit BlinkClock(Clock::time_point epoch = Clock::now()) : epoch_(epoch) {}

  [[nodiscard]] BlinkPhase phase(Clock::time_point now) const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - epoch_);
    return blink_phase_at(static_cast<std::uint64_t>(elapsed.count()));
  }

  // The next moment the phase changes after `now`.
  [[nodiscard]] Clock::time_point next_change(Clock::time_point now) const {
    const auto steps = (now - epoch_) / STEP + 1;
    // A millisecond past the change: the phase is counted in whole milliseconds.
    return epoch_ + steps * STEP + std::chrono::milliseconds(1);
  }

 private:
  static constexpr std::chrono::microseconds STEP{8 * 1'000'000 / 70};
  Clock::time_point epoch_;
};

}  // namespace pc
