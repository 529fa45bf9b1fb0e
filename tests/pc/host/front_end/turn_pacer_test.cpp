#include "pc/host/front_end/turn_pacer.h"

#include <gtest/gtest.h>

#include <thread>

namespace pc {
namespace {

using namespace std::chrono_literals;
constexpr std::chrono::microseconds FRONT_ENDS_INTERVAL = 1ms;

TEST(TurnPacer, LooksAboutOnceAMillisecondHoweverOftenCalled) {
  TurnPacer pacer(FRONT_ENDS_INTERVAL);
  const auto end = TurnPacer::Clock::now() + 50ms;
  long looks = 0;
  long calls = 0;
  TurnPacer::Clock::time_point now = TurnPacer::Clock::now();
  while (now < end) {
    ++calls;
    if (pacer.due(now)) ++looks;
  }
  EXPECT_GT(calls, looks * 100);  // most calls never read the clock
  // And yet it keeps looking: about 50 times here, fewer on a loaded machine.
  EXPECT_GE(looks, 5);
}

// Calls 3 ms apart: each is a look when the front end asks for looks 1 ms
// apart; asking for 100 ms, the stride grows and most calls are not.
TEST(TurnPacer, CallsSlowerThanTheIntervalLookEveryTimeFasterOnesDoNot) {
  struct Case {
    std::chrono::microseconds look_every;
    bool every_call_looks;
  };
  for (const Case& c : {Case{FRONT_ENDS_INTERVAL, true}, Case{100ms, false}}) {
    TurnPacer pacer(c.look_every);
    TurnPacer::Clock::time_point now;
    int looks = 0;
    for (int i = 0; i < 8; ++i) {
      std::this_thread::sleep_for(3ms);
      if (pacer.due(now)) ++looks;
    }
    if (c.every_call_looks) {
      EXPECT_EQ(looks, 8) << c.look_every.count();
      EXPECT_EQ(pacer.stride(), 1U);
    } else {
      EXPECT_LT(looks, 8) << c.look_every.count();
      EXPECT_GT(pacer.stride(), 1U);
    }
  }
}

TEST(TurnPacer, AfterAFastBurstAWaitsResetLooksAtTheNextCall) {
  TurnPacer pacer(FRONT_ENDS_INTERVAL);
  TurnPacer::Clock::time_point now;
  for (int i = 0; i < 5'000'000; ++i) pacer.due(now);
  EXPECT_GT(pacer.stride(), 1U);
  EXPECT_LE(pacer.stride(), TurnPacer::MOST_CALLS);
  pacer.reset();
  EXPECT_TRUE(pacer.due(now));
}

// After a fast burst the calls come 200 us apart: the first look after it
// sets the stride to their pace (about 5 calls a millisecond) at once, not
// to half the burst's stride, which would leave the next looks a tenth of a
// second apart and more.
TEST(TurnPacer, AfterAFastBurstSlowCallsSetTheStrideToTheirPaceAtOnce) {
  TurnPacer pacer(FRONT_ENDS_INTERVAL);
  TurnPacer::Clock::time_point now;
  // Fast calls until a look leaves the stride at its most: the slow calls
  // then start with a whole stride to count.
  while (!pacer.due(now) || pacer.stride() != TurnPacer::MOST_CALLS) {
  }
  std::uint32_t calls = 0;
  do {
    std::this_thread::sleep_for(200us);
    ++calls;
  } while (!pacer.due(now));
  EXPECT_EQ(calls, TurnPacer::MOST_CALLS);
  EXPECT_LE(pacer.stride(), 5U);
}

}  // namespace
}  // namespace pc
