// The viewer in a real terminal (tmux): its introduction, logo and prompt in
// their colours, a typed path, the picture in block symbols, the key that ends
// it; Ctrl+C at each step; terminals smaller and larger than the screen;
// standard input redirected; SIGTERM and Ctrl+Z. Every run must leave the
// terminal's settings (stty -g) as it found them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "tests/e2e/terminal/screen_check.h"
#include "tests/e2e/terminal/tmux_session.h"
#include "tests/support/program_run.h"

namespace terminal_e2e {
namespace {

namespace fs = std::filesystem;

const std::string SAMPLE = "plasma.pcx";
const std::string CREDIT = "Coding by : Ve. Rurize";
const std::string PROMPT = "Enter full path and name of .PCX File :";

// The dump of a headless run that stops where the viewer waits for a key
// the script does not have (exit status 124).
std::string headless_dump(const std::string& keys) {
  test_support::ProgramOptions options;
  options.environment["PC_KEYS"] = keys;
  options.trace = false;
  options.outlives_test = true;  // kept for the tests that follow
  const test_support::ProgramRun run = test_support::run_program("viewer", options);
  EXPECT_EQ(run.exit_code, 124) << keys << "\n" << run.standard_error;
  return run.dump;
}

const std::string& prompt_dump() {
  static const std::string dump = headless_dump("");
  return dump;
}
const std::string& picture_dump() {
  static const std::string dump =
      headless_dump(std::string(PC_SOURCE_DIR) + "/samples/" + SAMPLE + "{enter}");
  return dump;
}

// Rows `first` to `first + count - 1` (from 0) of an expected screen.
ExpectedScreen rows_of(const ExpectedScreen& screen, int first, int count) {
  return ExpectedScreen(screen.begin() + first, screen.begin() + first + count);
}

class TerminalViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string tool = missing_tool({"tmux"}); !tool.empty()) {
      GTEST_SKIP() << tool << " is not installed (Debian package tmux)";
    }
    work_ = test_support::fresh_directory("terminal_viewer");
    fs::copy_file(std::string(PC_SOURCE_DIR) + "/samples/" + SAMPLE, work_ + "/" + SAMPLE);
  }

  void start(int columns, int rows, const std::string& settings = "", const std::string& redirect = "") {
    columns_ = columns;
    rows_ = rows;
    session_ = std::make_unique<TmuxSession>(columns, rows, work_);
    ASSERT_TRUE(session_->started()) << "tmux did not start";
    session_->run("env PC_DISPLAY=terminal " + settings + " " +
                  quoted(test_support::built_program("viewer")) + redirect);
  }

  // Where the 80x25 text screen is in the terminal: centred.
  [[nodiscard]] int top() const { return std::max(0, (rows_ - 25) / 2); }
  [[nodiscard]] int left() const { return std::max(0, (columns_ - 80) / 2); }

  // Waits until tmux shows `expected` from terminal row `first_row`, column `first_column`.
  void expect_screen(const ExpectedScreen& expected, int first_row, int first_column,
                     std::chrono::milliseconds timeout, const std::string& what) {
    std::string report;
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
      report = differences(session_->screen(), expected, first_row, first_column);
      if (report.empty()) return;
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    ADD_FAILURE() << what << ":\n" << report << "tmux shows:\n" << session_->text();
  }

  void wait_for_prompt() {
    ASSERT_TRUE(session_->wait_for_text(PROMPT, 20s)) << session_->text();
    expect_screen(expected_text(prompt_dump(), 80, 25), top(), left(), 5s, "the prompt screen");
  }

  void type_path_and_enter(const std::string& path) {
    session_->type(path);
    ASSERT_TRUE(session_->wait_for_text(": " + path, 5s)) << session_->text();
    session_->press("Enter");
  }

  void expect_picture() {
    const ExpectedScreen picture = expected_blocks(picture_dump(), columns_, rows_);
    const int high = static_cast<int>(picture.size());
    const int wide = static_cast<int>(picture[0].size());
    expect_screen(picture, (rows_ - high) / 2, (columns_ - wide) / 2, 15s,
                  "the picture in block symbols, centred");
    EXPECT_EQ(not_black_outside(session_->screen(), (rows_ - high) / 2, (columns_ - wide) / 2, wide, high),
              "")
        << "black around the picture";
  }

  // The run's end: its exit status, and the terminal's settings as before.
  void expect_end(int status) {
    const std::optional<int> got = session_->wait_for_status(15s);
    ASSERT_TRUE(got.has_value()) << "the viewer did not end\n" << session_->text();
    EXPECT_EQ(*got, status) << session_->text();
    EXPECT_FALSE(session_->stty_before().empty());
    EXPECT_EQ(session_->stty_after(), session_->stty_before()) << "the terminal's settings changed";
    EXPECT_TRUE(session_->cursor().visible) << "the cursor is still hidden";
  }

  // Ctrl+Z: the shell reports the job stopped when its own child is; the
  // viewer stops itself a moment later, once its handler has given the
  // terminal back.
  void stop_with_ctrl_z() {
    session_->press("C-z");
    ASSERT_TRUE(session_->wait_for_text("Stopped", 5s)) << session_->text();
    const auto stopped = [this] {
      const std::string stat = read_file("/proc/" + std::to_string(session_->pid()) + "/stat");
      const std::size_t name_end = stat.rfind(')');
      return name_end != std::string::npos && stat.compare(name_end + 2, 1, "T") == 0;
    };
    for (int look = 0; look < 100 && !stopped(); ++look) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(stopped()) << "the viewer did not stop";
  }

  std::string work_;
  int columns_ = 80;
  int rows_ = 50;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(TerminalViewer, IntroductionLogoPromptPictureAndKeyAt80x50) {
  start(80, 50);
  ASSERT_TRUE(session_->wait_for_text(CREDIT, 10s)) << session_->text();
  // The credit in dark grey (colour 8 through the DAC), on row 14 from column 26.
  const ShownCell credit = session_->screen()[static_cast<std::size_t>(top() + 13)][25];
  EXPECT_EQ(credit.character, "C");
  ASSERT_TRUE(credit.foreground.has_value());
  EXPECT_TRUE(credit.foreground->red == credit.foreground->green &&
              credit.foreground->green == credit.foreground->blue && credit.foreground->red > 0 &&
              credit.foreground->red <= 85)
      << int{credit.foreground->red} << "," << int{credit.foreground->green} << ","
      << int{credit.foreground->blue};

  wait_for_prompt();
  type_path_and_enter(SAMPLE);
  expect_picture();
  session_->press("x");
  expect_end(0);
  // Back in the 80x25 text mode, cleared: the shell's prompt at the screen's
  // top left, where the emulated cursor was.
  EXPECT_EQ(session_->rows()[static_cast<std::size_t>(top())], "$")
      << session_->text();  // capture-pane drops the trailing blanks
}

