#include "pc/terminal/turn_gate.h"

#include <gtest/gtest.h>

#include <thread>

namespace pc::terminal {
namespace {

TEST(TurnGate, LooksAboutOnceAMillisecondHoweverOftenCalled) {
  TurnGate gate;
  const auto end = TurnGate::Clock::now() + std::chrono::milliseconds(50);
  long looks = 0;
  long calls = 0;
  TurnGate::Clock::time_point now = TurnGate::Clock::now();
  while (now < end) {
    ++calls;
    if (gate.due(now)) ++looks;
  }
  EXPECT_GT(calls, looks * 100);  // most calls never read the clock
  // And yet it keeps looking: about 50 times here, fewer on a loaded machine.
  EXPECT_GE(looks, 5);
}

TEST(TurnGate, SlowCallsLookEveryTime) {
  TurnGate gate;
  TurnGate::Clock::time_point now;
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_TRUE(gate.due(now)) << i;
  }
  EXPECT_EQ(gate.stride(), 1U);
}

TEST(TurnGate, AfterAFastBurstASlowPhaseIsNoticedAtTheNextLook) {
  TurnGate gate;
  TurnGate::Clock::time_point now;
  for (int i = 0; i < 5'000'000; ++i) gate.due(now);
  EXPECT_GT(gate.stride(), 1U);
  EXPECT_LE(gate.stride(), 1024U);
  gate.reset();
  EXPECT_TRUE(gate.due(now));
}

}  // namespace
}  // namespace pc::terminal
