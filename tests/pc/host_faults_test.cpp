// Faults of the host around a whole run, each made to happen for real: a
// standard output nobody reads, dump and trace files that cannot be written.
// The program's own end stays what it was (its trace says "exit C"); lost
// records change the exit status to 74, lost standard output does not.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::json_value;
using test_support::ProgramOptions;
using test_support::ProgramRun;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

std::string last_trace_event(const ProgramRun& run) {
  const auto lines = run.trace_lines();
  if (lines.empty()) return "<no trace>";
  return lines.back().substr(lines.back().find(' ') + 1);
}

struct OutputFault {
  const char* what;
  // Changes the options and the dump directory (DIR, made beforehand) before the run.
  std::function<void(ProgramOptions&, const std::string& dump)> make;
  int status;
  // The lines on standard error; DIR stands for the dump directory.
  std::vector<std::string> errors;
};

// The viewer asked for a missing picture: the program ends with 2.
TEST(HostFaults, LostOutputIsNamedAndOnlyLostRecordsChangeTheStatus) {
  const std::vector<OutputFault> faults{
      {"standard output a pipe whose reader has gone",
       [](ProgramOptions& options, const std::string&) { options.standard_output_closed = true; },
       2,
       {}},
      {"standard output a full device",
       [](ProgramOptions& options, const std::string&) { options.standard_output_file = "/dev/full"; },
       2,
       {"viewer: standard output: could not write: No space left on device"}},
      {"screen.png a directory",
       [](ProgramOptions&, const std::string& dump) { fs::create_directory(dump + "/screen.png"); },
       74,
       {"viewer: PC_DUMP: could not write DIR/screen.png: Is a directory"}},
      {"state.json and dac.bin a full device",
       [](ProgramOptions&, const std::string& dump) {
         fs::create_symlink("/dev/full", dump + "/state.json");
         fs::create_symlink("/dev/full", dump + "/dac.bin");
       },
       74,
       {"viewer: PC_DUMP: could not write DIR/state.json: No space left on device",
        "viewer: PC_DUMP: could not write DIR/dac.bin: No space left on device"}},
      {"the trace a full device",
       [](ProgramOptions& options, const std::string&) { options.environment["PC_TRACE"] = "/dev/full"; },
       74,
       {"viewer: PC_TRACE: could not write /dev/full: No space left on device"}},
  };
  for (const OutputFault& fault : faults) {
    SCOPED_TRACE(fault.what);
    const std::string dump = test_support::fresh_directory("lost_output");
    const std::string missing = dump + "/none.pcx";
    ProgramOptions options;
    options.environment["PC_KEYS"] = missing + "{enter}";
    options.environment["PC_DUMP"] = dump;
    fault.make(options, dump);
    const bool traced = options.environment.count("PC_TRACE") == 0;
    ProgramRun run = test_support::run_program("viewer", options);
    run.dump = dump;

    EXPECT_EQ(run.exit_code, fault.status) << run.standard_error;
    std::vector<std::string> errors;
    for (std::string line : fault.errors) {
      if (const auto at = line.find("DIR"); at != std::string::npos) line.replace(at, 3, dump);
      errors.push_back(line);
    }
    EXPECT_EQ(lines_of(run.standard_error), errors);
    // The program's own end, wherever it could be recorded.
    if (traced) {
      EXPECT_EQ(last_trace_event(run), "exit 2");
    }
    if (!fs::is_symlink(dump + "/state.json")) {
      EXPECT_EQ(json_value(run.state_json(), "exit_code"), "2");
    }
    if (!options.standard_output_closed && options.standard_output_file.empty()) {
      EXPECT_EQ(run.standard_output.substr(0, 18), "Runtime error 002 ");
    }
    fs::remove_all(dump);
  }
}

}  // namespace
