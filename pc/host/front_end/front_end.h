// The host side of the emulated PC: what shows the screen and feeds it keys.
//
// A front end is handed the machine's state (machine/machine.h) to read and
// draw, and a keyboard handle (keyboard.h) that types keys and presses
// Ctrl-Break: it can change nothing else. The
// services call it cooperatively on the program's own thread:
//   - turn() inside console calls, when the turn gate (turn_gate.h) lets one
//     through: gather input, present a frame when one is due (at most about
//     60 a second). A front end that keeps its own pace (PacedFrontEnd,
//     turn_pacer.h) is called when its next look is due; one called at every
//     pass must be cheap when nothing is due.
//   - wait_until() while the program pauses, waits for a key or for a file
//     that blocks: sleep in the host's event wait until the deadline, until
//     input arrives (a key or Ctrl-Break was delivered), or until the host has
//     something for the run (the watched file readable, a signal on the run's
//     pipe: host_signal_fd() below), presenting frames as they fall
//     due. Never spin.
//   - leave() once, when the process ends, with the process's exit status:
//     show the last frame and give the host back what was taken (terminal
//     modes). It comes before the dump and the program's standard output.
//   - stay_on_last_screen() then, when the program itself ended (not a host's
//     reason), once the trace, dump and standard output are written: a front
//     end that can keep showing the last screen (an interactive window) waits
//     there until the user dismisses it (or the host ends the run), without
//     spinning.
// A front end that finds the host gone (its window closed, its terminal hung
// up, its display lost) ends the run with end_run(); it cannot reach the
// machine's own state or the services' way out (the_machine.h, services.h).
// The front ends the executables can start are listed where the machine is
// assembled (pc/power_on/front_ends.h).
#pragma once

#include <poll.h>

#include <chrono>
#include <memory>
#include <string>

namespace pc {

struct Machine;
class Keyboard;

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
  // (the turn gate, services.h), only wait_until() and leave().
  [[nodiscard]] virtual bool wants_turns() const { return true; }
  virtual void turn(const Machine& machine, const Keyboard& keyboard) = 0;
  // Returns early when input arrived, when `watched_fd` (unless
  // NO_WATCHED_FD) is readable or at its end, or when host_signal_fd() is
  // readable; Deadline::max() waits for these alone.
  virtual void wait_until(const Machine& machine, const Keyboard& keyboard, Deadline deadline,
                          int watched_fd) = 0;
  void wait_until(const Machine& machine, const Keyboard& keyboard, Deadline deadline) {
    wait_until(machine, keyboard, deadline, NO_WATCHED_FD);
  }
  static constexpr int NO_WATCHED_FD = -1;
  virtual void leave(const Machine& machine, int exit_code) = 0;
  virtual void stay_on_last_screen(const Machine&) {}
  // The PC speaker's beep (the bell character); hosts without a voice stay silent.
  virtual void beep() {}
};

// For front ends' waits: poll() until `deadline` (Deadline::max(): no limit),
// to the nanosecond; returns what poll() returns (EINTR counts as 0).
int poll_until(pollfd* fds, std::size_t count, FrontEnd::Deadline deadline);

// The run's pipe that the host's ending signals write into (watch_host_signals,
// pc/host/services/services.h): every front end's wait watches its reading
// end, -1 until the pipe is opened.
int host_signal_fd();
// Opens the pipe once; false when it cannot be.
bool open_host_signal_pipe();
// A byte into the pipe, from a signal handler (async-signal-safe).
void wake_host_signal_waits();

// Ends the run at once for a host reason (the window closed, the terminal
// gone, the display lost), from a front end's turn or wait or from a display
// library's error handler: the run's way out with `status` (the trace's
// "exit STATUS", the front end leaves, the dump), `line` (when not empty) on
// standard error first. The services install their way out at the
// process's start (set_run_ending); in a process without them (a front
// end's own tests), the line and the status alone end it.
[[noreturn]] void end_run(int status, const std::string& line);
// From a front end's own wait (a window on its last screen): ends the run
// when one of the host's ending signals has come, as the program's calls do.
void end_run_if_host_signalled();
// The services' way out, as they install it.
struct RunEnding {
  void (*now)(int status, const std::string& line) = nullptr;
  void (*if_host_signalled)() = nullptr;
};
void set_run_ending(const RunEnding& ending);

// The headless front end: draws nothing, delivers no keys.
std::unique_ptr<FrontEnd> make_none_front_end();

}  // namespace pc
