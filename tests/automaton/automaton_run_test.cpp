// Whole runs of the built automaton, each in a fresh process on the headless
// machine with the virtual clock. The key script's {polls N} gates keys and
// Ctrl-Break on the display loop's polls, one per generation: a gate opens
// after the Nth poll has answered, so the (N+1)th poll is the first to see
// what it held.
//
// The normal end sets the 80x25 mode, which clears text memory, so the 50-row
// screen is read after a Ctrl-Break, which leaves it as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automaton/closing_screen.h"
#include "tests/support/program_run.h"

namespace {

using test_support::json_value;
using test_support::ProgramRun;
using test_support::text_attribute;
using test_support::text_row;

constexpr int GENERATION_ROWS = 50;

ProgramRun run_automaton(const std::string& keys, std::map<std::string, std::string> environment = {}) {
  test_support::ProgramOptions options;
  options.environment = std::move(environment);
  options.environment["PC_KEYS"] = keys;
  return test_support::run_program("automaton", options);
}

// The generations as printed, worked out here from the starting row that
// seed 0 gives and the rule, apart from the program: element g - 1 is
// generation g.
std::vector<std::string> generations(int count) {
  const std::string start = "0020020011010200212022200010201020221220001010212210212120200212112210222200221";
  const int rule[7] = {2, 0, 0, 1, 2, 1, 1};
  std::vector<int> row;
  for (const char c : start) row.push_back(c - '0');
  std::vector<std::string> printed;
  for (int g = 1; g <= count; ++g) {
    std::vector<int> next(row.size(), 0);
    for (std::size_t i = 1; i + 1 < row.size(); ++i) next[i] = rule[row[i - 1] + row[i] + row[i + 1]];
    std::string line;
    for (const int state : next) line += " +#"[state];
    printed.push_back(line + " ");  // column 80 is never written
    row = next;
  }
  return printed;
}

// The 50-row screen after `count` generations and the Ctrl-Break line: the
// last 50 lines of everything written, the cursor's empty line last.
std::vector<std::string> screen_after_break(int count) {
  const std::string blank(80, ' ');
  std::vector<std::string> lines = generations(count);
  lines.push_back("^C" + blank.substr(2));
  lines.push_back(blank);
  if (lines.size() > GENERATION_ROWS) lines.erase(lines.begin(), lines.end() - GENERATION_ROWS);
  lines.resize(GENERATION_ROWS, blank);
  return lines;
}

void expect_screen_after_break(const std::string& text_bin, int count) {
  const std::vector<std::string> expected = screen_after_break(count);
  for (int row = 1; row <= GENERATION_ROWS; ++row) {
    ASSERT_EQ(text_row(text_bin, row), expected[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
}

std::string closing_screen() {
  return {reinterpret_cast<const char*>(CLOSING_SCREEN.bytes), CLOSING_SCREEN.size};
}

std::string polls_then_break(int polls) {
  return "{polls " + std::to_string(polls) + "}{break}";
}

TEST(AutomatonRun, FirstLineIsTwelveSpacesThenAPlus) {
  const ProgramRun run = run_automaton(polls_then_break(2));
  const std::string text = run.read_dump_file("text.bin");
  EXPECT_EQ(text_row(text, 1).substr(0, 13), "            +");
  EXPECT_EQ(text_row(text, 2).substr(0, 12), " " + std::string(10, '#') + " ");
}

TEST(AutomatonRun, GenerationsFillTheFiftyRowsThenScroll) {
  // 48: generation g in row g, no scroll yet. 49: the Ctrl-Break line ends in
  // row 50 and scrolls once. 50: generation 50's line end is the first scroll.
  // 60: rows 1-48 hold generations 13-60.
  for (const int count : {1, 48, 49, 50, 51, 60, 200}) {
    SCOPED_TRACE("generations: " + std::to_string(count));
    const ProgramRun run = run_automaton(polls_then_break(count));
    EXPECT_EQ(run.exit_code, 255);
    expect_screen_after_break(run.read_dump_file("text.bin"), count);
    EXPECT_EQ(run.screen_rows().size(), 50u);
  }
}

TEST(AutomatonRun, GenerationsAreRedOnTheStartUpBackground) {
  const ProgramRun run = run_automaton(polls_then_break(60));
  const std::string text = run.read_dump_file("text.bin");
  for (int row = 1; row <= 48; ++row) {
    for (int column = 1; column <= 79; ++column) {
      ASSERT_EQ(text_attribute(text, column, row), 0x04u) << column << ", " << row;
    }
  }
}

TEST(AutomatonRun, GenerationsKeepAColouredStartUpBackground) {
  const ProgramRun run = run_automaton(polls_then_break(3), {{"PC_START_ATTRIBUTE", "17"}});
  const std::string text = run.read_dump_file("text.bin");
  for (int column = 1; column <= 79; ++column) EXPECT_EQ(text_attribute(text, column, 2), 0x14u) << column;
  // Column 80 is never written: it keeps the cleared screen's start-up attribute.
  EXPECT_EQ(text_attribute(text, 80, 2), 0x17u);
  EXPECT_EQ(text_attribute(text, 1, 50), 0x17u);
}

TEST(AutomatonRun, CtrlBreakDuringTheGenerationsStopsAtOnce) {
  const ProgramRun run = run_automaton(polls_then_break(60));
  EXPECT_EQ(run.exit_code, 255);
  const std::string state = run.state_json();
  EXPECT_EQ(json_value(state, "mode"), "03");
  EXPECT_EQ(json_value(state, "rows"), "50");
  EXPECT_EQ(json_value(state, "font_height"), "8");
  EXPECT_EQ(json_value(state, "keys_waiting"), "[]");
  EXPECT_EQ(json_value(state, "stdout"), "");
  const std::string text = run.read_dump_file("text.bin");
  const std::vector<std::string> printed = generations(60);
  for (int row = 1; row <= 48; ++row) {
    EXPECT_EQ(text_row(text, row), printed[static_cast<std::size_t>(row + 11)]) << "row " << row;
  }
  EXPECT_EQ(text_row(text, 49).substr(0, 3), "^C ");
  EXPECT_EQ(run.screen_rows()[48].substr(0, 3), "^C ");
  for (const std::string& line : run.trace_lines())
    EXPECT_EQ(line.find("copy-text"), std::string::npos) << line;
}

// The normal end, after the first generation (key typed before the start) or after 50.
class AutomatonEnd : public testing::TestWithParam<const char*> {};

TEST_P(AutomatonEnd, ShowsTheClosingScreenAndLaterAndLeavesTheKey) {
  const ProgramRun run = run_automaton(GetParam());
  EXPECT_EQ(run.exit_code, 0);
  const std::string state = run.state_json();
  EXPECT_EQ(json_value(state, "mode"), "03");
  EXPECT_EQ(json_value(state, "rows"), "25");
  EXPECT_EQ(json_value(state, "font_height"), "16");
  EXPECT_EQ(json_value(state, "cursor_column"), "1");
  EXPECT_EQ(json_value(state, "cursor_row"), "22");
  EXPECT_EQ(json_value(state, "keys_waiting"), "[\"78 2D\"]");
  EXPECT_EQ(json_value(state, "stdout"), "");

  // Rows 1-18 whole, row 19 up to column 60, the rest blank; "Later" in light red.
  const std::string text = run.read_dump_file("text.bin");
  EXPECT_EQ(text.substr(0, 3000), closing_screen().substr(0, 3000));
  for (int column = 61; column <= 80; ++column) {
    EXPECT_EQ(text_row(text, 19)[static_cast<std::size_t>(column - 1)], ' ') << column;
    EXPECT_EQ(text_attribute(text, column, 19), 0x07u) << column;
  }
  EXPECT_EQ(text_row(text, 20), std::string(80, ' '));
  EXPECT_EQ(text_row(text, 21), "Later" + std::string(75, ' '));
  for (int column = 1; column <= 5; ++column) EXPECT_EQ(text_attribute(text, column, 21), 0x0Cu) << column;
  for (int row = 22; row <= 25; ++row) EXPECT_EQ(text_row(text, row), std::string(80, ' ')) << row;
  const auto screen = run.screen_rows();
  ASSERT_EQ(screen.size(), 25u);
  EXPECT_EQ(screen[20], "Later" + std::string(75, ' '));
  EXPECT_EQ(screen[0].substr(0, 32), std::string(32, ' '));
}

INSTANTIATE_TEST_SUITE_P(KeyTiming, AutomatonEnd, testing::Values("x", "{polls 49}x"));

TEST(AutomatonRun, SequenceOfModesAndPauses) {
  const ProgramRun run = run_automaton("x");
  EXPECT_EQ(run.trace_lines(),
            (std::vector<std::string>{"0.000 pause 1000", "1000.000 mode 03", "1000.000 font 8x8",
                                      "1000.000 mode 03", "1000.000 copy-text 3000", "1000.000 exit 0"}));
}

// On the virtual clock each poll that finds no key costs 10 ms: the
// generations let the clock run, so a {wait} in the script opens while they
// are drawn (the message before them pauses 1000 ms).
TEST(AutomatonRun, EmptyPollsLetTheVirtualClockRun) {
  struct Case {
    std::string keys;
    int exit_code;
    std::string clock_ms;
  };
  for (const Case& c : std::vector<Case>{{"x", 0, "1000.000"},
                                         {"{polls 49}x", 0, "1490.000"},
                                         {"{wait 3000}x", 0, "3000.000"},
                                         {"{wait 3000}{break}", 255, "3000.000"}}) {
    SCOPED_TRACE(c.keys);
    const ProgramRun run = run_automaton(c.keys);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(json_value(run.state_json(), "clock_ms"), c.clock_ms);
    const auto lines = run.trace_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.clock_ms + " exit " + std::to_string(c.exit_code));
  }
  // 200 empty polls make the 2000 ms: the break is seen in generation 201's first write.
  expect_screen_after_break(run_automaton("{wait 3000}{break}").read_dump_file("text.bin"), 200);
}

// The display ends at the poll that first sees the key: a Ctrl-Break gated
// one poll behind the key arrives only after the loop, at "Later", so it
// stops the program over the closing screen, not in the 50-row screen.
TEST(AutomatonRun, DisplayEndsAtThePollThatSeesTheKey) {
  for (const char* keys : {"x{polls 1}{break}", "{polls 49}x{polls 1}{break}"}) {
    SCOPED_TRACE(keys);
    const ProgramRun run = run_automaton(keys);
    EXPECT_EQ(run.exit_code, 255);
    const std::string state = run.state_json();
    EXPECT_EQ(json_value(state, "rows"), "25");
    const std::string text = run.read_dump_file("text.bin");
    EXPECT_EQ(text.substr(0, 3000), closing_screen().substr(0, 3000));
    EXPECT_EQ(text_row(text, 21).substr(0, 3), "^C ");
  }
}

TEST(AutomatonRun, LaterTakesAColouredStartUpBackground) {
  const ProgramRun run = run_automaton("x", {{"PC_START_ATTRIBUTE", "17"}});
  const std::string text = run.read_dump_file("text.bin");
  EXPECT_EQ(text_attribute(text, 1, 21), 0x1Cu);
  EXPECT_EQ(text_attribute(text, 80, 19), 0x17u);
  EXPECT_EQ(text_attribute(text, 1, 25), 0x17u);
}

}  // namespace
