// A display that goes away: the X server is killed, or the program's window
// is destroyed by another client (as `xdotool windowclose` does), while a
// program runs in a window, in each phase of the programs, several times
// each. Every run must end at once with one line on standard error, exit
// status 69, and the dump and trace written; nothing may hang or spin on the
// dead connection, and no X library handler may end the process its own way.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <thread>

#include "tests/e2e/window/x_session.h"
#include "tests/support/program_run.h"

namespace window_e2e {
namespace {

using namespace std::chrono_literals;

bool has_line_starting(const std::vector<std::string>& lines, const std::string& event) {
  for (const std::string& line : lines) {
    if (line.find(" " + event) != std::string::npos) return true;
  }
  return false;
}

struct Phase {
  const char* name;
  const char* program;
  std::map<std::string, std::string> settings;
  std::chrono::milliseconds after_window;  // how long it runs in the window before the server goes
  // True when the trace shows the run was in this phase at the end.
  std::function<bool(const std::vector<std::string>& trace)> reached;
};

std::string sample_path() {
  return std::string(PC_SOURCE_DIR) + "/samples/plasma.pcx";
}

// The viewer's introduction pauses 800 ms, then fades for about 3.8 s; the
// logo and prompt follow; a typed-ahead path then shows the picture. The
// prompt, the picture and the generations last until a key, so their waits
// leave room for a machine slowed by other work (sanitizers, parallel tests).
const Phase PHASES[] = {
    {"viewer_introduction",
     "viewer",
     {},
     1500ms,
     [](const std::vector<std::string>& trace) {
       return has_line_starting(trace, "dac-write") && !has_line_starting(trace, "copy-text");
     }},
    {"viewer_prompt",
     "viewer",
     {},
     12000ms,
     [](const std::vector<std::string>& trace) {
       return has_line_starting(trace, "copy-text 4000") && !has_line_starting(trace, "key ");
     }},
    {"viewer_picture",
     "viewer",
     {{"PC_KEYS", sample_path() + "{enter}"}},
     14000ms,
     [](const std::vector<std::string>& trace) {
       return has_line_starting(trace, "mode 13") && has_line_starting(trace, "file-close 0");
     }},
    {"automaton_generations",
     "automaton",
     {},
     2000ms,
     [](const std::vector<std::string>& trace) {
       return has_line_starting(trace, "font 8x8") && !has_line_starting(trace, "key ");
     }},
};

// Test names and messages give the phase by its name.
void PrintTo(const Phase& phase, std::ostream* out) {
  *out << phase.name;
}

// How the display goes.
enum class Loss { server_killed, window_destroyed };

void lose_display(VirtualDisplay& display, Window window, Loss loss) {
  if (loss == Loss::server_killed) {
    display.kill_server();
  } else {
    destroy_window(display.x(), window);
  }
}

void expect_lost_display_ends_the_run(const Phase& phase, Loss loss, int runs) {
  for (int attempt = 1; attempt <= runs; ++attempt) {
    SCOPED_TRACE(std::string(phase.name) + ", run " + std::to_string(attempt));
    VirtualDisplay display;
    ASSERT_TRUE(display.started()) << "Xvfb did not start";
    std::string work = test_support::fresh_directory(std::string("display_loss_") + phase.name);
    std::map<std::string, std::string> settings = phase.settings;
    settings["PC_DUMP"] = work + "/dump";
    settings["PC_TRACE"] = work + "/trace.txt";
    settings["PC_RECORD"] = work + "/run.gif";
    WindowProgram program(phase.program, display.name(), work, settings);
    const Window window = find_window(display.x(), phase.program, 15s);
    ASSERT_NE(window, 0u) << program.standard_error();
    std::this_thread::sleep_for(phase.after_window);
    ASSERT_TRUE(program.running()) << "ended before the display went: " << program.standard_error();

    lose_display(display, window, loss);
    std::optional<int> status = program.wait_for_exit(5s);
    ASSERT_TRUE(status.has_value()) << "still running 5 s after the display went";
    EXPECT_EQ(*status, 69);
    EXPECT_EQ(program.standard_error(), std::string(phase.program) + ": the display closed\n");
    EXPECT_EQ(test_support::json_value(read_file(work + "/dump/state.json"), "exit_code"), "69");
    std::vector<std::string> trace;
    {
      std::istringstream lines(read_file(work + "/trace.txt"));
      for (std::string line; std::getline(lines, line);) trace.push_back(line);
    }
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.back().find(" exit 69"), std::string::npos) << trace.back();
    EXPECT_TRUE(phase.reached(trace)) << "the run was not in the phase meant; trace in " << work;
    // The recording is finished too, up to the last screen.
    const auto recording = test_support::check_recording(work + "/run.gif", work + "/dump");
    EXPECT_TRUE(recording.status == 0 || recording.status == 77) << recording.output;
  }
}

class DisplayLoss : public ::testing::TestWithParam<Phase> {
 protected:
  void SetUp() override {
    if (std::string tool = missing_tool(); !tool.empty()) {
      GTEST_SKIP() << tool << " is not installed (Debian packages xvfb and xdotool)";
    }
  }
};

TEST_P(DisplayLoss, EndsAtOnceWithOneLineAndStatus69) {
  expect_lost_display_ends_the_run(GetParam(), Loss::server_killed, 3);
}

TEST_P(DisplayLoss, WindowDestroyedFromOutsideEndsAsTheDisplayLost) {
  expect_lost_display_ends_the_run(GetParam(), Loss::window_destroyed, 2);
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, DisplayLoss, ::testing::ValuesIn(PHASES),
                         [](const ::testing::TestParamInfo<Phase>& each) {
                           return std::string(each.param.name);
                         });

TEST(DisplayLossAtTheLastScreen, EndsWithTheProgramsStatusAndOneLine) {
  if (std::string tool = missing_tool(); !tool.empty()) {
    GTEST_SKIP() << tool << " is not installed (Debian packages xvfb and xdotool)";
  }
  for (const Loss loss : {Loss::server_killed, Loss::window_destroyed}) {
    SCOPED_TRACE(loss == Loss::server_killed ? "the server killed" : "the window destroyed");
    VirtualDisplay display;
    ASSERT_TRUE(display.started()) << "Xvfb did not start";
    std::string work = test_support::fresh_directory("display_loss_last_screen");
    WindowProgram program("automaton", display.name(), work, {{"PC_DUMP", work + "/dump"}});
    Window window = find_window(display.x(), "automaton", 15s);
    ASSERT_NE(window, 0u) << program.standard_error();
    focus(display.x(), window);
    std::this_thread::sleep_for(1500ms);
    display.xdotool("key space");
    ASSERT_TRUE(wait_for_title(display.x(), window, "automaton - ended (0): any key or close", 10s));
    // The program had ended with 0 and its dump says so; the window then goes with the display.
    lose_display(display, window, loss);
    std::optional<int> status = program.wait_for_exit(5s);
    ASSERT_TRUE(status.has_value()) << "still running 5 s after the display went";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(program.standard_error(), "automaton: the display closed\n");
    EXPECT_EQ(test_support::json_value(read_file(work + "/dump/state.json"), "exit_code"), "0");
  }
}

}  // namespace
}  // namespace window_e2e
