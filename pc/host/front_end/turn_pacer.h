// The cheap part of an interactive front end's turn(): the programs call it
// millions of times a second from their console calls, and it must cost next
// to nothing when nothing is due.
//
// Reading the clock costs some 20 ns, far more than the call itself, so the
// pacer counts calls and looks at the clock only every `stride` calls, the
// stride following the call rate so that the looks come about `look_every`
// apart: doubled while looks come sooner than half of it; when they come
// later than twice it, set at once to the calls' measured pace (not halved
// look by look), so that a slow stretch of the program cannot keep input,
// frames and a lost display unseen for seconds. The stride is at most
// MOST_CALLS, so a program that slows down all of a sudden is seen again
// after that many of its slower calls. reset() starts again at a look on the
// next call: the front ends call it at the start of every wait, since the
// rate after a wait is not known.
//
// The interval each front end asks for:
//   - the terminal (pc/terminal/terminal_front_end.cpp), 1 ms: it reads the
//     terminal's keys every 2 ms and draws at most every 16 ms, so each
//     falls due less than a millisecond before a look sees it.
//   - the window (pc/window/window_front_end.cpp), 1 ms: it gathers input and
//     draws once a frame is due (the display's rate, at most 60 a second);
//     looks a millisecond apart keep the frames even, and a closed window or
//     a lost display is seen at the first frame due after it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace pc {

class TurnPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::uint32_t MOST_CALLS = 1024;

  explicit TurnPacer(std::chrono::microseconds look_every) : look_every_(look_every) {}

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
  bool look(Clock::time_point& now) {
    now = Clock::now();
    const auto elapsed = now - last_look_;
    if (elapsed < look_every_ / 2) {
      stride_ = std::min(stride_ * 2, MOST_CALLS);
    } else if (elapsed > look_every_ * 2) {
      const auto per_look =
          static_cast<std::uint64_t>(stride_) * static_cast<std::uint64_t>(look_every_.count()) /
          static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
      stride_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(per_look, 1));
    }
    countdown_ = stride_;
    last_look_ = now;
    return true;
  }

  std::chrono::microseconds look_every_;
  std::uint32_t countdown_ = 1;
  std::uint32_t stride_ = 1;
  Clock::time_point last_look_{};
};

}  // namespace pc
