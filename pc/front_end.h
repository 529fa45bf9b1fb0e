// The host side of the emulated PC: what shows the screen and feeds it keys.
//
// A front end reads the machine's state (machine.h) to draw it and changes it
// only through deliver_key() and deliver_break() (bios_keyboard.h). The
// services call it cooperatively on the program's own thread:
//   - turn() inside console calls, often: gather input, present a frame when
//     one is due (at most about 60 a second). It must be cheap when nothing is
//     due.
//   - wait_until() while the program pauses or waits for a key: sleep in the
//     host's event wait until the deadline or until input arrives (a key or
//     Ctrl-Break was delivered), presenting frames as they fall due. Never spin.
//   - leave() once, when the process ends: show the last frame and give the
//     host back what was taken (terminal modes, the window).
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace pc {

struct Machine;
struct Settings;

class FrontEnd {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  FrontEnd() = default;
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;
  virtual ~FrontEnd() = default;

  // True when the host can type keys (a window or a terminal); false for none.
  [[nodiscard]] virtual bool delivers_keys() const = 0;
  // False when turn() has nothing to do: the services then never call it
  // (the turn gate, power_on.h), only wait_until() and leave().
  [[nodiscard]] virtual bool wants_turns() const { return true; }
  virtual void turn(Machine& machine) = 0;
  // Returns early when input arrived; Deadline::max() waits for input alone.
  virtual void wait_until(Machine& machine, Deadline deadline) = 0;
  virtual void leave(Machine& machine) = 0;
  // The PC speaker's beep (the bell character); hosts without a voice stay silent.
  virtual void beep() {}
};

// The headless front end: draws nothing, delivers no keys.
std::unique_ptr<FrontEnd> make_none_front_end();

// Each returns nullptr and fills `why` when it cannot start here
// (no display to open, no terminal attached).
std::unique_ptr<FrontEnd> make_terminal_front_end(const Settings& settings, std::string& why);
std::unique_ptr<FrontEnd> make_window_front_end(const Settings& settings, const std::string& program_name,
                                                std::string& why);

}  // namespace pc