// `viewer PICTURE`: the introduction plays, then the path is typed at the
// prompt by itself and the picture shows, with no key pressed until its end.
TEST_F(TerminalViewer, APictureOnTheCommandLineIsTypedAtThePromptAfterTheIntroduction) {
  start(80, 50, "", " " + SAMPLE);
  ASSERT_TRUE(session_->wait_for_text(CREDIT, 10s)) << session_->text();
  EXPECT_FALSE(session_->wait_for_text(PROMPT, 0ms)) << "the prompt before the introduction's end";
  expect_picture();
  session_->press("x");
  expect_end(0);
}

TEST_F(TerminalViewer, AutoChoosesTheTerminalWhenNoDisplayCanBeOpened) {
  columns_ = 80;
  rows_ = 50;
  session_ = std::make_unique<TmuxSession>(80, 50, work_);
  ASSERT_TRUE(session_->started()) << "tmux did not start";
  session_->run("env -u PC_DISPLAY -u DISPLAY -u WAYLAND_DISPLAY " +
                quoted(test_support::built_program("viewer")));
  wait_for_prompt();
  session_->press("C-c");
  expect_end(255);
}

TEST_F(TerminalViewer, FadeOfTheTitleShowsItsSteps) {
  start(80, 50);
  ASSERT_TRUE(session_->wait_for_text(CREDIT, 10s)) << session_->text();
  // The program sleeps between the steps of its fade: the frames drawn while
  // it waits show the credit's colour going down step by step.
  std::set<int> levels;
  const auto end = std::chrono::steady_clock::now() + 4s;
  while (std::chrono::steady_clock::now() < end) {
    const ShownCell credit = session_->screen()[static_cast<std::size_t>(top() + 13)][25];
    if (credit.character == "C" && credit.foreground) levels.insert(credit.foreground->red);
    if (session_->rows()[static_cast<std::size_t>(top() + 13)].empty() && levels.size() > 1)
      break;  // faded out
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_GE(levels.size(), 8U) << "grey levels seen: " << levels.size();
  session_->press("C-c");
  expect_end(255);
}

TEST_F(TerminalViewer, WaitingAtThePromptTakesNoProcessorTimeAndHidesTheCursor) {
  start(80, 50);
  wait_for_prompt();
  EXPECT_FALSE(session_->cursor().visible) << "the viewer hides the cursor";
  const auto cpu_ticks = [this] {
    std::istringstream stat(read_file("/proc/" + std::to_string(session_->pid()) + "/stat"));
    std::string field;
    long ticks = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
    }
    return ticks;
  };
  const long before = cpu_ticks();
  std::this_thread::sleep_for(2s);
  EXPECT_LE(cpu_ticks() - before, 10) << "clock ticks in 2 s (of about 200): it should sleep";
  session_->press("C-c");
  expect_end(255);
}

