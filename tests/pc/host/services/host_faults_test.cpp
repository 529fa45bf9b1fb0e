// Faults of the host around a whole run, each made to happen for real: a
// standard output nobody reads, dump and trace files that cannot be written,
// a trace or recording into a pipe or FIFO whose reader goes away, start-up
// refusals into a closed standard error; reads that block (FIFOs) ended by
// Ctrl-Break from the key script; SIGTERM, SIGHUP, SIGINT and SIGQUIT during
// a pause and during a blocked read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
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
      // `PC_TRACE=/dev/stdout viewer | head -c 0`: the run is not ended by SIGPIPE.
      {"the trace standard output, a pipe whose reader has gone",
       [](ProgramOptions& options, const std::string&) {
         options.standard_output_closed = true;
         options.environment["PC_TRACE"] = "/dev/stdout";
       },
       74,
       {"viewer: PC_TRACE: could not write /dev/stdout: Broken pipe"}},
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

// --- reads that block ---------------------------------------------------------

// A FIFO in a fresh directory, and the writer the test keeps open without writing.
struct Fifo {
  std::string path = test_support::fresh_directory("fifo") + "/picture.pcx";
  int writer = -1;

  Fifo() { EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); }
  ~Fifo() {
    if (writer >= 0) ::close(writer);
    fs::remove_all(fs::path(path).parent_path());
  }
  // A writer that never writes, there before any reader (O_RDWR does not wait for one).
  void open_writer_now() { writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC); }
  // Waits until a reader has the FIFO open (a writer's open fails until then), then stays its writer.
  bool wait_for_reader() {
    for (int look = 0; look < 500 && writer < 0; ++look) {
      writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return writer >= 0;
  }
};

std::string plasma_picture() {
  return test_support::read_whole(std::string(PC_SOURCE_DIR) + "/samples/plasma.pcx");
}

std::vector<std::string> events_of(const ProgramRun& run) {
  std::vector<std::string> events;
  for (const auto& line : run.trace_lines()) {
    const std::string event = line.substr(line.find(' ') + 1);
    if (event.rfind("dac-", 0) != 0) events.push_back(event);
  }
  return events;
}

// A trace or recording into a FIFO whose reader takes its first 100 bytes
// and goes (`PC_TRACE=FIFO viewer & head -c 100 FIFO`). The picture's path is
// a FIFO too, written only once that reader has gone, so that the run still
// has output to write afterwards: the write fails, the file is named, the
// run goes on to its end (no key for the picture: 124), the dump is written
// and the status is 74.
TEST(HostFaults, AnOutputWhoseReaderGoesIsNamedAndTheRunEndsWith74) {
  const std::string picture = plasma_picture();
  for (const std::string setting : {"PC_TRACE", "PC_RECORD"}) {
    SCOPED_TRACE(setting);
    Fifo input;
    const std::string output = fs::path(input.path).parent_path().string() +
                               (setting == "PC_TRACE" ? "/trace.txt" : "/recording.gif");
    ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);
    ProgramOptions options;
    options.environment["PC_KEYS"] = input.path + "{enter}";
    options.environment[setting] = output;
    test_support::StartedProgram started = test_support::start_program("viewer", options);
    std::string taken;
    std::thread reader([&output, &taken] {
      const int fd = ::open(output.c_str(), O_RDONLY | O_CLOEXEC);
      char buffer[100];
      for (ssize_t got = 1; fd >= 0 && got > 0 && taken.size() < sizeof buffer;) {
        got = ::read(fd, buffer, sizeof buffer - taken.size());
        if (got > 0) taken.append(buffer, static_cast<std::size_t>(got));
      }
      if (fd >= 0) ::close(fd);
    });
    reader.join();
    EXPECT_EQ(taken.size(), 100U);
    ASSERT_TRUE(input.wait_for_reader());
    EXPECT_EQ(::write(input.writer, picture.data(), picture.size()), static_cast<ssize_t>(picture.size()));
    ::close(input.writer);
    input.writer = -1;
    const ProgramRun run = test_support::finish_program(started);

    EXPECT_EQ(run.exit_code, 74) << run.standard_error;
    EXPECT_EQ(run.standard_error, "viewer: " + setting + ": could not write " + output +
                                      ": Broken pipe\n"
                                      "viewer: the key script (PC_KEYS) has run out, and the program waits "
                                      "for a key that nothing else can type\n");
    EXPECT_EQ(json_value(run.state_json(), "exit_code"), "124");
    EXPECT_EQ(json_value(run.state_json(), "mode"), "13");
    if (setting != "PC_TRACE") {
      EXPECT_EQ(last_trace_event(run), "exit 124");
    }
  }
}

