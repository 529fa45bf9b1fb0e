// The automaton in a real window under Xvfb: the message, the red
// generations scrolling on the 80x50 screen, a key that ends them, the
// closing screen that stays until the next key or a close.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <thread>

#include "tests/e2e/window/x_session.h"
#include "tests/support/program_run.h"

namespace window_e2e {
namespace {

using namespace std::chrono_literals;

// The share of pixels of one colour in a part of the window.
double share_of(const pc::RgbImage& shot, pc::Rect area, pc::Rgb888 colour) {
  long count = 0;
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      count += shot.pixels[static_cast<std::size_t>(y * shot.width + x)] == colour;
    }
  }
  return static_cast<double>(count) / (static_cast<double>(area.width) * area.height);
}

TEST(WindowAutomaton, ShowsTheGenerationsAndEndsOnAKey) {
  if (std::string tool = missing_tool(); !tool.empty()) {
    GTEST_SKIP() << tool << " is not installed (Debian packages xvfb and xdotool)";
  }
  VirtualDisplay display;
  ASSERT_TRUE(display.started()) << "Xvfb did not start";
  std::string work = test_support::fresh_directory("window_automaton");
  WindowProgram program("automaton", display.name(), work, {{"PC_DUMP", work + "/dump"}});
  Window window = find_window(display.x(), "automaton", 15s);
  ASSERT_NE(window, 0u) << program.standard_error();
  focus(display.x(), window);

  // "Press any key to quit." in light grey (attribute 07) on the first text row.
  constexpr pc::Rgb888 LIGHT_GREY{170, 170, 170};
  constexpr pc::Rgb888 RED{170, 0, 0};
  double message = 0;
  // (The light grey cursor alone, at row 1, column 1, is far less.)
  for (auto give_up = std::chrono::steady_clock::now() + 3s;
       message < 0.01 && std::chrono::steady_clock::now() < give_up;) {
    message = share_of(capture(display.x(), window, {0, 0, 1280, 38}), {0, 0, 1280, 38}, LIGHT_GREY);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_GT(message, 0.01) << "no message on the first row";

  // Then red generations fill the 80x50 screen, the newest at the bottom.
  double red = 0;
  for (auto give_up = std::chrono::steady_clock::now() + 10s;
       red < 0.05 && std::chrono::steady_clock::now() < give_up;) {
    red = share_of(capture(display.x(), window), {0, 0, 1280, 960}, RED);
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_GE(red, 0.05) << "no red generations on the screen";
  // The screen keeps changing while the automaton runs.
  pc::RgbImage first = capture(display.x(), window);
  std::this_thread::sleep_for(300ms);
  pc::RgbImage later = capture(display.x(), window);
  EXPECT_NE(first.pixels, later.pixels) << "the generations do not scroll";

  // The key ends the generations: the closing screen and "Later" stay in the
  // window, its title saying how the program ended; the dump and standard
  // output are already written.
  display.xdotool("key space");
  EXPECT_TRUE(wait_for_title(display.x(), window, "automaton - ended (0): any key or close", 10s))
      << "title: " << window_title(display.x(), window) << "\n"
      << program.standard_error();
  EXPECT_TRUE(program.running()) << "the window should stay on the closing screen";
  EXPECT_NE(read_file(work + "/dump/screen.txt").find("Later"), std::string::npos);
  std::optional<pc::RgbImage> closing = read_png(work + "/dump/screen.png");
  ASSERT_TRUE(closing.has_value());
  EXPECT_LE(wait_for_screen(display.x(), window, *closing, 5s, work + "/closing"), 0.002)
      << "the window does not show the closing screen; images in " << work;
  // Waiting there (the cursor blinking) takes almost no CPU.
  std::chrono::nanoseconds before = program.cpu_time();
  auto started = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(2s);
  double share = std::chrono::duration<double>(program.cpu_time() - before).count() /
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LT(share, 0.02) << "CPU at the closing screen";
  EXPECT_TRUE(program.running()) << "the window should wait for a key";

  display.xdotool("key space");
  std::optional<int> status = program.wait_for_exit(10s);
  ASSERT_TRUE(status.has_value()) << "the automaton did not end after the second key";
  EXPECT_EQ(*status, 0) << program.standard_error();
}

// At the closing screen the program has ended: closing the window, or
// SIGTERM, ends the wait there with the program's own status.
TEST(WindowAutomaton, ClosingOrSigtermAtTheClosingScreenGivesTheProgramsStatus) {
  if (std::string tool = missing_tool(); !tool.empty()) {
    GTEST_SKIP() << tool << " is not installed (Debian packages xvfb and xdotool)";
  }
  for (const bool close : {true, false}) {
    SCOPED_TRACE(close ? "closing the window" : "SIGTERM");
    VirtualDisplay display;
    ASSERT_TRUE(display.started()) << "Xvfb did not start";
    std::string work = test_support::fresh_directory("window_automaton_end_close");
    WindowProgram program("automaton", display.name(), work, {});
    Window window = find_window(display.x(), "automaton", 15s);
    ASSERT_NE(window, 0u) << program.standard_error();
    focus(display.x(), window);
    std::this_thread::sleep_for(1500ms);  // among the generations
    display.xdotool("key space");
    ASSERT_TRUE(wait_for_title(display.x(), window, "automaton - ended (0): any key or close", 10s))
        << "title: " << window_title(display.x(), window);
    if (close) {
      request_close(display.x(), window);
    } else {
      ::kill(program.pid(), SIGTERM);
    }
    std::optional<int> status = program.wait_for_exit(5s);
    ASSERT_TRUE(status.has_value()) << "the automaton did not end";
    EXPECT_EQ(*status, 0);
  }
}

TEST(WindowAutomaton, ClosingTheWindowGives255) {
  if (std::string tool = missing_tool(); !tool.empty()) {
    GTEST_SKIP() << tool << " is not installed (Debian packages xvfb and xdotool)";
  }
  VirtualDisplay display;
  ASSERT_TRUE(display.started()) << "Xvfb did not start";
  std::string work = test_support::fresh_directory("window_automaton_close");
  WindowProgram program("automaton", display.name(), work,
                        {{"PC_DUMP", work + "/dump"}, {"PC_RECORD", work + "/run.gif"}});
  Window window = find_window(display.x(), "automaton", 15s);
  ASSERT_NE(window, 0u) << program.standard_error();
  std::this_thread::sleep_for(2s);  // among the generations
  request_close(display.x(), window);
  std::optional<int> status = program.wait_for_exit(5s);
  ASSERT_TRUE(status.has_value()) << "the automaton did not end when its window was closed";
  EXPECT_EQ(*status, 255);
  // The recording is finished on this way out too.
  const auto recording = test_support::check_recording(work + "/run.gif", work + "/dump");
  EXPECT_TRUE(recording.status == 0 || recording.status == 77) << recording.output;
}

}  // namespace
}  // namespace window_e2e
