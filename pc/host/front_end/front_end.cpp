// What the front ends share: their waits' poll().
#include "pc/host/front_end/front_end.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace pc {

int poll_until(pollfd* fds, std::size_t count, FrontEnd::Deadline deadline) {
  timespec timeout{};
  if (deadline != FrontEnd::Deadline::max()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - FrontEnd::Deadline::clock::now());
    const auto nanoseconds = std::max<std::int64_t>(left.count(), 0);
    timeout = {static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
  }
#if defined(__EMSCRIPTEN__)
  // The web build's C library has poll() alone, to the millisecond (rounded up).
  const int timeout_ms = deadline == FrontEnd::Deadline::max()
                             ? -1
                             : static_cast<int>(timeout.tv_sec * 1000 + (timeout.tv_nsec + 999999) / 1000000);
  const int ready = ::poll(fds, count, timeout_ms);
#else
  const int ready = ::ppoll(fds, count, deadline == FrontEnd::Deadline::max() ? nullptr : &timeout, nullptr);
#endif
  return ready < 0 && errno == EINTR ? 0 : ready;
}

}  // namespace pc
