// The cheap part of turn(): the programs call it millions of times a second
// from their console calls, and it must cost next to nothing when nothing is due.
//
// Reading the clock costs some 20 ns, far more than the call itself, so the gate
// counts calls and looks at the clock only every `stride` calls, the stride
// following the call rate so that it looks about once a millisecond: doubled
// while looks come sooner, set to the measured calls per millisecond when they
// come later. wait_until() resets it, since the rate after a wait is not known.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace pc::terminal {

class TurnGate {
 public:
  using Clock = std::chrono::steady_clock;

  // True when the clock has been looked at; `now` is then its time.
  bool due(Clock::time_point& now) {
    if (--countdown_ != 0) [[likely]]
      return false;
    return look(now);
  }
  void reset() {
    countdown_ = 1;
    stride_ = 1;
  }
  [[nodiscard]] std::uint32_t stride() const { return stride_; }

 private:
  static constexpr std::uint32_t MOST_CALLS = 1024;
  static constexpr auto LOOK_EVERY = std::chrono::microseconds(1000);

  bool look(Clock::time_point& now) {
    now = Clock::now();
    const auto elapsed = now - last_look_;
    if (elapsed < LOOK_EVERY / 2) {
      stride_ = std::min(stride_ * 2, MOST_CALLS);
    } else if (elapsed > LOOK_EVERY * 2) {
      const auto per_look =
          static_cast<std::uint64_t>(stride_) * LOOK_EVERY.count() /
          static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
      stride_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(per_look, 1));
    }
    countdown_ = stride_;
    last_look_ = now;
    return true;
  }

  std::uint32_t countdown_ = 1;
  std::uint32_t stride_ = 1;
  Clock::time_point last_look_{};
};

}  // namespace pc::terminal
