// The window front end on its own, driven as the services drive it, under
// Xvfb: keys typed on the X keyboard as BIOS key words, Ctrl-Break,
// deadlines, the blinking cursor, and the cost of turn() and of a wait.
// (Closing the window ends the whole run: window_viewer_test.)
#include "pc/window/window_front_end.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "pc/host/front_end/front_end.h"
#include "pc/host/keys/keyboard.h"
#include "pc/host/run/settings.h"
#include "pc/machine/machine.h"
#include "pc/screen/raster.h"
#include "tests/e2e/window/x_session.h"

namespace window_e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::chrono::nanoseconds process_cpu_time() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

class WindowFrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string tool = missing_tool(); !tool.empty()) {
      GTEST_SKIP() << tool << " is not installed (Debian packages xvfb and xdotool)";
    }
    display_ = std::make_unique<VirtualDisplay>();
    ASSERT_TRUE(display_->started()) << "Xvfb did not start";
    ::setenv("DISPLAY", display_->name().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    // A text screen with something on it and the cursor at row 1, column 1.
    for (std::size_t i = 0; i < 4000; i += 2) {
      machine_->text_memory[i] = static_cast<std::uint8_t>('A' + i / 2 % 26);
      machine_->text_memory[i + 1] = 0x1E;
    }
    for (std::uint8_t i = 0; i < 16; ++i) {
      machine_->attribute_palette[i] = i;
      machine_->dac[i] = {static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(63 - i * 4), 40};
    }
    std::string why;
    front_end_ = pc::make_window_front_end(pc::Settings{}, "front-end-test", why);
    ASSERT_NE(front_end_, nullptr) << why;
    EXPECT_TRUE(front_end_->delivers_keys());
    window_ = find_window(display_->x(), "front-end-test", 10s);
    ASSERT_NE(window_, 0u);
    focus(display_->x(), window_);
  }

  void TearDown() override {
    if (front_end_ != nullptr) front_end_->leave(*machine_, 0);
  }

  // Waits (as a key wait does) until `count` keys are in the buffer or `timeout` passes.
  std::vector<pc::KeyWord> keys_within(std::size_t count, std::chrono::milliseconds timeout) {
    Clock::time_point give_up = Clock::now() + timeout;
    while (machine_->keyboard_buffer.size() < count && Clock::now() < give_up) {
      front_end_->wait_until(*machine_, pc::Keyboard(*machine_), std::min(give_up, Clock::now() + 200ms));
    }
    std::vector<pc::KeyWord> keys(machine_->keyboard_buffer.begin(), machine_->keyboard_buffer.end());
    machine_->keyboard_buffer.clear();
    return keys;
  }

  // xdotool in the background, so that the wait it interrupts is under way.
  void later(const std::string& arguments) {
    std::string command =
        "(sleep 0.3; DISPLAY=" + display_->name() + " xdotool " + arguments + ") >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<pc::Machine> machine_ = std::make_unique<pc::Machine>();
  std::unique_ptr<pc::FrontEnd> front_end_;
  Window window_ = 0;
};

std::string hex(const std::vector<pc::KeyWord>& keys) {
  std::string text;
  char word[8];
  for (pc::KeyWord key : keys) {
    std::snprintf(word, sizeof word, "%04X ", key);
    text += word;
  }
  return text;
}

TEST_F(WindowFrontEnd, KeysBecomeBiosKeyWords) {
  struct Case {
    const char* xdotool_keys;
    const char* expected;
  };
  const Case cases[] = {
      {"a", "1E61 "},
      {"shift+a", "1E41 "},
      {"slash period", "352F 342E "},
      {"Return Escape BackSpace Tab", "1C0D 011B 0E08 0F09 "},
      {"Up Down Left Right", "4800 5000 4B00 4D00 "},
      {"Home End Insert Delete Prior Next", "4700 4F00 5200 5300 4900 5100 "},
      {"F1 F10 F11 F12", "3B00 4400 8500 8600 "},
      {"ctrl+a ctrl+z", "1E01 2C1A "},
      {"alt+x", "2D00 "},
      {"space", "3920 "},
  };
  for (const Case& c : cases) {
    display_->xdotool(std::string("key --delay 20 ") + c.xdotool_keys);
    std::size_t expected_count = std::string(c.expected).size() / 5;
    EXPECT_EQ(hex(keys_within(expected_count, 3s)), c.expected) << c.xdotool_keys;
    // Nothing more comes (no text typed twice).
    EXPECT_EQ(hex(keys_within(1, 150ms)), "") << c.xdotool_keys;
  }
}

TEST_F(WindowFrontEnd, KeysTypedFasterThanReadAreAllKeptInOrder) {
  const std::string text = "the-quick-brown-fox/jumps.over+the=lazy_dog:0123456789";
  display_->xdotool("type --delay 0 '" + text + "'");
  std::vector<pc::KeyWord> keys = keys_within(text.size(), 10s);
  std::string typed;
  for (pc::KeyWord key : keys) typed += static_cast<char>(pc::key_character(key));
  EXPECT_EQ(typed, text);
}