TEST_F(TerminalViewer, ResizedTerminalIsDrawnAgainWhole) {
  start(80, 24);
  ASSERT_TRUE(session_->wait_for_text("smaller than", 20s)) << session_->text();
  ASSERT_TRUE(session_->wait_for_text(PROMPT, 10s)) << session_->text();
  rows_ = 50;
  session_->resize(80, 50);
  expect_screen(expected_text(prompt_dump(), 80, 25), top(), 0, 5s,
                "the whole prompt screen after the resize");
  EXPECT_FALSE(session_->wait_for_text("smaller than", 200ms)) << session_->text();
  session_->press("C-c");
  expect_end(255);
}

TEST_F(TerminalViewer, RunTimeErrorLineComesAfterTheTerminalIsRestored) {
  start(80, 50);
  wait_for_prompt();
  type_path_and_enter("nosuch.pcx");
  expect_end(2);
  EXPECT_TRUE(session_->wait_for_text("Runtime error 002 at", 2s)) << session_->text();
}

TEST_F(TerminalViewer, CtrlCAtThePromptEndsWith255) {
  start(80, 50);
  wait_for_prompt();
  session_->type("abc");
  ASSERT_TRUE(session_->wait_for_text(": abc", 5s));
  session_->press("C-c");
  expect_end(255);
  EXPECT_NE(session_->rows()[static_cast<std::size_t>(top() + 23)].find(PROMPT + " abc^C"), std::string::npos)
      << session_->text();
}

