// reset_machine_for_test(): one call leaves nothing of the run before it,
// neither in the machine (DOS's files and heap, the keyboard, the clock) nor
// in the run's host side (the key script's cursor, the trace, the recording, the
// settings).
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pc/bios/keyboard.h"
#include "pc/dos/files.h"
#include "pc/dos/process.h"
#include "pc/host/keys/key_feeder.h"
#include "pc/host/records/recording.h"
#include "pc/host/records/trace.h"
#include "pc/host/run/run_state.h"
#include "pc/host/run/settings.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"
#include "tests/support/program_run.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

Settings small_virtual_machine(const std::string& script) {
  Settings settings;
  settings.clock = ClockChoice::virtual_clock;
  settings.heap_bytes = 1000;
  std::string error;
  auto parsed = parse_key_script(script, error);
  EXPECT_TRUE(parsed) << error;
  if (parsed) settings.keys = *parsed;
  return settings;
}

TEST(MachineReset, LeavesNoFileHeapKeyScriptTraceRecordingOrClockBehind) {
  const fs::path directory = test_support::fresh_directory("machine_reset");
  const std::string file = (directory / "seven.bin").string();
  std::ofstream(file, std::ios::binary) << "1234567";
  const std::string trace = (directory / "trace.txt").string();
  const std::string recording = (directory / "run.gif").string();

  // A run under way: a trace, a recording, a file open, the heap used up, keys typed and
  // the script's rest held back by a gate.
  reset_machine_for_test();
  const Settings run_settings = small_virtual_machine("ab{wait 100}c");
  install_settings(run_settings);
  std::string error;
  ASSERT_TRUE(trace_open(trace, error)) << error;
  ASSERT_TRUE(recording_start(recording, error)) << error;
  recording_hold();
  ASSERT_TRUE(pc::recording().on);
  key_feeder_start(run_settings.keys);
  key_feeder_release();
  DosHandle handle = 0;
  ASSERT_EQ(dos_open(file, handle), 0);
  const int descriptor = machine().dos.open_files.at(handle);
  void* heap_block = dos_allocate(1000);
  ASSERT_NE(heap_block, nullptr);
  ASSERT_EQ(dos_allocate(1), nullptr);
  machine().clock_us = 50000;
  ASSERT_EQ(machine().keyboard_buffer.size(), 2U);
  ASSERT_TRUE(key_feeder_pending());

  reset_machine_for_test();

  // The machine: no file, no key, the clock at power-on, and the host's
  // descriptor behind the file closed.
  EXPECT_TRUE(machine().dos.open_files.empty());
  EXPECT_EQ(machine().dos.heap_used, 0U);
  const int flags = ::fcntl(descriptor, F_GETFD);
  const int why = errno;
  EXPECT_EQ(flags, -1);
  EXPECT_EQ(why, EBADF);
  EXPECT_TRUE(machine().keyboard_buffer.empty());
  EXPECT_EQ(machine().clock_us, 0U);
  // The host side: the trace written out and closed, the script gone, the
  // settings back to their defaults.
  EXPECT_FALSE(tracing());
  EXPECT_NE(test_support::read_whole(trace).find("file-open " + trace_quote(file) + " 0"), std::string::npos);
  EXPECT_FALSE(key_feeder_pending());
  EXPECT_EQ(key_feeder_next_time(), std::nullopt);
  // No recording any more, its file closed with the GIF's trailer, and
  // nothing left to finish at the next run's end.
  EXPECT_FALSE(pc::recording().on);
  const std::string gif = test_support::read_whole(recording);
  ASSERT_EQ(gif.rfind("GIF89a", 0), 0U);
  EXPECT_EQ(gif.back(), ';');
  std::string no_error;
  EXPECT_TRUE(recording_finish(no_error));
  EXPECT_EQ(no_error, "");
  EXPECT_EQ(settings().heap_bytes, DEFAULT_HEAP_BYTES);
  EXPECT_EQ(settings().clock, ClockChoice::real);

  // The next run starts as from power-on: the first file handle again, the
  // whole heap, and no key from the script before.
  install_settings(small_virtual_machine(""));
  DosHandle again = 0;
  ASSERT_EQ(dos_open(file, again), 0);
  EXPECT_EQ(again, handle);
  void* whole_heap = dos_allocate(1000);
  EXPECT_NE(whole_heap, nullptr);
  machine().clock_us = 1000000;
  EXPECT_FALSE(bios_key_waiting());

  reset_machine_for_test();
  std::free(heap_block);
  std::free(whole_heap);
  fs::remove_all(directory);
}

}  // namespace
}  // namespace pc
