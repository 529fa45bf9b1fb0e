// The console's output rules on the text screen: control characters, the
// current attribute, wrapping, scrolling; and its stops.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/file_services.h"
#include "pc/bios/video.h"
#include "pc/dos/files.h"
#include "pc/host/run/run_state.h"
#include "pc/host/run/settings.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"
#include "tests/support/program_run.h"

namespace {

class ConsoleOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::reset_machine_for_test();
    pc::bios_power_on_video(0x03, 0x1F);
    console_start();
  }
  pc::Machine& m = pc::machine();

  std::string row(int number) {
    std::string text;
    for (int column = 0; column < m.columns; ++column) {
      text += static_cast<char>(m.text_memory[2 * ((number - 1) * m.columns + column)]);
    }
    return text;
  }
  unsigned attribute(int column, int number) {
    return m.text_memory[2 * ((number - 1) * m.columns + column - 1) + 1];
  }
  // As the BIOS gives it (function 03h).
  std::pair<int, int> cursor() {
    const pc::BiosCursor position = pc::bios_cursor_position();
    return {position.column + 1, position.row + 1};
  }
};

TEST_F(ConsoleOutput, ControlCharactersMoveTheCursor) {
  struct Case {
    std::string text;
    std::string row_one;
    std::pair<int, int> cursor;
  };
  const std::vector<Case> cases = {
      {"abc", "abc", {4, 1}},
      {"abc\rX", "Xbc", {2, 1}},
      {"ab\bX", "aX", {3, 1}},
      {"\b\bX", "X", {2, 1}},  // no backspace past the left column
      {"ab\nc", "ab", {4, 2}},
      {"a\r\nb", "a", {2, 2}},
      {"a\x07"
       "b",
       "ab",
       {3, 1}},                                                  // the bell is heard, not shown
      {std::string("\x01\x1A\x7F", 3), "\x01\x1A\x7F", {4, 1}},  // other codes are shown
  };
  for (const auto& c : cases) {
    SetUp();
    put_text(c.text);
    EXPECT_EQ(row(1).substr(0, c.row_one.size()), c.row_one) << c.text;
    EXPECT_EQ(row(1).substr(c.row_one.size(), 1), " ") << c.text;
    EXPECT_EQ(cursor(), c.cursor) << c.text;
  }
}

TEST_F(ConsoleOutput, WritesInTheCurrentAttributeAndKeepsTheBackground) {
  set_text_colour(4);
  put_char('r');
  set_text_colour(0x1C);  // above 15: colour 12, blinking
  put_char('b');
  EXPECT_EQ(attribute(1, 1), 0x14U);
  EXPECT_EQ(attribute(2, 1), 0x9CU);
  EXPECT_EQ(attribute(3, 1), 0x1FU);
}

TEST_F(ConsoleOutput, TheRightColumnWrapsAndTheBottomRowScrolls) {
  move_cursor(80, 25);
  set_text_colour(2);
  put_text("XY");
  // X took the last cell; its wrap scrolled the screen: X is now in row 24.
  EXPECT_EQ(row(24).substr(79), "X");
  EXPECT_EQ(row(25), "Y" + std::string(79, ' '));
  EXPECT_EQ(attribute(40, 25), 0x12U);  // the new row is blank in the current attribute
  EXPECT_EQ(cursor(), (std::pair<int, int>{2, 25}));
  new_line();
  EXPECT_EQ(row(24).substr(0, 1), "Y");
  EXPECT_EQ(cursor(), (std::pair<int, int>{1, 25}));
}

TEST_F(ConsoleOutput, MoveCursorOutsideTheWindowIsIgnored) {
  move_cursor(10, 5);
  for (auto [column, row_number] : std::vector<std::pair<int, int>>{{0, 5}, {81, 1}, {1, 26}, {-3, 2}}) {
    move_cursor(column, row_number);
    EXPECT_EQ(cursor(), (std::pair<int, int>{10, 5}));
  }
}

TEST_F(ConsoleOutput, ClearWindowAndTextModesUseTheStartUpAttribute) {
  set_text_colour(8);
  clear_window();
  EXPECT_EQ(attribute(80, 25), 0x18U);
  select_text_mode(0x103);
  EXPECT_EQ(m.rows, 50);
  EXPECT_EQ(attribute(80, 50), 0x1FU);
  EXPECT_EQ(cursor(), (std::pair<int, int>{1, 1}));
  move_cursor(1, 50);
  put_text("bottom");
  EXPECT_EQ(row(50).substr(0, 6), "bottom");
}

TEST_F(ConsoleOutput, BlinkIsClearedFromTheStartUpAttribute) {
  pc::reset_machine_for_test();
  pc::bios_power_on_video(0x03, 0x9E);
  console_start();
  put_char('a');
  EXPECT_EQ(attribute(1, 1), 0x1EU);
}

