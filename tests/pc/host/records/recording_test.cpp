// The recording (PC_RECORD=FILE.gif) of whole runs, decoded by Pillow
// (tests/pc/host/records/recording/check_recording.py): the viewer's fades frame by frame
// against its trace, a finished file on every way out, and a file that
// cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "tests/support/program_run.h"

namespace {

using test_support::ProgramOptions;
using test_support::run_program;

using test_support::check_recording;

TEST(Recording, TheViewersFadesFrameByFrameAsTheTraceHasThem) {
  // Headless on the virtual clock, to the prompt (no key comes: 124).
  const std::string folder = test_support::fresh_directory("recording_fades");
  ProgramOptions options;
  options.environment["PC_RECORD"] = folder + "/introduction.gif";
  const auto run = run_program("viewer", options);
  ASSERT_EQ(run.exit_code, 124) << run.standard_error;
  const auto check = check_recording(folder + "/introduction.gif", run.dump, run.trace_file);
  if (check.status == 77) GTEST_SKIP() << check.output;
  EXPECT_EQ(check.status, 0) << check.output;
}

TEST(Recording, IsFinishedOnEveryWayOut) {
  struct WayOut {
    const char* program;
    std::string keys;
    int status;
    const char* start_mode = "03";  // the first screen's: 720x540 frames, 640x480 from mode 13h
  };
  const WayOut WAYS_OUT[] = {
      {"viewer", PC_SOURCE_DIR "/samples/plasma.pcx{enter}{wait 500}x", 0},  // text, picture, text
      {"viewer", PC_SOURCE_DIR "/samples/mandel.pcx{enter}", 124, "13"},     // picture, text, picture
      {"viewer", "{wait 900}{break}", 255},
      {"viewer", "missing/plasma.pcx{enter}", 3},
      {"viewer", "", 124},
      {"automaton", "{polls 40}x", 0},
  };
  for (const WayOut& way : WAYS_OUT) {
    SCOPED_TRACE(std::string(way.program) + " " + way.keys + " from mode " + way.start_mode);
    const std::string folder = test_support::fresh_directory("recording_ways_out");
    ProgramOptions options;
    options.environment["PC_RECORD"] = folder + "/run.gif";
    options.environment["PC_KEYS"] = way.keys;
    options.environment["PC_START_MODE"] = way.start_mode;
    options.trace = false;
    const auto run = run_program(way.program, options);
    EXPECT_EQ(run.exit_code, way.status) << run.standard_error;
    const auto check = check_recording(folder + "/run.gif", run.dump);
    if (check.status == 77) GTEST_SKIP() << check.output;
    EXPECT_EQ(check.status, 0) << check.output;
  }
}

TEST(Recording, AFileThatCannotBeWrittenIsNamedAndTheRunExits74) {
  // The device that is always full opens, and fails only when written to.
  const std::string folder = test_support::fresh_directory("recording_full");
  const std::string full = folder + "/full.gif";
  std::filesystem::create_symlink("/dev/full", full);
  ProgramOptions options;
  options.environment["PC_RECORD"] = full;
  options.environment["PC_KEYS"] = "{wait 900}{break}";
  options.trace = false;
  const auto run = run_program("viewer", options);
  EXPECT_EQ(run.exit_code, 74);
  // Named as the trace and the dump name theirs ("PC_TRACE: could not write PATH: REASON").
  EXPECT_EQ(run.standard_error, "viewer: PC_RECORD: could not write " + full + ": No space left on device\n");
  // The program's own end is still what the dump says.
  EXPECT_EQ(test_support::json_value(run.state_json(), "exit_code"), "255");
}

}  // namespace
