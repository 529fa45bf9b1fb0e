// The viewer's whole sequence, run headless on the virtual clock: the order of
// its hardware events, the screen at the prompt, the line editor as the user
// meets it, and the stops (Ctrl-Break, the heap, the start-up states).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "tests/support/program_run.h"
#include "tools/pcx/pcx_writer.h"

namespace {

using test_support::json_value;
using test_support::ProgramOptions;
using test_support::ProgramRun;
using test_support::run_program;
using test_support::text_attribute;
using test_support::text_row;

const std::string PROMPT = "Enter full path and name of .PCX File : ";

// A 2x1 picture, for runs that get as far as the picture.
std::string small_picture() {
  const std::string directory = test_support::fresh_directory("viewer_picture");
  std::string path = directory + "/tiny.pcx";
  const std::array<std::uint8_t, 2> data = {0x01, 0x02};
  std::string error;
  EXPECT_TRUE(pcx::write_file(path, pcx::raw_file({0, 0, 1, 0}, data), error)) << error;
  return path;
}

ProgramRun run_viewer(const std::string& keys, std::map<std::string, std::string> environment = {}) {
  ProgramOptions options;
  options.environment = std::move(environment);
  options.environment["PC_KEYS"] = keys;
  return run_program("viewer", options);
}

// The trace without DAC traffic, runs of equal pauses folded into "pause MS x N".
std::vector<std::string> folded_events(const ProgramRun& run) {
  std::vector<std::string> events;
  std::string last;
  int repeats = 0;
  auto flush = [&] {
    if (repeats == 1) events.push_back(last);
    if (repeats > 1) events.push_back(last + " x " + std::to_string(repeats));
  };
  for (const auto& line : run.trace_lines()) {
    const std::string event = line.substr(line.find(' ') + 1);
    if (event.rfind("dac-", 0) == 0) continue;
    if (event == last && event.rfind("pause ", 0) == 0) {
      ++repeats;
      continue;
    }
    flush();
    last = event;
    repeats = 1;
  }
  flush();
  return events;
}

// The path the viewer opened, from the trace's file-open event.
std::string opened_path(const ProgramRun& run) {
  for (const auto& line : run.trace_lines()) {
    const auto at = line.find(" file-open \"");
    if (at != std::string::npos) {
      const auto start = at + 12;
      return line.substr(start, line.rfind('"') - start);
    }
  }
  return "<nothing opened>";
}

TEST(ViewerSequence, AWholeRunTakesItsStepsInOrder) {
  const std::string picture = small_picture();
  const ProgramRun run = run_viewer(picture + "{enter}x");
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  std::vector<std::string> keys;
  for (char c : picture) {
    char event[16];
    std::snprintf(event, sizeof event, "key %02X", static_cast<unsigned char>(c));
    keys.push_back(event);
  }
  const auto events = folded_events(run);
  const std::vector<std::string> expected_start = {"cursor-shape 2607", "pause 20 x 2", "pause 800",
                                                   "pause 30 x 128", "copy-text 4000"};
  ASSERT_GE(events.size(), expected_start.size());
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 5), expected_start);
  // Then the typed path, key by key, and Enter.
  std::size_t at = 5;
  for (const auto& key : keys) {
    ASSERT_LT(at, events.size());
    EXPECT_EQ(events[at].substr(0, 6), key) << at;
    ++at;
  }
  const std::vector<std::string> expected_end = {"key 0D 1C",
                                                 "mode 13",
                                                 "file-open \"" + picture + "\" 0",
                                                 "file-read 65000 130 0",
                                                 "file-close 0",
                                                 "mode 13",
                                                 "key 78 2D",
                                                 "mode 03",
                                                 "cursor-shape 0506",
                                                 "exit 0"};
  EXPECT_EQ(std::vector<std::string>(events.begin() + static_cast<long>(at), events.end()), expected_end);

  const std::string state = run.state_json();
  EXPECT_EQ(json_value(state, "mode"), "03");
  EXPECT_EQ(json_value(state, "columns"), "80");
  EXPECT_EQ(json_value(state, "rows"), "25");
  EXPECT_EQ(json_value(state, "cursor_shape"), "0506");
  EXPECT_EQ(json_value(state, "clock_ms"), "4680.000");
}

