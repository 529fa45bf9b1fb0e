// Runs a built program in a fresh process, as the tests of whole programs
// need: its own environment (the machine's settings), standard input from a
// file or nothing, and a fresh dump directory to read afterwards.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"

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
  std::vector<std::string> arguments;              // the command line after the program's name
  std::string standard_input_file;                 // empty: /dev/null
  bool standard_input_closed = false;              // started without one (`<&-`)
  std::string standard_output_file;                // empty: a file of the run's own
  bool standard_output_closed = false;             // a pipe whose reader has gone
  bool standard_error_closed = false;              // the same for standard error
  bool trace = true;
  bool outlives_test = false;  // its folder lasts until the test program ends (a run kept for later tests)
};

// A run started and not yet waited for.
struct StartedProgram {
  int pid = -1;
  ProgramRun run;  // the paths, filled in
  std::string standard_output_path;
  std::string standard_error_path;
};

// A whole file's bytes ("" when it cannot be read).
std::string read_whole(const std::string& path);

// The path of a built program ("viewer", "automaton").
std::string built_program(const std::string& name);

// Runs it to its end with PC_DISPLAY=none, PC_CLOCK=virtual, PC_DUMP and
// PC_TRACE in a fresh temporary directory (removed when the test ends), plus
// the given settings.
ProgramRun run_program(const std::string& name, const ProgramOptions& options);
// The same in two steps, for tests that act on the running process.
StartedProgram start_program(const std::string& name, const ProgramOptions& options);
ProgramRun finish_program(StartedProgram& started);

// A value of a flat JSON object ("exit_code": 0 -> "0", "mode": "03" -> "03"),
// strings with their escapes decoded; arrays as written ("[]").
std::string json_value(const std::string& json, const std::string& key);

// The text of a row of an 80-column text screen in text.bin, row from 1.
std::string text_row(const std::string& text_bin, int row, int columns = 80);
// The attribute of a cell in text.bin, column and row from 1.
unsigned text_attribute(const std::string& text_bin, int column, int row, int columns = 80);

// A shell command line run to its end, as a build runs its tools: its exit
// status (-1 when it did not exit normally) and what it wrote on standard error.
struct CommandRun {
  int status = -1;
  std::string errors;
};
CommandRun run_command(const std::string& command);

// A recording (PC_RECORD) checked against the run's dump, and the viewer's
// trace when given, by tests/pc/host/records/recording/check_recording.py: status 0 when
// it holds, 77 when Pillow is missing, else 1 and what failed in `output`.
struct RecordingCheck {
  int status = -1;
  std::string output;
};
RecordingCheck check_recording(const std::string& gif, const std::string& dump,
                               const std::string& trace = "");

}  // namespace test_support
