// The turns of a front end that keeps its own pace (PacedFrontEnd): the
// console's passes between its looks never reach it, the host's turn timer
// gives it the turn once the time it asked for has come, a wait gives the
// turn at the next pass, and a system call the timer's signal interrupts
// goes on.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "pc/host/front_end/turn_gate.h"
#include "pc/host/front_end/turn_pacer.h"
#include "pc/host/keys/keyboard.h"
#include "pc/host/run/run_state.h"
#include "pc/host/run/settings.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"

namespace pc {
namespace {

using namespace std::chrono_literals;
using Clock = PacedFrontEnd::Clock;

// Looks at the time it is given and asks for the next look `gap` later.
class LookingFrontEnd final : public PacedFrontEnd {
 public:
  explicit LookingFrontEnd(Clock::duration gap) : PacedFrontEnd(std::chrono::microseconds(100)), gap_(gap) {}

  [[nodiscard]] bool delivers_keys() const override { return false; }
  void wait_until(const Machine&, const Keyboard&, Deadline, int) override { pace_after_wait(); }
  void leave(const Machine&, int) override {}

  std::vector<Clock::time_point> looks;

 private:
  Clock::time_point look(const Machine&, const Keyboard&, Clock::time_point now) override {
    looks.push_back(now);
    return now + gap_;
  }
  Clock::duration gap_;
};

LookingFrontEnd& start_with(Clock::duration gap) {
  reset_machine_for_test();
  install_settings(Settings{});
  auto front_end = std::make_unique<LookingFrontEnd>(gap);
  LookingFrontEnd& looking = *front_end;
  install_front_end(std::move(front_end));
  start_machine_clock();
  return looking;
}

// Console calls as fast as they come for `length`; how many there were.
long passes_for(Clock::duration length) {
  long passes = 0;
  const Clock::time_point end = Clock::now() + length;
  while (Clock::now() < end) {
    for (int i = 0; i < 1000; ++i) service_turn();
    passes += 1000;
  }
  return passes;
}

TEST(TurnTimer, LooksComeWhenAskedForAndThePassesBetweenNeverReachTheFrontEnd) {
  LookingFrontEnd& front_end = start_with(5ms);
  const long passes = passes_for(60ms);
  const std::vector<Clock::time_point>& looks = front_end.looks;
  // The first pass is a look; then one each 5 ms (fewer on a loaded machine).
  ASSERT_GE(looks.size(), 4U);
  EXPECT_LE(looks.size(), 14U);
  for (std::size_t i = 1; i < looks.size(); ++i) EXPECT_GE(looks[i] - looks[i - 1], 5ms) << i;
  EXPECT_GT(passes, static_cast<long>(looks.size()) * 1000);
  EXPECT_EQ(TheTurnGate.due_us.load(), TurnGate::NEVER);  // shut until the timer opens it
  reset_machine_for_test();
}

TEST(TurnTimer, AWaitGivesTheTurnAtTheNextPassAndLeavesNoTimerRunning) {
  LookingFrontEnd& front_end = start_with(20ms);
  service_turn();
  ASSERT_EQ(front_end.looks.size(), 1U);
  service_turn();
  EXPECT_EQ(front_end.looks.size(), 1U);  // not due yet

  front_end.wait_until(machine(), Keyboard(machine()), FrontEnd::Deadline::max(), FrontEnd::NO_WATCHED_FD);
  // The look asked for 20 ms on comes no more: a sleep past it is not cut short.
  EXPECT_EQ(::poll(nullptr, 0, 40), 0);
  service_turn();
  EXPECT_EQ(front_end.looks.size(), 2U);
  reset_machine_for_test();
}

TEST(TurnTimer, ASystemCallTheTimersSignalComesInGoesOn) {
  LookingFrontEnd& front_end = start_with(5ms);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  service_turn();  // the look, and the timer set 5 ms on
  ASSERT_EQ(front_end.looks.size(), 1U);
  std::thread writer([&pipe_ends] {
    std::this_thread::sleep_for(40ms);
    const char byte = 'k';
    ASSERT_EQ(::write(pipe_ends[1], &byte, 1), 1);
  });
  char byte = 0;
  EXPECT_EQ(::read(pipe_ends[0], &byte, 1), 1);  // blocked across the timer's signal
  EXPECT_EQ(byte, 'k');
  writer.join();
  service_turn();
  EXPECT_EQ(front_end.looks.size(), 2U);  // the signal came, and opened the gate
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  reset_machine_for_test();
}

}  // namespace
}  // namespace pc
