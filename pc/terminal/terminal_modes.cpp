#include "pc/terminal/terminal_modes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc/terminal/escape_sequences.h"

namespace pc::terminal {
namespace {

// What the signal handlers need, set before any handler is installed.
int TerminalFd = -1;
termios SavedModes{};
termios RawModes{};
bool ModesTaken = false;
std::array<int, 2> SignalPipe{-1, -1};
// Lock-free atomics, so safe in a handler; read and cleared in one step.
std::atomic<bool> Resized{false};
std::atomic<bool> Resumed{false};
std::atomic<bool> Interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The prepared reset, in two buffers so that a handler never reads one that
// is being rewritten: set_reset fills the other one, then switches.
constexpr std::size_t RESET_CAPACITY = 256;
char ResetBuffers[2][RESET_CAPACITY];
volatile std::sig_atomic_t ResetLengths[2] = {0, 0};
volatile std::sig_atomic_t ResetIndex = 0;

// The answers to the front end's queries still on their way (set_answers_due),
// and how long a handler waits for them.
std::atomic<int> AnswersDue{0};
static_assert(std::atomic<int>::is_always_lock_free);
constexpr long LAST_ANSWERS_MS = 500;

// The special characters that do nothing while the program runs.
constexpr int SPECIAL_CHARACTERS_OFF[] = {
    VINTR,   VQUIT, VLNEXT, VDISCARD, VSTART, VSTOP, VWERASE, VREPRINT, VKILL, VERASE, VEOF, VEOL, VEOL2,
#ifdef VDSUSP
    VDSUSP,
#endif
#ifdef VSTATUS
    VSTATUS,
#endif
};

// The signals that end the process with the terminal reset from the handler.
// SIGTERM, SIGHUP and SIGQUIT are not among them: the run ends for them
// through its own way out, which gives the terminal back (watch_host_signals
// in services.h); SIGPIPE is ignored for the whole run.
constexpr std::array<int, 9> ENDING_SIGNALS{SIGSEGV, SIGBUS, SIGFPE,  SIGILL, SIGABRT,
                                            SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};

// Async-signal-safe: write(), poll().
void write_from_handler(const char* bytes, std::size_t length) {
  int stalls = 0;
  while (length > 0 && TerminalFd >= 0) {
    const ssize_t written = write(TerminalFd, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EAGAIN && stalls++ < 20) {
      pollfd wait{TerminalFd, POLLOUT, 0};
      poll(&wait, 1, 50);
    } else if (!(written < 0 && errno == EINTR)) {
      return;
    }
  }
}

long ms_since(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Async-signal-safe: poll(), read(), clock_gettime(). Reads what the terminal
// sends, in its raw mode still, until the answers due have come (each
// CSI ? ... c ends in "c"), for LAST_ANSWERS_MS at most, so that none comes
// to the shell as typed. What else comes meanwhile was typed after the stop
// or the end, and is dropped with them.
void read_answers_from_handler() {
  int due = AnswersDue.exchange(0);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  char bytes[256];
  while (due > 0 && TerminalFd >= 0) {
    const long left = LAST_ANSWERS_MS - ms_since(start);
    if (left <= 0) return;
    pollfd wait{TerminalFd, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t got = read(TerminalFd, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return;
    due -= static_cast<int>(std::count(bytes, bytes + got, 'c'));
  }
}

void wake() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(SignalPipe[1], &byte, 1);
}

void on_event_signal(int number) {
  const int saved_errno = errno;
  if (number == SIGWINCH) Resized = true;
  if (number == SIGINT) Interrupted = true;
  wake();
  errno = saved_errno;
}

// Given back for Ctrl+Z and not yet taken again.
std::atomic<bool> GivenBackForStop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// tcsetattr() from a process outside the terminal's foreground group raises
// SIGTTOU, which would stop it: the shell may already have taken the terminal
// back when the handler runs. With SIGTTOU ignored the change is made.
void set_modes_from_handler(const termios& modes) {
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &old);
  tcsetattr(TerminalFd, TCSANOW, &modes);
  sigaction(SIGTTOU, &old, nullptr);
}

// Continued in the foreground (fg, or kill -CONT of a job the shell still
// has in front), after any stop: Ctrl+Z, or a stop the program could not see
// coming (SIGSTOP, SIGTTIN), after which the shell may have put its own modes
// on the terminal. The modes are taken again and the front end is told to
// draw everything anew. Not in the background (bg): a job there leaves the
// terminal to the shell, and stops when it reads it.
void take_again_if_foreground() {
  if (!ModesTaken || tcgetpgrp(TerminalFd) != getpgrp()) return;
  GivenBackForStop = false;
  set_modes_from_handler(RawModes);
  Resumed = true;
  wake();
}

void on_stop_signal(int number);

void install_stop_handler() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
}

// Ctrl+Z: the terminal restored, then stopped for real (SIGTSTP again, with
// its default action). Going on again comes with SIGCONT.
void on_stop_signal(int number) {
  const int saved_errno = errno;
  const int index = ResetIndex;
  write_from_handler(ResetBuffers[index], static_cast<std::size_t>(ResetLengths[index]));
  read_answers_from_handler();
  if (ModesTaken) set_modes_from_handler(SavedModes);
  GivenBackForStop = true;
  signal(number, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, number);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(number);
  // Continued.
  install_stop_handler();
  take_again_if_foreground();
  errno = saved_errno;
}

void on_continue_signal(int) {
  const int saved_errno = errno;
  take_again_if_foreground();
  errno = saved_errno;
}

// Installed with SA_RESETHAND | SA_NODEFER: the raise() ends the process with
// the signal's default action, after the terminal has its modes back (unless
// Ctrl+Z gave them back already).
void on_ending_signal(int number) {
  if (!GivenBackForStop.load()) {
    const int index = ResetIndex;
    write_from_handler(ResetBuffers[index], static_cast<std::size_t>(ResetLengths[index]));
    read_answers_from_handler();
    if (ModesTaken) set_modes_from_handler(SavedModes);
  }
  raise(number);
}

}  // namespace

void write_all(int fd, std::string_view bytes) {
  int stalls = 0;
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      stalls = 0;
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      // A terminal that reads nothing for ten seconds is taken as gone.
      pollfd wait{fd, POLLOUT, 0};
      if (poll(&wait, 1, 1000) == 0 && ++stalls >= 10) return;
    } else {
      return;
    }
  }
}