// A refusal at start-up said into a standard error whose reader has gone
// keeps its status.
TEST(HostFaults, StartUpRefusalsIntoAClosedStandardErrorKeepTheirStatus) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> settings;
    int status;
  };
  for (const Case& c : std::vector<Case>{{"a bad setting", {{"PC_CLOCK", "fast"}}, 64},
                                         {"no display for the window", {{"PC_DISPLAY", "window"}}, 69}}) {
    SCOPED_TRACE(c.what);
    ProgramOptions options;
    options.standard_error_closed = true;
    options.environment = c.settings;
    const ProgramRun run = test_support::run_program("viewer", options);
    EXPECT_EQ(run.exit_code, c.status);
  }
}

// The picture's read waits for the FIFO, the virtual clock running with the
// host's meanwhile; the script's Ctrl-Break, due 300 ms after the Enter at
// 4680 ms (the end of the introduction), ends it
// as at a key wait: the read delivers nothing, without error, and the
// console stops the program.
TEST(HostFaults, CtrlBreakFromTheScriptEndsAReadThatWaits) {
  struct Case {
    const char* what;
    bool writer;          // a writer that never writes
    bool standard_input;  // the empty path: the picture from standard input
  };
  for (const Case& c : std::vector<Case>{{"a FIFO nobody writes to", false, false},
                                         {"a FIFO whose writer never writes", true, false},
                                         {"standard input a FIFO whose writer never writes", true, true}}) {
    SCOPED_TRACE(c.what);
    Fifo fifo;
    if (c.writer) fifo.open_writer_now();
    ProgramOptions options;
    options.environment["PC_KEYS"] = (c.standard_input ? "" : fifo.path) + "{enter}{wait 4980}{break}";
    if (c.standard_input) options.standard_input_file = fifo.path;
    const ProgramRun run = test_support::run_program("viewer", options);
    EXPECT_EQ(run.exit_code, 255) << run.standard_error;
    const std::vector<std::string> events = events_of(run);
    ASSERT_GE(events.size(), 3U);
    EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
              (std::vector<std::string>{"file-read 65000 0 0", "break", "exit 255"}));
    EXPECT_EQ(json_value(run.state_json(), "clock_ms").substr(0, 5), "4980.");
  }
}

// What a writer sends in pieces, with pauses between, the one read request
// gathers up to its end: the whole picture.
TEST(HostFaults, AReadThatWaitsGathersWhatTheWriterSends) {
  Fifo fifo;
  ProgramOptions options;
  options.environment["PC_KEYS"] = fifo.path + "{enter}";
  test_support::StartedProgram started = test_support::start_program("viewer", options);
  ASSERT_TRUE(fifo.wait_for_reader());
  const std::string bytes = plasma_picture();
  ASSERT_EQ(bytes.size(), 38780U);
  for (std::size_t at = 0; at < bytes.size(); at += 10000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::size_t piece = std::min<std::size_t>(10000, bytes.size() - at);
    ASSERT_EQ(::write(fifo.writer, bytes.data() + at, piece), static_cast<ssize_t>(piece));
  }
  ::close(fifo.writer);
  fifo.writer = -1;
  const ProgramRun run = test_support::finish_program(started);
  EXPECT_EQ(run.exit_code, 124);  // the picture shown, no key to end it
  const std::vector<std::string> events = events_of(run);
  EXPECT_NE(std::find(events.begin(), events.end(), "file-read 65000 38780 0"), events.end());
}

