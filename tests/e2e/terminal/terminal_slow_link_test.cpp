// The automaton in a terminal behind a simulated 1 Mbit/s link whose buffers
// take whatever is written (tools/slow_link/slow_link.h), as an SSH
// connection's do. What the front end has sent and the terminal not yet read
// stays bounded, so a key and Ctrl+C typed while the generations run show
// their effect within a few frames' bytes, however long the run has gone on;
// a terminal that never answers the front end's queries still gets its frames.
// The answers still on their way when the program ends are read by it, not
// left for the shell.
// Bytes, not times, are compared: the times are the benchmark's
// (bench/terminal/slow_link_bench.cpp).
#include <gtest/gtest.h>

#include <string>

#include "pc/terminal/link_pacing.h"
#include "tests/support/program_run.h"
#include "tools/slow_link/slow_link.h"

namespace terminal_e2e {
namespace {

// An 80x50 screen of the generations redrawn whole, in 24-bit colour.
constexpr std::uint64_t FRAME_BYTES = 5000;
// Typed once the terminal has read this much: at 1 Mbit/s over a second of
// generations, long after a link that takes every frame has fallen behind.
constexpr std::uint64_t TYPED_AFTER = 150000;

constexpr std::string_view FRAME_START = "\x1b[?2026h";
constexpr std::string_view FRAME_END = "\x1b[?2026l";
constexpr std::string_view CURSOR_SHOWN = "\x1b[?25h";

std::size_t count_of(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

slow_link::LinkRun automaton_run(const std::string& keys, const std::string& effect) {
  slow_link::LinkRun run;
  run.arguments = {test_support::built_program("automaton")};
  run.environment = {{"PC_DISPLAY", "terminal"}, {"TERM", "xterm-256color"}};
  run.keys = keys;
  run.effect = effect;
  run.type_after_bytes = TYPED_AFTER;
  run.round_trip = std::chrono::milliseconds(30);
  return run;
}

// The run ended with the last frame whole and the terminal's modes reset after it.
void expect_sane_end(const slow_link::LinkResult& result) {
  const std::size_t last_frame = result.read.rfind(FRAME_START);
  ASSERT_NE(last_frame, std::string::npos);
  EXPECT_NE(result.read.find(FRAME_END, last_frame), std::string::npos) << "the last frame is cut short";
  EXPECT_NE(result.read.find(CURSOR_SHOWN, last_frame), std::string::npos) << "no reset after the last frame";
}

TEST(TerminalSlowLink, KeyAndCtrlCShowTheirEffectWithinAFewFramesOfBytes) {
  struct Case {
    const char* what;
    std::string keys;
    std::string effect;  // empty: the end of the run
    int exit_status;
  };
  const Case cases[] = {
      {"a key: the closing screen", "q", "Later", 0},
      {"Ctrl+C: the end", "\x03", "", 255},
  };
  // What the terminal may still have to read when the key comes (the
  // window and the frame after it), the frame the program was drawing, and
  // the one that shows the effect.
  constexpr std::uint64_t BOUND = pc::terminal::LinkPacing::WINDOW + 3 * FRAME_BYTES;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const slow_link::LinkResult result = slow_link::run_behind_link(automaton_run(c.keys, c.effect));
    ASSERT_TRUE(result.started);
    ASSERT_FALSE(result.killed) << "read " << result.read.size() << " bytes";
    ASSERT_TRUE(result.typed);
    EXPECT_EQ(result.exit_status, c.exit_status);
    const auto& bytes = c.effect.empty() ? result.bytes_to_end : result.bytes_to_effect;
    ASSERT_TRUE(bytes.has_value());
    EXPECT_LE(*bytes, BOUND) << "bytes the terminal read from the key to its effect";
    EXPECT_LE(result.most_in_link, BOUND) << "bytes waiting in the link at once";
    EXPECT_GT(result.queries_answered, 0);
    EXPECT_EQ(result.left_unread, "") << "left in the terminal's input for the shell";
    expect_sane_end(result);
  }
}

TEST(TerminalSlowLink, TerminalThatNeverAnswersStillGetsItsFrames) {
  slow_link::LinkRun run = automaton_run("q", "Later");
  run.answers = false;
  const slow_link::LinkResult result = slow_link::run_behind_link(run);
  ASSERT_TRUE(result.started);
  // Held back for good, the frames would never reach the bytes the key waits for.
  ASSERT_FALSE(result.killed) << "read " << result.read.size() << " bytes";
  ASSERT_TRUE(result.typed);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(result.bytes_to_effect.has_value());
  EXPECT_GT(count_of(result.read.substr(0, result.typed_at_byte), FRAME_START), TYPED_AFTER / FRAME_BYTES);
  expect_sane_end(result);
}

}  // namespace
}  // namespace terminal_e2e