TEST_F(WindowFrontEnd, CtrlBreakCtrlScrollLockAndCtrlCDeliverCtrlBreak) {
  for (const char* keys : {"ctrl+Pause", "ctrl+Scroll_Lock", "ctrl+c"}) {
    machine_->break_pending = false;
    later(std::string("key ") + keys);
    Clock::time_point started = Clock::now();
    front_end_->wait_until(*machine_, pc::Keyboard(*machine_), Clock::now() + 5s);
    EXPECT_TRUE(machine_->break_pending) << keys;
    EXPECT_LT(Clock::now() - started, 3s) << keys << ": the wait did not end at once";
    EXPECT_TRUE(machine_->keyboard_buffer.empty()) << keys << ": " << hex(keys_within(1, 0ms));
  }
}

TEST_F(WindowFrontEnd, AWaitEndsAtItsDeadline) {
  front_end_->wait_until(*machine_, pc::Keyboard(*machine_),
                         Clock::now() + 300ms);  // the first frame, drawn in full
  for (auto length : {0ms, 30ms, 300ms}) {
    Clock::time_point started = Clock::now();
    front_end_->wait_until(*machine_, pc::Keyboard(*machine_), started + length);
    auto took = Clock::now() - started;
    EXPECT_GE(took, length);
    // It ends by itself, without input: soon after the deadline, later on a loaded machine.
    EXPECT_LT(took, length + 1s);
  }
}

TEST_F(WindowFrontEnd, TheCursorBlinksWhileTheProgramWaits) {
  // Cursor shape 0607h at row 1, column 1, in the scan lines the BIOS's
  // cursor emulation gives it; on for 8 of 70 Hz frames, off for 8.
  pc::CursorLines lines = pc::cursor_lines(machine_->cursor_shape, 16);
  ASSERT_GE(lines.first, 0);
  // 400 dots shown 960 pixels high: 2.4 pixels a scan line.
  int y = static_cast<int>(((lines.first + lines.last) / 2.0 + 0.5) * 2.4);
  std::vector<std::uint8_t> seen;
  for (int i = 0; i < 12; ++i) {
    front_end_->wait_until(*machine_, pc::Keyboard(*machine_), Clock::now() + 60ms);
    pc::RgbImage shot = capture(display_->x(), window_);
    pc::Rgb888 at_cursor = shot.pixels[static_cast<std::size_t>(y * shot.width + 4)];
    seen.push_back(at_cursor.green);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_NE(seen.front(), seen.back()) << "the cursor cell never changed";
}

TEST_F(WindowFrontEnd, CharactersWithAttributeBit7Blink) {
  machine_->cursor_shape = 0x2000;  // no cursor
  machine_->text_memory[1] = 0x9E;  // cell 1,1: blinking yellow on blue
  // 16 of 70 Hz frames on, 16 off: a change every 229 ms.
  std::vector<std::vector<pc::Rgb888>> seen;
  for (int i = 0; i < 10; ++i) {
    front_end_->wait_until(*machine_, pc::Keyboard(*machine_), Clock::now() + 100ms);
    pc::RgbImage cell = capture(display_->x(), window_, {0, 0, 16, 38});
    if (std::find(seen.begin(), seen.end(), cell.pixels) == seen.end()) seen.push_back(cell.pixels);
  }
  EXPECT_EQ(seen.size(), 2u) << "the character should show and hide";
  // Blink off: attribute bit 7 is a bright background instead, and nothing blinks.
  machine_->blink_enabled = false;
  seen.clear();
  for (int i = 0; i < 6; ++i) {
    front_end_->wait_until(*machine_, pc::Keyboard(*machine_), Clock::now() + 100ms);
    pc::RgbImage cell = capture(display_->x(), window_, {0, 0, 16, 38});
    if (std::find(seen.begin(), seen.end(), cell.pixels) == seen.end()) seen.push_back(cell.pixels);
  }
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(WindowFrontEnd, WaitingWithABlinkingCursorUsesAlmostNoCpu) {
  // The first frame and the first blink are drawn in full; then the wait settles.
  front_end_->wait_until(*machine_, pc::Keyboard(*machine_), Clock::now() + 500ms);
  std::chrono::nanoseconds before = process_cpu_time();
  Clock::time_point started = Clock::now();
  front_end_->wait_until(*machine_, pc::Keyboard(*machine_), started + 4s);
  double share = std::chrono::duration<double>(process_cpu_time() - before).count() /
                 std::chrono::duration<double>(Clock::now() - started).count();
  std::printf("CPU while waiting with a blinking cursor: %.2f%% of one core\n", share * 100);
  EXPECT_LT(share, 0.02);
}

TEST_F(WindowFrontEnd, EndingClosesTheWindow) {
  front_end_->leave(*machine_, 0);
  front_end_.reset();
  EXPECT_EQ(find_window(display_->x(), "front-end-test", 500ms), 0u);
}

TEST_F(WindowFrontEnd, AScriptedRunDoesNotStayOnItsLastScreen) {
  // On the virtual clock nobody watches: the window closes at once at the end.
  front_end_.reset();
  pc::Settings scripted;
  scripted.clock = pc::ClockChoice::virtual_clock;
  std::string why;
  front_end_ = pc::make_window_front_end(scripted, "front-end-test", why);
  ASSERT_NE(front_end_, nullptr) << why;
  ASSERT_NE(find_window(display_->x(), "front-end-test", 10s), 0u);
  front_end_->leave(*machine_, 3);
  front_end_->stay_on_last_screen(*machine_);
  EXPECT_EQ(find_window(display_->x(), "front-end-test", 500ms), 0u);
  EXPECT_EQ(find_window(display_->x(), "front-end-test - ended (3): any key or close", 100ms), 0u);
}

}  // namespace
}  // namespace window_e2e
