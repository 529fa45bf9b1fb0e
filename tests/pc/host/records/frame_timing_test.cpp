// The timing of a recording's frames: which screens become frames, when they
// start, and how their delays in hundredths of a second keep the total.
#include "pc/host/records/frame_timing.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A thirtieth of a second is 33,333.3 us; rounding up keeps the rate from going above 30.
constexpr std::uint64_t SHORTEST = 33'334;  // the recording's: at most 30 frames a second
// The least time the last frame is shown, handed to finish.
constexpr std::uint64_t HOLD = 1'000'000;

struct Sample {
  std::uint64_t at_us;
  char screen;
};
using Frames = std::vector<std::pair<char, std::uint64_t>>;  // screen, duration

// The samples go to sample in order, and end gives finish the closing time with the screen on show
// then.
struct PacingCase {
  const char* what;
  std::vector<Sample> samples;
  Sample end;
  Frames expected;
};

// Take the steps 20 ms apart: frames can start at 0, 33.334, 66.668 and 100.002 ms, when a, b, d
// and e are on the screen. Screen c shows from 40 to 60 ms, between two starts, and is dropped.
const PacingCase CASES[] = {
    {"what shows for no time never becomes a frame; the last screen of an instant does",
     {{0, 'a'}, {0, 'b'}, {0, 'c'}, {800'000, 'c'}, {800'000, 'd'}},
     {830'000, 'd'},
     {{'c', 800'000}, {'d', HOLD}}},
    {"a screen held over a jump of the clock starts when it was first seen",
     {{0, 'a'}, {40'000, 'b'}, {840'000, 'c'}},
     {900'000, 'c'},
     {{'a', 40'000}, {'b', 800'000}, {'c', HOLD}}},
    {"changes sooner than the shortest frame: the screen held then starts the next frame",
     {{0, 'a'}, {10'000, 'b'}, {20'000, 'c'}, {100'000, 'c'}},
     {2'000'000, 'c'},
     {{'a', SHORTEST}, {'c', 2'000'000 - SHORTEST}}},
    {"steps 30 ms apart: frames the shortest apart, each showing the step on the screen at its start",
     {{0, 'a'}, {30'000, 'b'}, {60'000, 'c'}, {90'000, 'd'}, {120'000, 'e'}},
     {150'000, 'e'},
     {{'a', SHORTEST}, {'b', SHORTEST}, {'c', SHORTEST}, {'d', SHORTEST}, {'e', HOLD}}},
    {"steps 20 ms apart: a step that never shows at a frame's start is left out",
     {{0, 'a'}, {20'000, 'b'}, {40'000, 'c'}, {60'000, 'd'}, {80'000, 'e'}},
     {2'000'000, 'e'},
     {{'a', SHORTEST}, {'b', SHORTEST}, {'d', SHORTEST}, {'e', 2'000'000 - 3 * SHORTEST}}},
    {"a change undone before its frame could start leaves no frame",
     {{0, 'a'}, {10'000, 'b'}, {20'000, 'a'}, {500'000, 'a'}},
     {600'000, 'a'},
     {{'a', HOLD}}},
    {"the screen at the end is the last frame, even when it came at the last instant",
     {{0, 'a'}, {500'000, 'a'}, {500'000, 'z'}},
     {500'000, 'z'},
     {{'a', 500'000}, {'z', HOLD}}},
    {"the last frame lasts as long as it showed when that is longer than the hold",
     {{0, 'a'}},
     {5'000'000, 'a'},
     {{'a', 5'000'000}}},
};

TEST(FrameTiming, WhichScreensBecomeFramesAndWhen) {
  for (const PacingCase& test : CASES) {
    pc::FrameTiming<char> timing(SHORTEST);
    Frames frames;
    // A frame is handed over together with its duration, so it can come only once its end is
    // known: when the next one starts, or in finish.
    const auto emit = [&frames](char screen, std::uint64_t duration) {
      frames.emplace_back(screen, duration);
    };
    for (const Sample& sample : test.samples) timing.sample(sample.at_us, sample.screen, emit);
    timing.finish(test.end.at_us, test.end.screen, HOLD, emit);
    EXPECT_EQ(frames, test.expected) << test.what;
  }
}

TEST(FrameTiming, FramesNeverStartSoonerThanTheShortestFrameApart) {
  // A screen that changes every millisecond for a second.
  pc::FrameTiming<int> timing(SHORTEST);
  std::vector<std::uint64_t> durations;
  const auto emit = [&durations](int, std::uint64_t duration) { durations.push_back(duration); };
  for (int ms = 0; ms < 1000; ++ms) timing.sample(static_cast<std::uint64_t>(ms) * 1000, ms, emit);
  timing.finish(1'000'000, 1000, 0, emit);
  // Starts lie 33.334 ms apart: the thirtieth is at 966.686 ms and the next would be at 1000.020,
  // past the end. Those 30 and the closing screen make 31.
  ASSERT_EQ(durations.size(), 31u);  // frames at 0, 33.334 ms, ... and the last screen
  // Leaves out the last frame, whose duration comes from the end and the hold, here 0.
  for (std::size_t i = 0; i + 1 < durations.size(); ++i) EXPECT_EQ(durations[i], SHORTEST) << "frame " << i;
}

TEST(DelayCarry, RoundsEachDelaySoThatTheTotalStaysRight) {
  pc::DelayCarry carry;
  // Thirds of a tenth of a second: 3.33 hundredths each, never all rounded down.
  std::vector<int> delays;
  // Each call returns the rounded running total less what was already given out. The totals 3.33,
  // 6.67 and 10.00 round to 3, 7 and 10, so the first delays are 3, 4, 3.
  for (int i = 0; i < 30; ++i) delays.push_back(carry.centiseconds(33'334));
  int total = 0;
  for (const int delay : delays) {
    EXPECT_TRUE(delay == 3 || delay == 4) << delay;
    total += delay;
  }
  EXPECT_EQ(total, 100);                    // 30 x 33.334 ms = 1.00002 s
  EXPECT_EQ(carry.centiseconds(4'970), 0);  // 1004.99 ms in all: still 100
  EXPECT_EQ(carry.centiseconds(20), 1);     // 1005.01 ms: 101
  // The carry goes on from the calls above: 1805.01 ms in all rounds to 181, less the 101 already
  // given.
  EXPECT_EQ(carry.centiseconds(800'000), 80);
}

}  // namespace