TEST_F(TerminalViewer, SpecialCharactersOfTheTerminalReachTheProgramAsKeys) {
  // Only Ctrl+C (Ctrl-Break) and Ctrl+Z (suspend) keep a meaning of the
  // terminal's: quit, literal next, discard, flow control, word erase... are keys.
  start(80, 50, "PC_TRACE=trace.txt");
  wait_for_prompt();
  const std::vector<std::pair<std::string, std::string>> keys{
      {"'C-\\'", "key 1C 2B"}, {"C-v", "key 16 2F"}, {"C-o", "key 0F 18"}, {"C-q", "key 11 10"},
      {"C-s", "key 13 1F"},    {"C-y", "key 19 15"}, {"C-w", "key 17 11"}, {"C-r", "key 12 13"},
      {"C-u", "key 15 16"},    {"C-d", "key 04 20"}, {"C-h", "key 08 0E"}, {"C-]", "key 1D 1B"},
  };
  for (const auto& [name, traced] : keys) session_->press(name);
  session_->type("z");
  ASSERT_TRUE(session_->wait_for_text(": z", 5s)) << session_->text();
  session_->press("C-c");
  expect_end(255);
  std::vector<std::string> traced_keys;
  std::istringstream trace(read_file(work_ + "/trace.txt"));
  for (std::string line; std::getline(trace, line);) {
    if (const std::size_t at = line.find(" key "); at != std::string::npos)
      traced_keys.push_back(line.substr(at + 1));
  }
  std::vector<std::string> wanted;
  for (const auto& [name, traced] : keys) wanted.push_back(traced);
  wanted.emplace_back("key 7A 2C");
  EXPECT_EQ(traced_keys, wanted);
}

TEST_F(TerminalViewer, InsideTmuxNoQueryOrPictureSequenceChangesThePaneTitle) {
  // tmux takes an APC string (the kitty query, a kitty picture not wrapped
  // for passthrough) for the pane's title.
  for (const std::string graphics : {"auto", "kitty", "sixel"}) {
    SCOPED_TRACE("PC_TERMINAL_GRAPHICS=" + graphics);
    columns_ = 80;
    rows_ = 50;
    session_ = std::make_unique<TmuxSession>(80, 50, work_);
    ASSERT_TRUE(session_->started()) << "tmux did not start";
    session_->set_pane_title("before the viewer");
    ASSERT_EQ(session_->pane_title(), "before the viewer");
    session_->run("env PC_DISPLAY=terminal PC_TERMINAL_GRAPHICS=" + graphics + " " +
                  quoted(test_support::built_program("viewer")));
    ASSERT_TRUE(session_->wait_for_text(PROMPT, 20s)) << session_->text();
    EXPECT_EQ(session_->pane_title(), "before the viewer");
    type_path_and_enter(SAMPLE);
    std::this_thread::sleep_for(1s);  // the picture drawn
    EXPECT_EQ(session_->pane_title(), "before the viewer");
    session_->press("x");
    expect_end(0);
    EXPECT_EQ(session_->pane_title(), "before the viewer");
  }
}

TEST_F(TerminalViewer, CtrlCDuringTheIntroductionEndsWith255) {
  start(80, 50);
  ASSERT_TRUE(session_->wait_for_text(CREDIT, 10s)) << session_->text();
  session_->press("C-c");
  expect_end(255);
}

// The path names the terminal itself: the read waits in the front end's
// event wait, the terminal's bytes stay keys, and Ctrl+C stops it.
TEST_F(TerminalViewer, CtrlCEndsAReadThatWaitsForTheTerminal) {
  start(80, 50);
  wait_for_prompt();
  const auto open_files = [this] {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(session_->pid()) + "/fd")) {
      ++count;
    }
    return count;
  };
  const std::size_t before = open_files();
  type_path_and_enter("/dev/tty");
  for (int look = 0; look < 250 && open_files() <= before; ++look) std::this_thread::sleep_for(20ms);
  ASSERT_GT(open_files(), before) << "the viewer did not open /dev/tty";
  std::this_thread::sleep_for(300ms);
  session_->press("C-c");
  expect_end(255);
}