// Started without a standard input: the empty path reads it as it would read
// /dev/null (nothing, no error), not from the machine's own trace file or
// signal pipe, which would otherwise take its number.
TEST(HostFaults, AClosedStandardInputReadsAsAnEmptyOne) {
  for (const bool traced : {true, false}) {
    SCOPED_TRACE(traced ? "with a trace" : "without a trace");
    ProgramOptions options;
    options.standard_input_closed = true;
    options.trace = traced;
    options.environment["PC_KEYS"] = "{enter}";
    const ProgramRun run = test_support::run_program("viewer", options);
    // The picture shown, nothing to end it.
    EXPECT_EQ(run.exit_code, 124) << run.standard_error << run.standard_output;
    EXPECT_EQ(run.standard_output, "");
    if (traced) {
      const std::vector<std::string> events = events_of(run);
      EXPECT_NE(std::find(events.begin(), events.end(), "file-read 65000 0 0"), events.end());
    }
  }
}

// --- the host's own endings ------------------------------------------------------

// SIGTERM, SIGHUP, SIGINT (Ctrl+C in the shell of a run without a terminal
// front end) and SIGQUIT end the run at once, through its own way out: the
// trace's "exit 128+N" (the trace written to its end), the dump, one line on
// standard error.
TEST(HostFaults, SignalsEndTheRunAtOnceWithTheDumpWritten) {
  struct Case {
    const char* what;
    int signal;
    bool in_read;  // else in the introduction's first pause, on the real clock
    const char* line;
  };
  for (const Case& c :
       std::vector<Case>{{"SIGTERM during a pause", SIGTERM, false, "SIGTERM"},
                         {"SIGHUP during a pause", SIGHUP, false, "SIGHUP (hang-up)"},
                         {"SIGINT during a pause", SIGINT, false, "SIGINT"},
                         {"SIGTERM during a read that waits", SIGTERM, true, "SIGTERM"},
                         {"SIGHUP during a read that waits", SIGHUP, true, "SIGHUP (hang-up)"},
                         {"SIGINT during a read that waits", SIGINT, true, "SIGINT"},
                         {"SIGQUIT during a pause", SIGQUIT, false, "SIGQUIT"},
                         {"SIGQUIT during a read that waits", SIGQUIT, true, "SIGQUIT"}}) {
    SCOPED_TRACE(c.what);
    Fifo fifo;
    ProgramOptions options;
    if (c.in_read) {
      options.environment["PC_KEYS"] = fifo.path + "{enter}";
    } else {
      options.environment["PC_CLOCK"] = "real";
    }
    test_support::StartedProgram started = test_support::start_program("viewer", options);
    if (c.in_read) {
      EXPECT_TRUE(fifo.wait_for_reader());
    } else {
      // Power-on makes the dump directory; the 800 ms pause follows at once.
      for (int look = 0; look < 250 && !fs::exists(started.run.dump); ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ::kill(started.pid, c.signal);
    const ProgramRun run = test_support::finish_program(started);

    const int status = 128 + c.signal;
    EXPECT_EQ(run.exit_code, status);
    EXPECT_EQ(run.standard_error, std::string("viewer: ended by ") + c.line + "\n");
    EXPECT_EQ(last_trace_event(run), "exit " + std::to_string(status));
    const std::string state = run.state_json();
    EXPECT_EQ(json_value(state, "exit_code"), std::to_string(status));
    const std::vector<std::string> events = events_of(run);
    if (c.in_read) {
      // Opened, never read: the read was still waiting.
      ASSERT_GE(events.size(), 2U);
      EXPECT_EQ(events[events.size() - 2], "file-open \"" + fifo.path + "\" 0");
    } else {
      EXPECT_LT(std::stod(json_value(state, "clock_ms")), 4680.0);
      EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const std::string& e) {
        return e.find("copy-text") != std::string::npos;
      }));
    }
  }
}

}  // namespace
