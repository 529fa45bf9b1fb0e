// Runs a built program in a fresh process, as the tests of whole programs
// need: its own environment (the machine's settings), standard input from a
// file or nothing, and a fresh dump directory to read afterwards.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace test_support {

struct ProgramRun {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string standard_output;
  std::string standard_error;
  std::string dump;        // the dump directory (PC_DUMP)
  std::string trace_file;  // the trace (PC_TRACE)

  std::string read_dump_file(const std::string& name) const;
  std::vector<std::string> screen_rows() const;  // screen.txt, one string per row
  std::string state_json() const;
  std::vector<std::string> trace_lines() const;
};

struct ProgramOptions {
  std::map<std::string, std::string> environment;  // added to PC_DISPLAY=none PC_CLOCK=virtual
  std::string standard_input_file;                 // empty: /dev/null
  bool trace = true;
};

// A whole file's bytes ("" when it cannot be read).
std::string read_whole(const std::string& path);

// The path of a built program ("viewer", "automaton").
std::string built_program(const std::string& name);

// Runs it to its end with PC_DISPLAY=none, PC_CLOCK=virtual, PC_DUMP and
// PC_TRACE in a fresh temporary directory, plus the given settings.
ProgramRun run_program(const std::string& name, const ProgramOptions& options);

// A value of a flat JSON object ("exit_code": 0 -> "0", "mode": "03" -> "03"),
// strings with their escapes decoded; arrays as written ("[]").
std::string json_value(const std::string& json, const std::string& key);

// The text of a row of an 80-column text screen in text.bin, row from 1.
std::string text_row(const std::string& text_bin, int row, int columns = 80);
// The attribute of a cell in text.bin, column and row from 1.
unsigned text_attribute(const std::string& text_bin, int column, int row, int columns = 80);

// A fresh temporary directory for a test.
std::string fresh_directory(const std::string& tag);

}  // namespace test_support
