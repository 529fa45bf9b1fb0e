// What the front ends share: their waits' poll(), the run's signal pipe and
// the way they end the run.
#include "pc/host/front_end/front_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace pc {
namespace {

// Holds the process-wide state behind the front ends' waits and exits: a pipe and a pair of hooks.
// A signal handler writes a byte to the pipe, a wait passes the reading end to poll_until() and
// wakes, and the hooks, once installed, carry out the ending. Until then end_run() ends the
// process by itself.
int HostSignalPipe[2] = {-1, -1};
RunEnding TheRunEnding;

}  // namespace

int host_signal_fd() {
  return HostSignalPipe[0];
}

bool open_host_signal_pipe() {
  return HostSignalPipe[0] >= 0 || ::pipe2(HostSignalPipe, O_NONBLOCK | O_CLOEXEC) == 0;
}

void wake_host_signal_waits() {
  const char byte = 1;
  // The pipe is non-blocking, so a write to a full one fails instead of hanging the handler; the
  // bytes already there keep it readable.
  [[maybe_unused]] const ssize_t ignored = ::write(HostSignalPipe[1], &byte, 1);
}

void set_run_ending(const RunEnding& ending) {
  TheRunEnding = ending;
}

void end_run_if_host_signalled() {
  if (TheRunEnding.if_host_signalled != nullptr) TheRunEnding.if_host_signalled();
}

void end_run(int status, const std::string& line) {
  if (TheRunEnding.now != nullptr) TheRunEnding.now(status, line);
  if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  // _Exit runs no atexit handlers or static destructors and need not flush stdio, hence the fflush
  // before it.
  std::_Exit(status);
}

int poll_until(pollfd* fds, std::size_t count, FrontEnd::Deadline deadline) {
  timespec timeout{};
  if (deadline != FrontEnd::Deadline::max()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - FrontEnd::Deadline::clock::now());
    // A deadline already past becomes 0, a check without sleeping; ppoll() rejects a negative
    // timeout.
    const auto nanoseconds = std::max<std::int64_t>(left.count(), 0);
    timeout = {static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
  }
#if defined(__EMSCRIPTEN__)
  // The web build's C library has poll() alone, to the millisecond (rounded up).
  const int timeout_ms = deadline == FrontEnd::Deadline::max()
                             ? -1
                             : static_cast<int>(timeout.tv_sec * 1000 + (timeout.tv_nsec + 999999) / 1000000);
  // With 200000 ns left, (200000 + 999999) / 1000000 gives 1 ms; rounding down to 0 would make a
  // waiting loop spin.
  const int ready = ::poll(fds, count, timeout_ms);
#else
  const int ready = ::ppoll(fds, count, deadline == FrontEnd::Deadline::max() ? nullptr : &timeout, nullptr);
#endif
  // So 0 can come before the deadline.
  return ready < 0 && errno == EINTR ? 0 : ready;
}

}  // namespace pc