TEST_F(TerminalViewer, CtrlCDuringThePictureEndsWith255AndLeavesIt) {
  start(80, 50);
  wait_for_prompt();
  type_path_and_enter(SAMPLE);
  expect_picture();
  session_->press("C-c");
  expect_end(255);
  // The last emulated screen stays: the picture's rows are still there, in
  // its symbols (the lower half block and the left half block among them).
  const std::string middle = session_->rows()[static_cast<std::size_t>(rows_ / 2)];
  EXPECT_NE(middle.find("\u2584"), std::string::npos) << session_->text();
  EXPECT_NE(middle.find("\u258C"), std::string::npos) << session_->text();
}

TEST_F(TerminalViewer, TerminalOf80x24ShowsThePromptAndSaysItIsSmaller) {
  start(80, 24);
  ASSERT_TRUE(session_->wait_for_text(PROMPT, 20s)) << session_->text();
  // Rows 2-24 of the screen on terminal rows 1-23 (the prompt's row holds the
  // cursor), the last line saying why.
  expect_screen(rows_of(expected_text(prompt_dump(), 80, 25), 1, 23), 0, 0, 5s,
                "rows 2-24 of the prompt screen");
  const std::string last = session_->rows()[23];
  EXPECT_NE(last.find("smaller than the 80x25 screen"), std::string::npos) << session_->text();
  type_path_and_enter(SAMPLE);
  expect_picture();
  session_->press("Enter");
  expect_end(0);
}

TEST_F(TerminalViewer, LineSayingTheTerminalIsSmallerGoesOnEveryWayOut) {
  struct WayOut {
    std::string name;
    std::function<void(TmuxSession&)> take;
    int status;
  };
  const std::vector<WayOut> ways{
      {"Ctrl+C", [](TmuxSession& session) { session.press("C-c"); }, 255},
      {"SIGTERM", [](TmuxSession& session) { ::kill(session.pid(), SIGTERM); }, 128 + SIGTERM},
      {"a run-time error",
       [](TmuxSession& session) {
         session.type("nosuch.pcx");
         session.press("Enter");
       },
       2},
  };
  // The erase is written before the program ends or stops, but tmux may
  // show it a moment after the shell has seen the end: wait for it.
  const auto line_gone = [this] {
    return session_->wait_for(
        [](const std::vector<std::string>& rows) {
          return std::none_of(rows.begin(), rows.end(), [](const std::string& row) {
            return row.find("< screen") != std::string::npos;
          });
        },
        5s);
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    start(60, 18);
    ASSERT_TRUE(session_->wait_for_text(PROMPT.substr(0, 30), 20s)) << session_->text();
    // In the words 60 columns hold.
    ASSERT_TRUE(session_->wait_for_text("Terminal 60x18 < screen 80x25", 5s)) << session_->text();
    way.take(*session_);
    expect_end(way.status);
    EXPECT_TRUE(line_gone()) << session_->text();
  }
  // Ctrl+Z too, and fg brings it back.
  start(60, 18);
  ASSERT_TRUE(session_->wait_for_text("Terminal 60x18 < screen 80x25", 20s)) << session_->text();
  stop_with_ctrl_z();
  EXPECT_TRUE(line_gone()) << session_->text();
  session_->type("fg");
  session_->press("Enter");
  EXPECT_TRUE(session_->wait_for_text("Terminal 60x18 < screen 80x25", 5s)) << session_->text();
  session_->press("C-c");
  expect_end(255);
}

TEST_F(TerminalViewer, TerminalOf200x60ShowsTheScreenCentredAndBlackAroundIt) {
  start(200, 60);
  wait_for_prompt();
  // Rows 18-42, columns 61-140; every other cell blank on black, as the monitor's border.
  EXPECT_EQ(top(), 17);
  EXPECT_EQ(left(), 60);
  EXPECT_EQ(not_black_outside(session_->screen(), top(), left(), 80, 25), "") << session_->text();
  session_->press("C-c");
  expect_end(255);
  // The last screen stays, and the prompt comes where the emulated cursor was.
  EXPECT_EQ(not_black_outside(session_->screen(), top(), left(), 80, 26), "");
}

