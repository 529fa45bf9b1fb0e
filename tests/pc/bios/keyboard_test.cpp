// The keyboard buffer fed by a key script: gates on the clock and on polls,
// waits that jump the virtual clock, Ctrl-Break, and the stop when no key can come.
#include "pc/host/keys/keyboard.h"

#include <gtest/gtest.h>

#include "pc/bios/keyboard.h"
#include "pc/host/keys/key_feeder.h"
#include "pc/host/run/run_state.h"
#include "pc/host/run/settings.h"
#include "pc/host/services/clock.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"

namespace pc {
namespace {

class Keyboard : public ::testing::Test {
 protected:
  void start(const std::string& script) {
    reset_machine_for_test();
    Settings settings;
    settings.clock = ClockChoice::virtual_clock;
    std::string error;
    auto parsed = parse_key_script(script, error);
    ASSERT_TRUE(parsed) << error;
    settings.keys = *parsed;
    install_settings(settings);
    start_machine_clock();
    key_feeder_start(settings.keys);
    key_feeder_release();
  }
};

TEST_F(Keyboard, KeysBeforeAnyGateWaitFromTheStart) {
  start("ab{enter}");
  EXPECT_EQ(machine().keyboard_buffer.size(), 3U);
  EXPECT_EQ(bios_read_key(), key_word(0x1E, 'a'));
  EXPECT_EQ(bios_read_key(), key_word(0x30, 'b'));
  EXPECT_EQ(bios_read_key(), key_word(0x1C, 0x0D));
}

TEST_F(Keyboard, PollGateOpensAfterTheNthPollHasAnswered) {
  start("{polls 3}x");
  EXPECT_FALSE(bios_key_waiting());
  EXPECT_FALSE(bios_key_waiting());
  EXPECT_FALSE(bios_key_waiting());
  EXPECT_TRUE(bios_key_waiting());
  EXPECT_TRUE(bios_key_waiting());  // polling consumes nothing
  EXPECT_EQ(machine().keyboard_buffer.size(), 1U);
}

TEST_F(Keyboard, AKeyWaitJumpsTheVirtualClockToTheNextScriptedKey) {
  start("{wait 250}a{wait 100}b");
  EXPECT_EQ(bios_read_key(), key_word(0x1E, 'a'));
  EXPECT_EQ(clock_us(), 250000U);
  EXPECT_EQ(bios_read_key(), key_word(0x30, 'b'));
  EXPECT_EQ(clock_us(), 350000U);
}

TEST_F(Keyboard, APauseLetsTimedKeysInAndRunsToItsEndThroughCtrlBreak) {
  start("{wait 100}q{wait 100}{break}");
  clock_pause_ms(150);
  EXPECT_EQ(clock_us(), 150000U);
  EXPECT_EQ(machine().keyboard_buffer.size(), 1U);
  clock_pause_ms(800);
  EXPECT_EQ(clock_us(), 950000U);
  EXPECT_TRUE(take_break());
  EXPECT_FALSE(take_break());
}

TEST_F(Keyboard, CtrlBreakEndsAKeyWaitWithoutAKey) {
  start("{wait 5000}{break}");
  EXPECT_EQ(bios_read_key(), std::nullopt);
  EXPECT_EQ(clock_us(), 5000000U);
  EXPECT_TRUE(machine().keyboard_buffer.empty());
}

TEST_F(Keyboard, WaitingForAKeyThatCannotComeStopsTheRun) {
  EXPECT_EXIT(
      {
        start("{polls 2}x");
        bios_read_key();
      },
      ::testing::ExitedWithCode(EXIT_NO_MORE_KEYS), "waits for a key");
}

TEST_F(Keyboard, FrontEndKeysAreAllKeptInOrder) {
  start("");
  for (int i = 0; i < 100; ++i) deliver_key(machine(), key_word(0x39, ' '));
  deliver_key(machine(), key_word(0x1C, 0x0D));
  EXPECT_EQ(machine().keyboard_buffer.size(), 101U);
  EXPECT_EQ(machine().keyboard_buffer.back(), key_word(0x1C, 0x0D));
}

}  // namespace
}  // namespace pc