std::string screen_modes() {
  std::string bytes;
  append_mode_reset(bytes, PrivateMode::autowrap);
  append_mode_reset(bytes, PrivateMode::cursor_shown);
  return bytes;
}

std::string reset_bytes(int row, int column, std::string_view repaint, std::string_view size_back) {
  std::string bytes;
  append_string_cancel(bytes);
  append_mode_reset(bytes, PrivateMode::synchronized_output);
  append_default_colours(bytes);
  append_whole_screen_scroll_region(bytes);
  if (!repaint.empty()) {
    bytes += repaint;
    append_default_colours(bytes);
  }
  append_cursor_shape(bytes, CursorShape::terminal_default);
  append_mode_set(bytes, PrivateMode::autowrap);
  append_mode_reset(bytes, PrivateMode::application_cursor_keys);
  append_numeric_keypad(bytes);
  append_mode_reset(bytes, PrivateMode::sixel_cursor_beside);
  for (const PrivateMode mouse : {PrivateMode::mouse_clicks, PrivateMode::mouse_drags,
                                  PrivateMode::mouse_motion, PrivateMode::mouse_sgr})
    append_mode_reset(bytes, mouse);
  append_mode_set(bytes, PrivateMode::cursor_shown);
  append_cursor_position(bytes, row, column);
  bytes += size_back;
  return bytes;
}

std::unique_ptr<TerminalModes> TerminalModes::open(std::string& why) {
  if (isatty(STDIN_FILENO) == 0 && isatty(STDOUT_FILENO) == 0) {
    why = "neither standard input nor standard output is a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) {
    why = "the terminal is TERM=dumb, which cannot place the cursor";
    return nullptr;
  }
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = std::string("no controlling terminal (/dev/tty: ") + std::strerror(errno) + ")";
    return nullptr;
  }
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) {
    why = std::string("/dev/tty is no terminal: ") + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  TerminalFd = fd;
  auto taken = std::unique_ptr<TerminalModes>(new TerminalModes(fd));
  taken->set_reset(reset_bytes(1, 1));
  return taken;
}

TerminalModes::~TerminalModes() {
  give_back("");
  close(fd_);
  if (TerminalFd == fd_) TerminalFd = -1;
}

