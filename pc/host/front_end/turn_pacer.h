// The pacing of the front ends that keep their own pace (the window, the
// terminal, the page): the programs pass the turn gate (turn_gate.h) millions
// of times a second from their console calls, and it must cost next to
// nothing when nothing is due.
//
// PacedFrontEnd is their turn(), one for all three: each says in look() what
// it does at a moment (gather input, draw a frame when one is due) and when
// it wants to look next. Where the host has a turn timer (turn_timer.h)
// the gate stays shut until that moment, so the passes between cost what
// they cost headless; in the page, which has no such timer, the gate counts
// the passes to the next turn, as many as the TurnPacer's stride; where
// neither is at hand, every pass is a turn and the TurnPacer counts them.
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
// The interval each front end asks for: how far apart the counted looks
// come, and the shortest time between two looks the timer gives:
//   - the terminal (pc/terminal/terminal_front_end.cpp), 1 ms: it reads the
//     terminal's keys every 2 ms and draws at most every 16 ms, so each
//     falls due less than a millisecond before a look sees it.
//   - the window (pc/window/window_front_end.cpp), 1 ms: it gathers input and
//     draws once a frame is due (the display's rate, at most 60 a second);
//     looks a millisecond apart keep the frames even, and a closed window or
//     a lost display is seen at the first frame due after it.
//   - the page (pc/browser/browser_front_end.cpp), 1 ms: it gives the page
//     its turn and draws once a frame is due.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "pc/host/front_end/front_end.h"
#include "pc/host/front_end/turn_timer.h"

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

  // A look at the clock now, the stride set again from the calls' pace.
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

 private:
  std::chrono::microseconds look_every_;
  std::uint32_t countdown_ = 1;
  std::uint32_t stride_ = 1;
  Clock::time_point last_look_{};
};

class PacedFrontEnd : public FrontEnd {
 public:
  using Clock = TurnPacer::Clock;

  void turn(const Machine& machine, const Keyboard& keyboard) final {
    Clock::time_point now;
    if (timed_) {
      // Turns come only when a look is due: the timer's moment, a wait's end, the first.
      now = Clock::now();
      const Clock::time_point next = look(machine, keyboard, now);
      timed_ = turn_at_host_time(std::max(next, now + look_every_));
      return;
    }
    if (counted_) {
      // Turns come after the passes the pacer's stride asks for, counted by the gate.
      pacer_.look(now);
      look(machine, keyboard, now);
      counted_ = turn_after_passes(pacer_.stride());
      return;
    }
    if (pacer_.due(now)) [[unlikely]] {
      look(machine, keyboard, now);
    }
  }

 protected:
  explicit PacedFrontEnd(std::chrono::microseconds look_every)
      : pacer_(look_every), look_every_(look_every) {}

  // What is due at `now` (input, a frame); answers when the next look is wanted.
  virtual Clock::time_point look(const Machine& machine, const Keyboard& keyboard, Clock::time_point now) = 0;

  // At the start of every wait, which keeps the pace itself: the program's
  // pace after it is not known, and the first pass after it is a turn.
  void pace_after_wait() {
    pacer_.reset();
    if (timed_ || counted_) turn_at_next_pass();
  }

 private:
  TurnPacer pacer_;
  std::chrono::microseconds look_every_;
  bool timed_ = true;    // by the host's turn timer, until the host says it has none
  bool counted_ = true;  // by the gate's count of passes, until the host says it has none
};

}  // namespace pc