TEST(ViewerSequence, CtrlBreakAtThePromptLeavesTheLogoAndCaretC) {
  const ProgramRun run = run_viewer("{wait 10000}{break}");
  EXPECT_EQ(run.exit_code, 255);
  const auto rows = run.screen_rows();
  ASSERT_EQ(rows.size(), 25U);
  EXPECT_EQ(rows[23], " " + PROMPT + "^C" + std::string(80 - 43, ' '));
  const std::string text = run.read_dump_file("text.bin");
  EXPECT_EQ(text_attribute(text, 2, 24), 0x02U);  // the prompt in green on black
  EXPECT_EQ(json_value(run.state_json(), "cursor_shape"), "2607");
  EXPECT_EQ(json_value(run.state_json(), "keys_waiting"), "[]");
  // The logo stands in rows 4-19; the rest of the screen is blank.
  EXPECT_EQ(rows[0], std::string(80, ' '));
  EXPECT_NE(rows[3], std::string(80, ' '));
}

// Ctrl-Break during the fades, as on the PC: the pauses are busy waits and
// run to their end; the console sees the flag at its next write, the
// prompt's, once the fades are done and the logo is up.
TEST(ViewerSequence, CtrlBreakDuringTheFadesStopsAtTheNextWrite) {
  const ProgramRun run = run_viewer("{wait 1000}{break}");
  EXPECT_EQ(run.exit_code, 255);
  const std::vector<std::string> events = folded_events(run);
  const std::vector<std::string> end = {"pause 30 x 128", "copy-text 4000", "break", "exit 255"};
  ASSERT_GE(events.size(), end.size());
  EXPECT_EQ(std::vector<std::string>(events.end() - 4, events.end()), end);
  EXPECT_EQ(json_value(run.state_json(), "clock_ms"), "4680.000");
  // The colours faded back in whole: register 1 (blue) as the BIOS set it.
  const std::string dac = run.read_dump_file("dac.bin");
  ASSERT_EQ(dac.size(), 768U);
  EXPECT_EQ(dac.substr(3, 3), std::string("\0\0\x2a", 3));
  // "^C" where the prompt would have begun.
  EXPECT_EQ(run.screen_rows()[23], " ^C" + std::string(77, ' '));
}

TEST(ViewerSequence, CtrlBreakAtTheFirstWriteStopsOnTheTitleRow) {
  const ProgramRun run = run_viewer("{break}");
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.screen_rows()[9].substr(0, 10), "       ^C ");
}

// Keys typed at the prompt, and the path the viewer then opens.
TEST(ViewerSequence, TheLineEditorGivesThePathTyped) {
  struct Case {
    std::string keys;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"abc{bs}d", "abd"},
      {"abc{ctrl-s}", "ab"},
      {"abc{esc}xy", "xy"},
      {"abc{ctrl-a}q", "q"},
      {"abc{bs}{bs}{ctrl-d}", "ab"},
      {"abc{esc}{ctrl-f}", "abc"},
      {"abc{esc}x{ctrl-f}", "xbc"},
      {"ab{ctrl-z}{tab}{ctrl-c}{f1}{up}{del}c", "abc"},
      {"  a b.pcx  ", "  a b.pcx  "},
      {"Pic", "Pic"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = run_viewer(c.keys + "{enter}");
    EXPECT_EQ(opened_path(run), c.path) << c.keys;
    EXPECT_EQ(run.exit_code, 2) << c.keys;  // none of them exists
  }
}

