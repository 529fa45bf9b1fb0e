// The terminal's modes while the emulated PC uses it, and their restoring.
//
// Taking the terminal pushes one undo for every change onto a stack; giving it
// back runs them in reverse, so nothing is forgotten:
//   termios      no line mode, no echo, no CR->NL and no XON/XOFF, so every key
//                comes as typed; ISIG stays for Ctrl+Z (VSUSP) alone: every other
//                special character is off, so Ctrl+C is a byte (Ctrl-Break) and
//                Ctrl+\, Ctrl+V, Ctrl+O, Ctrl+Q, Ctrl+S... reach the program
//   signals      SIGINT (kill -INT: Ctrl-Break), SIGWINCH (resize), SIGTSTP (Ctrl+Z:
//                restore, stop), SIGCONT (in the foreground again after any
//                stop, Ctrl+Z or SIGSTOP: take again and redraw) and the crash
//                signals (restore, then the signal again); SIGTERM, SIGHUP and SIGQUIT end the run through
//                its own way out, which calls give_back (services.h)
//   screen       autowrap off (CSI ? 7 l) so no line ever wraps, cursor hidden
//                while drawing
// A signal handler cannot run the stack: it writes a reset prepared beforehand
// (set_reset), reads the answers still due to the front end's queries
// (set_answers_due) and restores the termios, all async-signal-safe, then
// raises the signal again with its default action.
#pragma once

#include <termios.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc::terminal {

// Writes all of `bytes` to `fd`, waiting while a non-blocking terminal is full.
void write_all(int fd, std::string_view bytes);

// What the signals reported since the last look.
struct SignalEvents {
  bool resized = false;      // SIGWINCH
  bool resumed = false;      // continued after a stop: everything must be drawn again
  bool interrupted = false;  // SIGINT from elsewhere: Ctrl-Break
};

class TerminalModes {
 public:
  // Opens the controlling terminal (/dev/tty) when standard input or output is
  // a terminal; nullptr and the reason otherwise.
  static std::unique_ptr<TerminalModes> open(std::string& why);
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;
  ~TerminalModes();

  [[nodiscard]] int fd() const { return fd_; }
  // The read end of the signals' self-pipe, to wait on beside fd().
  [[nodiscard]] int signal_fd() const;

  // Raw keys (termios), before the terminal is asked what it can do.
  void take_keys();
  // The signal handlers and the screen modes.
  void take_screen();
  // Runs the undo stack: `last_bytes` (the final frame's reset and cursor place)
  // are written first. Once only.
  void give_back(std::string_view last_bytes);

  // The bytes a signal handler writes before it restores the termios: the
  // screen modes' reset and the host cursor's place.
  void set_reset(std::string_view bytes);
  // How many answers to the front end's queries (CSI c) are on their way: a
  // handler that gives the terminal back (Ctrl+Z, a crash) first reads them,
  // for half a second at most, so that they do not reach the shell.
  void set_answers_due(int count);
  // Looks at and clears what the signal handlers reported (no system call).
  SignalEvents take_signal_events();
  // Empties the self-pipe once a wait has seen it readable.
  void drain_signal_pipe();
  // True from Ctrl+Z until the program is in the foreground again: nothing
  // is drawn meanwhile (a read of the terminal stops it, as any job).
  [[nodiscard]] bool suspended() const;
  // Columns and rows, and pixels when the terminal says (0 otherwise).
  struct Size {
    int columns = 80;
    int rows = 24;
    int pixel_width = 0;
    int pixel_height = 0;
  };
  [[nodiscard]] Size size() const;

 private:
  explicit TerminalModes(int fd) : fd_(fd) {}

  int fd_;
  bool given_back_ = false;
  std::vector<std::function<void()>> undo_;
};

// The screen modes the front end draws in: autowrap off (CSI ? 7 l), cursor
// hidden (CSI ? 25 l).
std::string screen_modes();

// The screen modes' reset, in the order a terminal needs it:
//   CAN, ESC \        end any sixel or kitty string cut short
//   CSI ? 2026 l      synchronized output off
//   CSI 0 m           default colours
//   CSI r             scroll region the whole screen
//   `repaint`         the screen writer's bytes that paint the line saying the
//                     terminal is smaller black, as the border (screen_writer.h),
//                     then CSI 0 m again
//   CSI 0 SP q        the terminal's own cursor shape
//   CSI ? 7 h         autowrap on
//   CSI ? 1 l, ESC >  normal cursor and keypad keys
//   CSI ? 8452 l      the cursor under a sixel picture again (set while one is drawn)
//   CSI ? 1000 l, ?1002 l, ?1003 l, ?1006 l   no mouse reports
//   CSI ? 25 h        cursor shown
// then CSI row ; column H, the host cursor where the emulated cursor was, and
// last `size_back`: the request that gives a terminal the program grew its
// size from before (CSI 8 ; rows ; columns t), when not empty.
std::string reset_bytes(int row, int column, std::string_view repaint = {}, std::string_view size_back = {});

}  // namespace pc::terminal
