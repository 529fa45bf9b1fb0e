// The install: `cmake --install BUILD --prefix P` into a temporary prefix,
// then the installed viewer opening its window under Xvfb (the module found
// from the executable's folder), its manual page rendered by man, and the
// installed bash completion completing options and their values.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/e2e/window/x_session.h"
#include "tests/support/program_run.h"

namespace window_e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One install for the tests of this program, made by the first that asks.
const std::string& installed_prefix() {
  static const std::string prefix = [] {
    std::string folder = test_support::lasting_directory("install") + "/prefix";
    const test_support::CommandRun install = test_support::run_command(
        "'" PC_CMAKE_COMMAND "' --install '" PC_BUILD_DIR "' --prefix '" + folder + "' >/dev/null");
    EXPECT_EQ(install.status, 0) << install.errors;
    return folder;
  }();
  return prefix;
}

// A command's standard output ("" when it failed), its errors in `errors`.
std::string output_of(const std::string& command, std::string& errors) {
  const std::string output = test_support::lasting_directory("install_output") + "/output.txt";
  const test_support::CommandRun run = test_support::run_command(command + " >'" + output + "'");
  errors = run.errors;
  return run.status == 0 ? test_support::read_whole(output) : std::string();
}

TEST(WindowInstall, PutsTheProgramsTheModuleTheManualsAndTheCompletions) {
  const std::string& prefix = installed_prefix();
  const std::string module = "/" PC_WINDOW_MODULE_INSTALL_DIR "/pc-window.so";
  for (const std::string path : {"/bin/viewer", "/bin/automaton", module.c_str(), "/share/man/man1/viewer.1",
                                 "/share/man/man1/automaton.1", "/share/bash-completion/completions/viewer",
                                 "/share/bash-completion/completions/automaton"}) {
    EXPECT_TRUE(fs::exists(prefix + path)) << path;
  }
}

TEST(WindowInstall, TheInstalledViewerOpensAWindow) {
  if (std::string tool = missing_tool(); !tool.empty()) {
    GTEST_SKIP() << tool << " is not installed (Debian packages xvfb and xdotool)";
  }
  const std::string& prefix = installed_prefix();
  VirtualDisplay display;
  ASSERT_TRUE(display.started()) << "Xvfb did not start";
  const std::string work = test_support::fresh_directory("window_install");
  // The default display choice: auto finds the window module from the installed executable.
  WindowProgram program(prefix + "/bin/viewer", display.name(), work, {{"PC_DISPLAY", "auto"}});
  const Window window = find_window(display.x(), "viewer", 15s);
  ASSERT_NE(window, 0u) << program.standard_error();
  // The introduction's title comes out of the black.
  double shown = 0;
  for (auto give_up = std::chrono::steady_clock::now() + 10s;
       shown == 0 && std::chrono::steady_clock::now() < give_up;) {
    shown = not_black(capture(display.x(), window), {0, 0, 640, 480});
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_GT(shown, 0.0) << "nothing drawn in the window";
  request_close(display.x(), window);
  EXPECT_EQ(program.wait_for_exit(10s), std::optional<int>(255)) << program.standard_error();
}

TEST(WindowInstall, ManRendersTheManualPages) {
  const std::string& prefix = installed_prefix();
  for (const std::string program : {"viewer", "automaton"}) {
    std::string errors;
    const std::string page = output_of("MANWIDTH=100 MAN_KEEP_FORMATTING= man --warnings -l '" + prefix +
                                           "/share/man/man1/" + program + ".1' | col -b",
                                       errors);
    EXPECT_EQ(errors, "") << program;
    for (const std::string part : {"NAME", "SYNOPSIS", "OPTIONS", "KEYS", "ENVIRONMENT", "EXIT STATUS"}) {
      EXPECT_NE(page.find("\n" + part + "\n"), std::string::npos) << program << ": no " << part << "\n"
                                                                  << page;
    }
    // The text as words, wherever man broke its lines.
    std::string words;
    for (const char character : page) {
      const bool blank = character == ' ' || character == '\n' || character == '\t';
      if (!blank || (!words.empty() && words.back() != ' ')) words += blank ? ' ' : character;
    }
    EXPECT_NE(words.find(program + " [OPTION]..."), std::string::npos) << page;
    EXPECT_NE(words.find("--display=VALUE"), std::string::npos) << page;
    EXPECT_NE(words.find("PC_DISPLAY auto (default), window, terminal, none: where the screen is shown"),
              std::string::npos)
        << page;
  }
}

// What the installed completion offers for a command line, as bash splits it
// ("=" a word of its own), completing its last word, in `directory`.
std::string completions(const std::string& words, const std::string& directory) {
  const test_support::TemporaryFolder folder("completion_script");
  const std::string script = folder.file("complete.sh");
  std::FILE* file = std::fopen(script.c_str(), "w");
  if (file == nullptr) return "(cannot write " + script + ")";
  std::fprintf(file,
               "source '%s/share/bash-completion/completions/viewer'\n"
               "COMP_WORDS=(%s)\nCOMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
               "_pc_complete_viewer\necho \"${COMPREPLY[*]}\"\n",
               installed_prefix().c_str(), words.c_str());
  std::fclose(file);
  std::string errors;
  const std::string replies = output_of("cd '" + directory + "' && bash '" + script + "'", errors);
  return replies + errors;
}

TEST(WindowInstall, TheCompletionCompletesOptionsAndTheirValues) {
  const test_support::TemporaryFolder folder("completion");
  fs::create_directory(folder.file("pictures"));
  std::fclose(std::fopen(folder.file("pictures/plasma.pcx").c_str(), "w"));
  struct Case {
    std::string words;
    std::string replies;
  };
  const Case cases[] = {
      {"viewer --disp", "--display"},
      {"viewer --display ''", "auto window terminal none"},
      {"viewer --display = t", "terminal"},
      {"viewer --terminal-colours = ''", "auto 24bit 256"},
      {"viewer --ver", "--version"},
      {"viewer --keys ''", ""},
      {"viewer pictures/pl", "pictures/plasma.pcx"},  // the picture: a file
      {"viewer --dump pic", "pictures"},              // a directory
  };
  for (const Case& c : cases) EXPECT_EQ(completions(c.words, folder.path()), c.replies + "\n") << c.words;
}

}  // namespace
}  // namespace window_e2e
