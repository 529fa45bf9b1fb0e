// The headless front end: nothing drawn, no keys typed. A wait sleeps until
// its deadline, the watched file or the run's host signal.
#include "pc/host/front_end/front_end.h"

namespace pc {
namespace {

class NoneFrontEnd final : public FrontEnd {
 public:
  [[nodiscard]] bool delivers_keys() const override { return false; }
  [[nodiscard]] bool wants_turns() const override { return false; }
  void turn(const Machine&, const Keyboard&) override {}
  void wait_until(const Machine&, const Keyboard&, Deadline deadline, int watched_fd) override {
    pollfd fds[2] = {{host_signal_fd(), POLLIN, 0}, {watched_fd, POLLIN, 0}};
    poll_until(fds, 2, deadline);
  }
  void leave(const Machine&, int) override {}
};

}  // namespace

std::unique_ptr<FrontEnd> make_none_front_end() {
  return std::make_unique<NoneFrontEnd>();
}

}  // namespace pc