TEST_F(TerminalViewer, EmptyPathReadsThePictureFromRedirectedStandardInput) {
  start(80, 50, "", " < " + SAMPLE);
  wait_for_prompt();
  session_->press("Enter");
  expect_picture();
  session_->press("Space");
  expect_end(0);
}

TEST_F(TerminalViewer, EndingSignalsRestoreTheTerminal) {
  // Sent from elsewhere, or a crash. SIGTERM and SIGHUP end the run through
  // its own way out (status 128 + N, as a shell reports it); for the others
  // the handler writes the prepared reset, gives the terminal its settings
  // back and the signal ends the process.
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    start(80, 50);
    wait_for_prompt();
    ASSERT_GT(session_->pid(), 0);
    ::kill(session_->pid(), signal);
    expect_end(128 + signal);
  }
}

// The terminal closed under a viewer that ignores SIGHUP (as under nohup):
// reading it fails, and the run ends as for a hang-up, with its dump.
TEST_F(TerminalViewer, AGoneTerminalEndsTheRunAsAHangUp) {
  columns_ = 80;
  rows_ = 50;
  session_ = std::make_unique<TmuxSession>(80, 50, work_);
  ASSERT_TRUE(session_->started()) << "tmux did not start";
  const std::string dump = work_ + "/dump";
  session_->run("sh -c " + quoted("trap '' HUP; exec env PC_DISPLAY=terminal PC_DUMP=" + quoted(dump) + " " +
                                  quoted(test_support::built_program("viewer"))));
  wait_for_prompt();
  session_->kill_pane();
  std::string state;
  for (int look = 0; look < 250 && state.find('}') == std::string::npos; ++look) {
    std::this_thread::sleep_for(20ms);
    state = read_file(dump + "/state.json");
  }
  EXPECT_EQ(test_support::json_value(state, "exit_code"), "129") << state;
}

TEST_F(TerminalViewer, CtrlZGivesTheTerminalBackAndFgRedrawsEverything) {
  start(80, 50);
  wait_for_prompt();
  stop_with_ctrl_z();
  session_->type("stty -g > stty.stopped; clear");
  session_->press("Enter");
  ASSERT_TRUE(session_->wait_for([](const std::vector<std::string>& rows) { return rows[0] == "$"; }, 5s))
      << session_->text();
  EXPECT_EQ(read_file(work_ + "/stty.stopped"), session_->stty_before()) << "the terminal was not given back";
  session_->type("fg");
  session_->press("Enter");
  // Everything drawn again, although the shell cleared the screen.
  expect_screen(expected_text(prompt_dump(), 80, 25), top(), left(), 5s, "the prompt screen after fg");
  session_->type("p");
  ASSERT_TRUE(session_->wait_for_text(": p", 5s)) << "keys are not read after fg\n" << session_->text();
  session_->press("C-c");
  expect_end(255);
}

TEST_F(TerminalViewer, CtrlZThenBgLeavesTheTerminalToTheShellUntilFg) {
  start(80, 50);
  wait_for_prompt();
  stop_with_ctrl_z();
  session_->type("bg");
  session_->press("Enter");
  ASSERT_TRUE(session_->wait_for_text("&", 5s)) << session_->text();
  // In the background it draws nothing over the shell (and, as any job,
  // stops when it reads the terminal).
  session_->type("clear");
  session_->press("Enter");
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(session_->wait_for_text(PROMPT, 100ms)) << session_->text();
  session_->type("fg");
  session_->press("Enter");
  expect_screen(expected_text(prompt_dump(), 80, 25), top(), left(), 5s, "the prompt screen after fg");
  session_->type("q");
  ASSERT_TRUE(session_->wait_for_text(": q", 5s)) << "keys are not read after fg\n" << session_->text();
  session_->press("C-c");
  expect_end(255);
}

