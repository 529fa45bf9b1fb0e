// The window front end lives in a module (build/pc-window.so) that the
// programs load only when a window is wanted: the programs themselves link
// no SDL or X library, and a program whose folder holds no module says it
// cannot open a window (status 69) however the library path or the current
// directory are set, or runs on without one where no window was demanded.
// Where the programs are linked statically (PC_STATIC_PROGRAMS), each hands
// a window run to its window build (build/viewer-window), which loads the
// module: the same holds of a program without its window build, and of the
// window build without the module.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

// The program's shared libraries as the dynamic loader resolves them.
std::string shared_libraries(const std::string& program) {
  std::string listing;
  std::FILE* ldd = ::popen(("ldd '" + program + "'").c_str(), "r");
  if (ldd == nullptr) return listing;
  char chunk[512];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, ldd)) > 0;) listing.append(chunk, got);
  ::pclose(ldd);
  return listing;
}

// The file a window run needs beside the program: the module, or the window build.
const std::string WINDOW_FILE = PC_STATIC_PROGRAMS ? "viewer-window" : "pc-window.so";

TEST(WindowModule, TheProgramsLinkNoSdlOrXLibrary) {
  EXPECT_TRUE(fs::exists(test_support::built_program("pc-window.so")));
  for (const std::string name : {"viewer", "automaton"}) {
    if (PC_STATIC_PROGRAMS) {
      const std::string libraries = shared_libraries(test_support::built_program(name));
      EXPECT_NE(libraries.find("statically linked"), std::string::npos) << name << ":\n" << libraries;
    }
    const std::string dynamic = PC_STATIC_PROGRAMS ? name + "-window" : name;
    const std::string libraries = shared_libraries(test_support::built_program(dynamic));
    ASSERT_NE(libraries.find("libc.so"), std::string::npos) << dynamic << ":\n" << libraries;
    for (const char* unwanted : {"SDL", "libX11", "wayland", "libxkb"}) {
      EXPECT_EQ(libraries.find(unwanted), std::string::npos) << dynamic << " links " << unwanted << ":\n"
                                                             << libraries;
    }
  }
}

struct Outcome {
  int status = -1;
  std::string standard_error;
  std::string folder;  // where the lone copy was
};

// A copy of the viewer (and of the files named) in a folder of its own (no
// module beside it or in ../lib/vga-programs from it), started
// from the build folder with the build folder on LD_LIBRARY_PATH too.
Outcome run_lone_viewer(const std::string& display_setting, const std::vector<std::string>& beside = {}) {
  const std::string folder = test_support::fresh_directory("lone_viewer");
  fs::copy_file(test_support::built_program("viewer"), folder + "/viewer");
  for (const std::string& file : beside)
    fs::copy_file(test_support::built_program(file), folder + "/" + file);
  const std::string build = fs::path(test_support::built_program("viewer")).parent_path().string();
  const std::string command = "cd '" + build + "' && env LD_LIBRARY_PATH='" + build +
                              "' DISPLAY=:0 PC_DISPLAY=" + display_setting +
                              " PC_CLOCK=virtual PC_KEYS='x{enter}' '" + folder +
                              "/viewer' </dev/null >/dev/null 2>'" + folder + "/stderr.txt'";
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.standard_error = test_support::read_whole(folder + "/stderr.txt");
  outcome.folder = fs::canonical(folder).string();
  fs::remove_all(folder);
  return outcome;
}

TEST(WindowModule, AMissingModuleCannotOpenAWindow) {
  const Outcome outcome = run_lone_viewer("window");
  EXPECT_EQ(outcome.status, 69);
  EXPECT_NE(outcome.standard_error.find("viewer: PC_DISPLAY=window: cannot open a window: "),
            std::string::npos)
      << outcome.standard_error;
  // Where it looked: beside itself, and where an install puts the module.
  EXPECT_NE(outcome.standard_error.find("no " + WINDOW_FILE + " in " + outcome.folder + " or " +
                                        outcome.folder + "/" PC_WINDOW_MODULE_FROM_EXECUTABLE "\n"),
            std::string::npos)
      << outcome.standard_error;
}

// auto with a desktop named but no module: no window, and the run goes on
// (no terminal either: the viewer runs headless and stops for want of a file).
TEST(WindowModule, AutoWithoutTheModuleRunsWithoutAWindow) {
  const Outcome outcome = run_lone_viewer("auto");
  EXPECT_EQ(outcome.status, 2) << outcome.standard_error;  // "x": no such file
  EXPECT_EQ(outcome.standard_error.find("window"), std::string::npos) << outcome.standard_error;
}

// The window build started in the static program's place, with its command
// line and environment: it looks for the module beside itself, and in auto
// goes on without a window, typing the script's keys.
TEST(WindowModule, TheWindowBuildTakesTheRunWithItsSettings) {
  if (!PC_STATIC_PROGRAMS) GTEST_SKIP() << "this build's programs load the module themselves";
  const Outcome window = run_lone_viewer("window", {"viewer-window"});
  EXPECT_EQ(window.status, 69) << window.standard_error;
  EXPECT_NE(
      window.standard_error.find("viewer: PC_DISPLAY=window: cannot open a window: no pc-window.so in " +
                                 window.folder + " or "),
      std::string::npos)
      << window.standard_error;
  const Outcome automatic = run_lone_viewer("auto", {"viewer-window"});
  EXPECT_EQ(automatic.status, 2) << automatic.standard_error;  // "x": no such file
  EXPECT_EQ(automatic.standard_error.find("window"), std::string::npos) << automatic.standard_error;
}

}  // namespace
