// Power-on refuses bad settings before the program starts: one line naming
// the setting on standard error, exit status 64, no dump, no trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/program_run.h"

namespace {

using test_support::ProgramOptions;
using test_support::run_program;

TEST(PowerOn, BadSettingsStopTheRunBeforeTheProgramStarts) {
  const std::string scratch = test_support::fresh_directory("power_on");
  struct Case {
    std::string setting;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"PC_DISPLAY", "vga"},
      {"PC_CLOCK", "fast"},
      {"PC_KEYS", "abc{entr}"},
      {"PC_KEYS", "{wait}"},
      {"PC_KEYS", "{polls 3"},
      {"PC_START_MODE", "12"},
      {"PC_START_ATTRIBUTE", "7"},
      {"PC_START_ATTRIBUTE", "G0"},
      {"PC_HEAP_BYTES", "-1"},
      {"PC_HEAP_BYTES", "99999999999"},
      {"PC_TERMINAL_GRAPHICS", "ascii"},
      {"PC_TERMINAL_COLOURS", "16"},
      {"PC_TRACE", scratch + "/no/such/dir/trace.txt"},
      {"PC_DUMP", "/proc/version"},
      {"PC_RECORD", scratch + "/run.png"},
      {"PC_RECORD", scratch + "/no/such/dir/run.gif"},
      {"PC_RECORD", scratch + "/folder.gif"},  // a directory
  };
  std::filesystem::create_directory(scratch + "/folder.gif");
  for (const auto& c : cases) {
    ProgramOptions options;
    options.environment[c.setting] = c.value;
    options.trace = false;
    const auto run = run_program("viewer", options);
    EXPECT_EQ(run.exit_code, 64) << c.setting << "=" << c.value;
    EXPECT_NE(run.standard_error.find(c.setting), std::string::npos) << run.standard_error;
    EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1)
        << run.standard_error;
    EXPECT_TRUE(run.standard_output.empty());
    if (c.setting != "PC_DUMP") {
      EXPECT_FALSE(std::filesystem::exists(run.dump + "/state.json"));
    }
  }
}

TEST(PowerOn, AScriptThatRunsOutOfKeysStopsWith124AndStillDumps) {
  ProgramOptions options;
  options.environment["PC_KEYS"] = "abc";
  const auto run = run_program("viewer", options);
  EXPECT_EQ(run.exit_code, 124);
  EXPECT_NE(run.standard_error.find("waits for a key"), std::string::npos);
  EXPECT_EQ(test_support::json_value(run.state_json(), "exit_code"), "124");
}

TEST(PowerOn, ADumpDirectoryIsCreatedWhenMissing) {
  ProgramOptions options;
  const std::string base = test_support::fresh_directory("power_on_dump");
  options.environment["PC_KEYS"] = "{break}";
  options.environment["PC_DUMP"] = base + "/new/dump";
  run_program("viewer", options);
  for (const char* name : {"state.json", "text.bin", "graphics.bin", "dac.bin", "screen.txt", "screen.png"}) {
    EXPECT_TRUE(std::filesystem::exists(base + "/new/dump/" + name)) << name;
  }
  EXPECT_EQ(std::filesystem::file_size(base + "/new/dump/graphics.bin"), 65536U);
  EXPECT_EQ(std::filesystem::file_size(base + "/new/dump/text.bin"), 32768U);
  EXPECT_EQ(std::filesystem::file_size(base + "/new/dump/dac.bin"), 768U);
}

}  // namespace