// A name beyond ASCII typed in the terminal: é arrives as the PC's 82h, and
// the DOS services open the host's file of that name in UTF-8; the trace
// names it as the program gave it.
TEST_F(TerminalViewer, ANameTypedInUtf8OpensTheHostsFileOfThatName) {
  const std::string name = "caf\u00e9 \u00bd.pcx";
  fs::copy_file(work_ + "/" + SAMPLE, work_ + "/" + name);
  start(80, 50, "PC_TRACE=trace.txt");
  wait_for_prompt();
  type_path_and_enter(name);
  expect_picture();
  session_->press("Space");
  expect_end(0);
  EXPECT_NE(read_file(work_ + "/trace.txt").find(" file-open \"caf\\x82 \\xAB.pcx\" 0\n"), std::string::npos);
}

// Stopped by someone else (SIGSTOP: no handler runs, the terminal is not
// given back), then continued: in the foreground again, the viewer takes the
// terminal back from whatever was done to it meanwhile (the shell's own
// modes, the screen cleared) and draws everything again.
TEST_F(TerminalViewer, ContinuedAfterAStopFromElsewhereTakesTheTerminalBack) {
  struct Case {
    const char* what;
    bool whole_job;  // else the viewer alone, its shell none the wiser
  };
  for (const Case& c :
       {Case{"the job stopped (kill -STOP of its group), then fg in the shell", true},
        Case{"the viewer alone stopped, the terminal changed meanwhile, then kill -CONT", false}}) {
    SCOPED_TRACE(c.what);
    start(80, 50);
    wait_for_prompt();
    const pid_t viewer = session_->pid();
    ASSERT_GT(viewer, 0);
    const int tty = ::open(session_->pane_tty().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(tty, 0) << session_->pane_tty();
    if (c.whole_job) {
      ::kill(-::getpgid(viewer), SIGSTOP);
      ASSERT_TRUE(session_->wait_for_text("Stopped", 5s)) << session_->text();
      session_->type("clear");
      session_->press("Enter");
      ASSERT_TRUE(session_->wait_for([](const std::vector<std::string>& rows) { return rows[0] == "$"; }, 5s))
          << session_->text();
      session_->type("fg");
      session_->press("Enter");
    } else {
      ::kill(viewer, SIGSTOP);
      std::this_thread::sleep_for(200ms);
      // What another program on the terminal might do: line mode and echo on, the screen erased.
      termios modes{};
      ASSERT_EQ(::tcgetattr(tty, &modes), 0);
      modes.c_lflag |= ICANON | ECHO;
      ::tcsetattr(tty, TCSANOW, &modes);
      const std::string erase = "\x1b[H\x1b[2J";
      EXPECT_EQ(::write(tty, erase.data(), erase.size()), static_cast<ssize_t>(erase.size()));
      const auto erased = [](const std::vector<std::string>& rows) {
        return std::none_of(rows.begin(), rows.end(),
                            [](const std::string& row) { return row.find(PROMPT) != std::string::npos; });
      };
      ASSERT_TRUE(session_->wait_for(erased, 5s)) << "the screen was not erased\n" << session_->text();
      ::kill(viewer, SIGCONT);
    }
    expect_screen(expected_text(prompt_dump(), 80, 25), top(), left(), 5s, "the prompt screen, drawn again");
    termios modes{};
    for (int look = 0; look < 100; ++look) {
      ASSERT_EQ(::tcgetattr(tty, &modes), 0);
      if ((modes.c_lflag & (ICANON | ECHO)) == 0) break;
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), 0U) << "the terminal is still in line mode or echoes";
    ::close(tty);
    session_->type("p");
    ASSERT_TRUE(session_->wait_for_text(": p", 5s)) << "keys are not read\n" << session_->text();
    session_->press("C-c");
    expect_end(255);
  }
}

}  // namespace
}  // namespace terminal_e2e
