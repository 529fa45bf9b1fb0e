// The headless front end: nothing drawn, no keys typed. A wait just sleeps.
#include <thread>

#include "pc/front_end.h"

namespace pc {
namespace {

class NoneFrontEnd final : public FrontEnd {
 public:
  [[nodiscard]] bool delivers_keys() const override { return false; }
  [[nodiscard]] bool wants_turns() const override { return false; }
  void turn(Machine&) override {}
  void wait_until(Machine&, Deadline deadline) override {
    if (deadline != Deadline::max()) std::this_thread::sleep_until(deadline);
  }
  void leave(Machine&) override {}
};

}  // namespace

std::unique_ptr<FrontEnd> make_none_front_end() {
  return std::make_unique<NoneFrontEnd>();
}

}  // namespace pc