// The file opened is named by the first 79 characters; the screen shows all that was typed.
TEST(ViewerSequence, TheLineEditorTakesAtMost126Characters) {
  struct Case {
    std::string keys;
    std::string echoed;
  };
  const std::vector<Case> cases = {
      {std::string(130, 'a'), std::string(126, 'a')},
      {std::string(127, 'a') + "{bs}b", std::string(125, 'a') + "b"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = run_viewer(c.keys + "{enter}");
    const std::string text = run.read_dump_file("text.bin");
    // 39 characters in row 24, 80 in row 25, the rest on the new bottom row;
    // Enter scrolled once more.
    std::string echo = text_row(text, 22).substr(41) + text_row(text, 23) + text_row(text, 24);
    echo.erase(echo.find_last_not_of(' ') + 1);
    EXPECT_EQ(echo, c.echoed) << c.keys;
    EXPECT_EQ(opened_path(run), c.echoed.substr(0, 79)) << c.keys;
  }
}

TEST(ViewerSequence, TypeAheadDuringTheIntroductionBecomesThePath) {
  const ProgramRun run = run_viewer("{wait 900}ab{wait 2000}c{enter}");
  EXPECT_EQ(opened_path(run), "abc");
}

TEST(ViewerSequence, EchoWrapsToRowTwentyFiveAndEnterScrollsTheLogo) {
  const ProgramRun plain = run_viewer("{wait 10000}{break}");
  const ProgramRun run = run_viewer(std::string(45, 'p') + "{enter}");
  const std::string before = plain.read_dump_file("text.bin");
  const std::string after =
      run.read_dump_file("text.bin");  // still the text screen: mode 13h draws elsewhere
  // Row 24 held the prompt and the first 39 characters, row 25 the other 6;
  // the echo of Enter scrolled the whole screen up by one.
  EXPECT_EQ(text_row(after, 23), " " + PROMPT + std::string(39, 'p'));
  EXPECT_EQ(text_row(after, 24), std::string(6, 'p') + std::string(74, ' '));
  for (int row = 4; row <= 19; ++row) EXPECT_EQ(text_row(after, row - 1), text_row(before, row)) << row;
}

TEST(ViewerSequence, ErasingAtTheLeftColumnLeavesTheRowAboveAsItWas) {
  const ProgramRun run = run_viewer(std::string(40, 'e') + "{bs}{bs}{bs}{enter}");
  EXPECT_EQ(opened_path(run), std::string(37, 'e'));
  const std::string text = run.read_dump_file("text.bin");
  // After Enter's scroll, the old row 24 is row 23: all 39 characters still shown.
  EXPECT_EQ(text_row(text, 23), " " + PROMPT + std::string(39, 'e'));
}

TEST(ViewerSequence, AHeapTooSmallForThePictureBufferStopsWithError203) {
  const ProgramRun run = run_viewer("pic.pcx{enter}", {{"PC_HEAP_BYTES", "65499"}});
  EXPECT_EQ(run.exit_code, 203);
  EXPECT_EQ(run.standard_output, "Runtime error 203 at memory allocation.\n");
  const std::string state = run.state_json();
  EXPECT_EQ(json_value(state, "stdout"), "Runtime error 203 at memory allocation.\r\n");
  EXPECT_EQ(json_value(state, "mode"), "03");
  EXPECT_EQ(json_value(state, "cursor_shape"), "2607");
  // The error line comes through the console device at the cursor, below the
  // path; its line end scrolls the screen once more.
  const auto rows = run.screen_rows();
  EXPECT_EQ(rows[22].substr(0, 48), " " + PROMPT + "pic.pcx");
  EXPECT_EQ(rows[23].substr(0, 40), "Runtime error 203 at memory allocation. ");
  EXPECT_NE(rows[4], std::string(80, ' '));  // the logo is still there
}

TEST(ViewerSequence, AStartInGraphicsModeFirstGetsTextMode) {
  const ProgramRun run = run_viewer("{wait 10000}{break}", {{"PC_START_MODE", "13"}});
  EXPECT_EQ(run.exit_code, 255);
  const auto events = folded_events(run);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], "mode 03");
  EXPECT_EQ(events[1], "cursor-shape 2607");
  EXPECT_EQ(run.screen_rows()[23].substr(0, 43), " " + PROMPT + "^C");
}

TEST(ViewerSequence, AStartOnABlueBackgroundKeepsItForTitleAndPrompt) {
  // Ctrl-Break from the start stops at the title's first write: "^C" in the title's colours.
  const ProgramRun at_title = run_viewer("{break}", {{"PC_START_ATTRIBUTE", "17"}});
  const std::string text = at_title.read_dump_file("text.bin");
  EXPECT_EQ(text_attribute(text, 1, 1), 0x17U);
  EXPECT_EQ(text_attribute(text, 8, 10), 0x18U);  // dark grey on blue
  const ProgramRun at_prompt = run_viewer("{wait 10000}{break}", {{"PC_START_ATTRIBUTE", "17"}});
  const std::string prompt_text = at_prompt.read_dump_file("text.bin");
  EXPECT_EQ(text_attribute(prompt_text, 2, 24), 0x12U);  // green on blue
  EXPECT_EQ(text_attribute(prompt_text, 1, 1), 0x0FU);   // the logo's own blank rows
}

}  // namespace
