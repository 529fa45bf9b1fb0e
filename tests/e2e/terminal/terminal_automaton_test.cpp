// The automaton in a real terminal (tmux) at 80x50: the generations scrolling
// in red, at most about 60 frames a second however fast it prints; a key, then
// the closing screen with "Later" and the shell's prompt under it. The bytes
// it wrote, replayed in pyte (a terminal emulator none of us wrote), must
// show the same screen as tmux.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>
#include <thread>

#include "tests/e2e/terminal/screen_check.h"
#include "tests/e2e/terminal/tmux_session.h"
#include "tests/support/program_run.h"

namespace terminal_e2e {
namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class TerminalAutomaton : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string tool = missing_tool({"tmux"}); !tool.empty()) {
      GTEST_SKIP() << tool << " is not installed (Debian package tmux)";
    }
    work_ = test_support::fresh_directory("terminal_automaton");
    session_ = std::make_unique<TmuxSession>(80, 50, work_);
    ASSERT_TRUE(session_->started()) << "tmux did not start";
  }

  std::string work_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(TerminalAutomaton, GenerationsThenLaterWithThePromptUnderIt) {
  const std::string output = work_ + "/output.bin";
  session_->record_output(output);
  session_->run("env PC_DISPLAY=terminal " + quoted(test_support::built_program("automaton")));

  // The 80x50 screen full of generations: "+" and "#" in every row.
  std::string last;
  ASSERT_TRUE(session_->wait_for(
      [](const std::vector<std::string>& rows) {
        for (const std::string& row : rows) {
          if (row.find_first_of("+#") == std::string::npos) return false;
        }
        return true;
      },
      15s, &last))
      << last;
  const ShownScreen shown = session_->screen();
  for (std::size_t column = 0; column < 80; ++column) {
    const ShownCell& cell = shown[10][column];
    if (cell.character == "#" || cell.character == "+") {
      EXPECT_EQ(cell.foreground, (pc::Rgb888{170, 0, 0})) << "column " << column + 1;  // red
      EXPECT_EQ(cell.background, (pc::Rgb888{0, 0, 0}))
          << "column " << column + 1;  // the start-up background
    }
  }

  // However fast it prints, at most about 60 frames a second.
  const std::size_t frames_before = count_of(read_file(output), "\x1b[?2026h");
  std::this_thread::sleep_for(2s);
  const std::size_t frames = count_of(read_file(output), "\x1b[?2026h") - frames_before;
  EXPECT_LE(frames, 2U * 62U);
  EXPECT_GE(frames, 2U * 10U);

  session_->press("q");
  const std::optional<int> status = session_->wait_for_status(15s);
  ASSERT_TRUE(status.has_value()) << session_->text();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(session_->stty_after(), session_->stty_before());

  // The closing screen as the headless run ends it, centred in the 50 rows:
  // "Later" in its row 21, and the shell's prompt in its row 22 where the
  // emulated cursor was; black above and below it.
  test_support::ProgramOptions options;
  options.environment["PC_KEYS"] = "q";
  options.trace = false;
  const test_support::ProgramRun headless = test_support::run_program("automaton", options);
  ASSERT_EQ(headless.exit_code, 0) << headless.standard_error;
  ExpectedScreen closing = expected_text(headless.dump, 80, 25);
  closing.resize(21);
  constexpr int TOP = 12;
  EXPECT_EQ(differences(session_->screen(), closing, TOP), "") << session_->text();
  EXPECT_EQ(not_black_outside(session_->screen(), TOP, 0, 80, 25), "") << session_->text();
  const std::vector<std::string> rows = session_->rows();
  EXPECT_EQ(rows[TOP + 20], "Later");
  EXPECT_EQ(rows[TOP + 21], "$");
  const TmuxSession::Cursor cursor = session_->cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, TOP + 21);
  EXPECT_EQ(cursor.column, 2);

  // pyte, fed all that went to the terminal, shows what tmux shows.
  std::string pyte_rows;
  FILE* pipe = popen(
      ("/usr/bin/python3 " PC_SOURCE_DIR "/tests/e2e/terminal/pyte_screen.py " + quoted(output) + " 80 50")
          .c_str(),
      "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) pyte_rows.append(buffer, got);
  const int pyte_status = pclose(pipe);
  if (WIFEXITED(pyte_status) && WEXITSTATUS(pyte_status) == 77) GTEST_SKIP() << pyte_rows;
  ASSERT_TRUE(WIFEXITED(pyte_status) && WEXITSTATUS(pyte_status) == 0) << pyte_rows;
  std::string tmux_rows;
  for (const std::string& row : rows) tmux_rows += row + "\n";
  EXPECT_EQ(pyte_rows, tmux_rows);
}

TEST_F(TerminalAutomaton, SmallTerminalIsAskedToGrowAtEachChangeOfTheScreensSize) {
  // tmux keeps its size (it ignores CSI 8 t): the requests are in the bytes.
  session_->resize(80, 24);
  const std::string output = work_ + "/output.bin";
  session_->record_output(output);
  session_->run("env PC_DISPLAY=terminal " + quoted(test_support::built_program("automaton")));
  ASSERT_TRUE(session_->wait_for_text("80x50 screen", 15s)) << session_->text();
  session_->press("q");
  const std::optional<int> status = session_->wait_for_status(15s);
  ASSERT_TRUE(status.has_value()) << session_->text();
  EXPECT_EQ(*status, 0);
  std::vector<std::string> requests;
  const std::string bytes = read_file(output);
  for (std::size_t at = bytes.find("\x1b[8;"); at != std::string::npos; at = bytes.find("\x1b[8;", at + 1)) {
    const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && bytes[end] == 't') requests.push_back(bytes.substr(at + 2, end - at - 2));
  }
  // Perhaps 80x25 at the start (unless the first frame is already 80x50),
  // then 80x50 for the generations and 80x25 for the closing screen.
  if (!requests.empty() && requests.front() == "8;25;80") requests.erase(requests.begin());
  EXPECT_EQ(requests, (std::vector<std::string>{"8;50;80", "8;25;80"}));
}

TEST_F(TerminalAutomaton, CtrlCDuringTheGenerationsEndsWith255AndLeaves50Rows) {
  session_->run("env PC_DISPLAY=terminal " + quoted(test_support::built_program("automaton")));
  ASSERT_TRUE(session_->wait_for(
      [](const std::vector<std::string>& rows) { return rows[48].find('#') != std::string::npos; }, 15s));
  session_->press("C-c");
  const std::optional<int> status = session_->wait_for_status(15s);
  ASSERT_TRUE(status.has_value()) << session_->text();
  EXPECT_EQ(*status, 255);
  EXPECT_EQ(session_->stty_after(), session_->stty_before());
  EXPECT_TRUE(session_->cursor().visible);
}

}  // namespace
}  // namespace terminal_e2e