// One cursor, the BIOS's: every write moves it at once, and the BIOS's own
// moves (the console device's teletype) are where the console writes next.
TEST_F(ConsoleOutput, TheCursorIsTheBiosOwnAtEveryStep) {
  put_text("abc");
  EXPECT_EQ(m.cursor_column, 3);
  EXPECT_EQ(m.cursor_row, 0);
  put_char('d');
  EXPECT_EQ(m.cursor_column, 4);
  pc::dos_write_standard_output("xy");  // teletype from the console's cursor
  EXPECT_EQ(m.cursor_column, 6);
  put_char('z');
  EXPECT_EQ(row(1).substr(0, 8), "abcdxyz ");
  EXPECT_EQ(m.cursor_column, 7);
  move_cursor(2, 3);
  EXPECT_EQ(m.cursor_column, 1);
  EXPECT_EQ(m.cursor_row, 2);
}

// The machine's reset reaches the console's variables too: no attribute, window,
// pending scan code, line or input/output error of the run before is left.
TEST_F(ConsoleOutput, TheMachinesResetResetsTheConsole) {
  const auto type = [this](std::initializer_list<pc::KeyWord> keys) {
    for (const pc::KeyWord key : keys) m.keyboard_buffer.push_back(key);
  };
  constexpr pc::KeyWord CTRL_F = pc::key_word(0x21, 0x06);
  constexpr pc::KeyWord ENTER = pc::key_word(0x1C, 0x0D);
  constexpr pc::KeyWord F1 = pc::key_word(0x3B, 0x00);
  set_text_colour(4);
  select_text_mode(0x103);  // the window 80x50
  type({pc::key_word(0x1E, 'a'), pc::key_word(0x30, 'b'), ENTER, CTRL_F, ENTER});
  EXPECT_EQ(get_line(126), "ab");
  EXPECT_EQ(get_line(126), "ab");  // brought back from the line buffer
  type({F1});
  EXPECT_EQ(take_key(), 0);  // its scan code waits for the next take_key
  FileVariable missing;
  assign_file(missing, "/nonexistent-directory/missing");
  open_file(missing);  // leaves error 3, not yet checked
  move_cursor(5, 40);

  pc::reset_machine_for_test();
  EXPECT_FALSE(key_waiting()) << "the pending scan code is gone";
  check_io();  // nothing pending: no stop
  EXPECT_EQ(m.cursor_column, 0);
  EXPECT_EQ(m.cursor_row, 0);
  put_char('a');
  EXPECT_EQ(attribute(1, 1), 0x07U) << "the attribute is power-on's";
  move_cursor(1, 40);  // outside the 80x25 window of power-on: ignored
  EXPECT_EQ(m.cursor_row, 0);
  type({CTRL_F, ENTER});
  EXPECT_EQ(get_line(126), "") << "the line buffer is empty";
}

// The stops end the process: they run in a child that dumps the machine.
class ConsoleStops : public ConsoleOutput {
 protected:
  void SetUp() override {
    ConsoleOutput::SetUp();
    dump = test_support::fresh_directory("console_stops");
    pc::Settings settings;
    settings.dump_directory = dump;
    pc::install_settings(settings);
  }
  test_support::ProgramRun dumped() const {
    test_support::ProgramRun run;
    run.dump = dump;
    return run;
  }
  std::string state() const { return dumped().state_json(); }
  std::string dump;
};

TEST_F(ConsoleStops, ErrorStopWritesItsLineAndEndsWithItsNumber) {
  EXPECT_EXIT(error_stop(2, "file open"), ::testing::ExitedWithCode(2), "");
  EXPECT_EQ(test_support::json_value(state(), "stdout"), "Runtime error 002 at file open.\r\n");
  EXPECT_EQ(test_support::json_value(state(), "exit_code"), "2");
}

TEST_F(ConsoleStops, TheDumpShowsTheCursorWhereTheLastWriteLeftIt) {
  struct Case {
    const char* name;
    void (*end)();
    int exit_code;
    const char* column;
    const char* row;
  };
  const std::vector<Case> cases = {
      {"end_program", [] { end_program(0); }, 0, "4", "1"},
      // The error line goes through the console device from the console's cursor.
      {"error_stop", [] { error_stop(2, "file open"); }, 2, "1", "2"},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EXIT(
        {
          put_text("abc");
          c.end();
        },
        ::testing::ExitedWithCode(c.exit_code), "")
        << c.name;
    EXPECT_EQ(test_support::json_value(state(), "cursor_column"), c.column) << c.name;
    EXPECT_EQ(test_support::json_value(state(), "cursor_row"), c.row) << c.name;
  }
}

TEST_F(ConsoleStops, CtrlBreakAtAWriteEmptiesTheBufferAndWritesCaretC) {
  EXPECT_EXIT(
      {
        put_text("ab");
        pc::machine().keyboard_buffer.push_back(0x1E61);
        pc::machine().break_pending = true;
        put_char('c');
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(test_support::json_value(state(), "keys_waiting"), "[]");
  EXPECT_EQ(dumped().screen_rows()[0].substr(0, 5), "ab^C ");
  EXPECT_EQ(test_support::json_value(state(), "cursor_row"), "2");
}

TEST_F(ConsoleStops, CtrlBreakAtAKeyReadStopsBeforeTakingAKey) {
  EXPECT_EXIT(
      {
        pc::machine().keyboard_buffer.push_back(0x1E61);
        pc::machine().break_pending = true;
        take_key();
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(test_support::json_value(state(), "keys_waiting"), "[]");
}

}  // namespace