int TerminalModes::signal_fd() const {
  return SignalPipe[0];
}

void TerminalModes::take_keys() {
  if (tcgetattr(fd_, &SavedModes) != 0) return;
  RawModes = SavedModes;
  RawModes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT | PARMRK | INPCK);
  RawModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  // Only Ctrl+Z (VSUSP) keeps its signal; Ctrl+C comes as a byte and is
  // Ctrl-Break. Every other special character is a key of the program, so
  // Ctrl+Backslash (VQUIT) is the PC's 2B1Ch, not a quit. Line editing, literal
  // next (VLNEXT), discard (VDISCARD) and flow control (VSTART, VSTOP) are off
  // with ICANON, IEXTEN and IXON; they are disabled too, for systems that look
  // at them anyway.
  for (const int special : SPECIAL_CHARACTERS_OFF) RawModes.c_cc[special] = _POSIX_VDISABLE;
  RawModes.c_cc[VMIN] = 1;
  RawModes.c_cc[VTIME] = 0;
  ModesTaken = true;
  tcsetattr(fd_, TCSANOW, &RawModes);
  undo_.emplace_back([fd = fd_] {
    if (!GivenBackForStop.load()) tcsetattr(fd, TCSADRAIN, &SavedModes);
    ModesTaken = false;
  });
}

void TerminalModes::take_screen() {
  if (pipe2(SignalPipe.data(), O_NONBLOCK | O_CLOEXEC) == 0) {
    undo_.emplace_back([] {
      close(SignalPipe[0]);
      close(SignalPipe[1]);
      SignalPipe = {-1, -1};
    });
  }
  const auto install = [this](int number, void (*handler)(int), int flags) {
    struct sigaction action {};
    struct sigaction old {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    if (sigaction(number, &action, &old) != 0) return;
    undo_.emplace_back([number, old] { sigaction(number, &old, nullptr); });
  };
  install(SIGWINCH, on_event_signal, SA_RESTART);
  install(SIGINT, on_event_signal, SA_RESTART);
  install(SIGTSTP, on_stop_signal, SA_RESTART);
  install(SIGCONT, on_continue_signal, SA_RESTART);
  for (int number : ENDING_SIGNALS) {
    // A signal the program was started with ignored stays ignored (nohup).
    struct sigaction current {};
    sigaction(number, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    install(number, on_ending_signal, SA_RESETHAND | SA_NODEFER);
  }
  write_all(fd_, screen_modes());
  undo_.emplace_back([fd = fd_] {
    if (GivenBackForStop.load()) return;  // stopped and sent on in the background: given back already
    const int index = ResetIndex;
    write_all(fd, std::string_view(ResetBuffers[index], static_cast<std::size_t>(ResetLengths[index])));
  });
}

void TerminalModes::give_back(std::string_view last_bytes) {
  if (given_back_) return;
  given_back_ = true;
  if (!last_bytes.empty()) set_reset(last_bytes);
  while (!undo_.empty()) {
    undo_.back()();
    undo_.pop_back();
  }
}

void TerminalModes::set_reset(std::string_view bytes) {
  const int next = 1 - ResetIndex;
  const std::size_t length = std::min(bytes.size(), RESET_CAPACITY);
  std::memcpy(ResetBuffers[next], bytes.data(), length);
  ResetLengths[next] = static_cast<std::sig_atomic_t>(length);
  ResetIndex = next;
}

void TerminalModes::set_answers_due(int count) {
  AnswersDue = count;
}

bool TerminalModes::suspended() const {
  return GivenBackForStop.load();
}

void TerminalModes::drain_signal_pipe() {
  char drain[64];
  while (SignalPipe[0] >= 0 && read(SignalPipe[0], drain, sizeof drain) > 0) {
  }
}

SignalEvents TerminalModes::take_signal_events() {
  return SignalEvents{Resized.exchange(false), Resumed.exchange(false), Interrupted.exchange(false)};
}

TerminalModes::Size TerminalModes::size() const {
  winsize window{};
  Size size;
  if (ioctl(fd_, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
    size.columns = window.ws_col;
    size.rows = window.ws_row;
    size.pixel_width = window.ws_xpixel;
    size.pixel_height = window.ws_ypixel;
  }
  return size;
}

}  // namespace pc::terminal
