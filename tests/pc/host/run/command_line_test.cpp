// The executables' command line, read before power-on: help and version,
// refusals with the usage, options standing in for settings, the viewer's
// picture path typed at its prompt; and a run with nowhere to show its
// screen, which stops unless keys are scripted.
#include "pc/host/run/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pc/host/run/exit_status.h"
#include "pc/host/run/settings.h"
#include "tests/support/program_run.h"

namespace {

using test_support::ProgramOptions;
using test_support::run_program;

std::string sample(const std::string& name) {
  return std::string(PC_SOURCE_DIR) + "/samples/" + name;
}

int lines_of(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CommandLine, HelpAndVersionGoToStandardOutputAndExitZero) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::string starts;
  };
  const std::vector<Case> cases = {
      {"viewer", {"--help"}, "usage: viewer [OPTION]... [PICTURE]\n"},
      {"viewer", {"-h"}, "usage: viewer [OPTION]... [PICTURE]\n"},
      {"automaton", {"--help"}, "usage: automaton [OPTION]...\n"},
      // Help wins over what follows it, bad or not.
      {"automaton", {"--display=none", "-h", "--bogus"}, "usage: automaton [OPTION]...\n"},
      {"viewer", {"--version"}, "viewer 1."},
      {"automaton", {"--version"}, "automaton 1."},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    options.arguments = c.arguments;
    options.trace = false;
    const auto run = run_program(c.program, options);
    EXPECT_EQ(run.exit_code, 0) << c.program << " " << c.arguments[0] << ": " << run.standard_error;
    EXPECT_EQ(run.standard_output.rfind(c.starts, 0), 0U) << run.standard_output;
    EXPECT_EQ(run.standard_error, "");
    EXPECT_FALSE(std::filesystem::exists(run.dump + "/state.json")) << "the program ran";
  }
}

TEST(CommandLine, HelpThatCannotBeWrittenIsSaid) {
  ProgramOptions options;
  options.arguments = {"--help"};
  options.standard_output_file = "/dev/full";
  options.trace = false;
  const auto run = run_program("viewer", options);
  EXPECT_EQ(run.exit_code, 74);
  EXPECT_EQ(run.standard_error, "viewer: the help could not be written: No space left on device\n");
}

// The help names every setting with exactly the values the settings' reader
// takes: each choice it lists is accepted.
TEST(CommandLine, TheHelpListsTheSettingsAsTheReaderTakesThem) {
  const std::string help = pc::help_text("viewer");
  for (const pc::SettingDescription& setting : pc::setting_descriptions()) {
    EXPECT_NE(help.find("  " + setting.name + " "), std::string::npos) << setting.name;
    EXPECT_NE(help.find("  " + pc::option_of_setting(setting.name) + "=VALUE"), std::string::npos)
        << setting.name;
    for (const std::string_view choice : setting.choices) {
      std::string error;
      const auto nothing = [](const char*) -> std::optional<std::string> { return std::nullopt; };
      EXPECT_TRUE(pc::read_settings(nothing, {{setting.name, std::string(choice)}}, error).has_value())
          << setting.name << "=" << choice << ": " << error;
      EXPECT_NE(help.find(std::string(choice)), std::string::npos) << choice;
    }
  }
}

// The help's exit statuses name every status the machine or the host ends a
// run with, the host's signals' among them.
TEST(CommandLine, TheHelpListsEveryExitStatusOfTheMachine) {
  const std::string help = pc::help_text("automaton");
  const std::string statuses = help.substr(help.find("\nExit status:\n"));
  const int machine_statuses[]{pc::EXIT_BAD_SETTING,  pc::EXIT_NO_DISPLAY,    pc::EXIT_LOST_OUTPUT,
                               pc::EXIT_NO_MORE_KEYS, pc::EXIT_WINDOW_CLOSED, pc::EXIT_HANG_UP,
                               128 + SIGINT,          128 + SIGQUIT,          128 + SIGTERM};
  for (const int status : machine_statuses) {
    const std::string number = std::to_string(status);
    const bool listed = statuses.find("  " + number + " ") != std::string::npos ||
                        statuses.find("  " + number + ",") != std::string::npos ||
                        statuses.find(", " + number + ",") != std::string::npos ||
                        statuses.find(", " + number + " ") != std::string::npos;
    EXPECT_TRUE(listed) << status << " missing from:\n" << statuses;
  }
}

TEST(CommandLine, ABadCommandLineIsRefusedWithTheUsage) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::string first_line;
    bool with_usage;
  };
  const std::string long_path(127, 'a');
  const std::vector<Case> cases = {
      {"viewer", {"--bogus"}, "viewer: unknown option \"--bogus\"", true},
      {"viewer", {"-x"}, "viewer: unknown option \"-x\"", true},
      {"automaton", {"--bogus=1"}, "automaton: unknown option \"--bogus\"", true},
      {"automaton",
       {"samples/plasma.pcx"},
       "automaton: takes no arguments, only options: \"samples/plasma.pcx\"",
       true},
      {"viewer", {"a.pcx", "b.pcx"}, "viewer: one picture path at most: \"b.pcx\"", true},
      {"viewer", {"--display"}, "viewer: option --display needs a value (--display=VALUE)", true},
      // A value the setting refuses: the setting's own line.
      {"viewer",
       {"--display", "vga"},
       "viewer: PC_DISPLAY: bad value \"vga\"; accepted: auto, window, terminal, none",
       false},
      {"viewer",
       {"--keys=abc}"},
       "viewer: PC_KEYS: stray \"}\" at position 4 (a \"}\" is typed as \"}}\")",
       false},
      // Paths the prompt cannot take: a character no key types there, one
      // the PC's code page does not have, a name that is no UTF-8, too long a line.
      {"viewer",
       {"a\tb"},
       "viewer: the picture path \"a\\x09b\" cannot be typed at the prompt: character 2 is a control "
       "character, which no key types there",
       false},
      {"viewer",
       {"\xE6\x97\xA5.pcx"},
       "viewer: the picture path \"\xE6\x97\xA5.pcx\" cannot be typed at the prompt: it holds a character "
       "that code page 437, the PC's, does not have",
       false},
      {"viewer",
       {"caf\xE9.pcx"},
       "viewer: the picture path \"caf\xE9.pcx\" cannot be typed at the prompt: it holds a character that "
       "code page 437, the PC's, does not have",
       false},
      {"viewer",
       {long_path},
       "viewer: the picture path \"" + long_path +
           "\" cannot be typed at the prompt: 127 characters, and the prompt takes at most 126",
       false},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    options.arguments = c.arguments;
    options.trace = false;
    const auto run = run_program(c.program, options);
    EXPECT_EQ(run.exit_code, 64) << c.first_line;
    EXPECT_EQ(run.standard_error.substr(0, run.standard_error.find('\n')), c.first_line);
    if (c.with_usage) {
      EXPECT_EQ(lines_of(run.standard_error), 2) << run.standard_error;
      EXPECT_NE(run.standard_error.find("\nusage: " + c.program + " [OPTION]..."), std::string::npos);
    } else {
      EXPECT_EQ(lines_of(run.standard_error), 1) << run.standard_error;
    }
    EXPECT_EQ(run.standard_output, "");
    EXPECT_FALSE(std::filesystem::exists(run.dump + "/state.json")) << "the program ran";
  }
}

// The path is typed at the prompt once the program first reads a key, then
// Enter; the keys of PC_KEYS come after it.
TEST(CommandLine, TheViewersPictureIsTypedAtThePrompt) {
  ProgramOptions options;
  options.environment["PC_KEYS"] = "q";
  options.arguments = {sample("palette.pcx")};
  const auto run = run_program("viewer", options);
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  std::string typed;
  bool prompt_shown = false;
  for (const std::string& line : run.trace_lines()) {
    if (line.find(" copy-text 4000") != std::string::npos) prompt_shown = true;
    if (line.find(" key ") != std::string::npos) {
      EXPECT_TRUE(prompt_shown) << "a key read before the logo screen and prompt: " << line;
      typed += static_cast<char>(std::stoi(line.substr(line.find(" key ") + 5, 2), nullptr, 16));
    }
  }
  EXPECT_EQ(typed, sample("palette.pcx") + "\rq");
  const std::vector<std::string> lines = run.trace_lines();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) {
                           return line.find("file-open \"" + sample("palette.pcx") + "\" 0") !=
                                  std::string::npos;
                         }),
            lines.end());
}

// A host name with characters of the PC's own code page: typed as their
// CP437 codes (scan code 0, as an Alt+keypad entry gives them), and the
// host's file of that name opened.
TEST(CommandLine, APathInThePcsCodePageIsTypedInIt) {
  const std::string folder = test_support::fresh_directory("code_page_path");
  const std::string path = folder + "/caf\xC3\xA9 \xC2\xBD.pcx";  // café ½.pcx
  std::filesystem::copy_file(sample("palette.pcx"), path);
  ProgramOptions options;
  options.environment["PC_KEYS"] = "q";
  options.arguments = {path};
  const auto run = run_program("viewer", options);
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const std::vector<std::string> lines = run.trace_lines();
  const auto has = [&lines](const std::string& text) {
    return std::find_if(lines.begin(), lines.end(), [&text](const std::string& line) {
             return line.find(text) != std::string::npos;
           }) != lines.end();
  };
  EXPECT_TRUE(has(" key 82 00")) << "é";
  EXPECT_TRUE(has(" key AB 00")) << "½";
  EXPECT_TRUE(has("file-open \"" + folder + "/caf\\x82 \\xAB.pcx\" 0"));
}

TEST(CommandLine, AMissingPictureEndsAsWhenTyped) {
  ProgramOptions options;
  options.arguments = {sample("no-such.pcx")};
  const auto typed_run = run_program("viewer", options);
  ProgramOptions typing;
  typing.environment["PC_KEYS"] = sample("no-such.pcx") + "{enter}";
  const auto keyed_run = run_program("viewer", typing);
  EXPECT_EQ(typed_run.exit_code, 2);
  EXPECT_EQ(typed_run.standard_output, keyed_run.standard_output);
  EXPECT_EQ(typed_run.screen_rows(), keyed_run.screen_rows());
}

TEST(CommandLine, OptionsStandInForTheirSettings) {
  ProgramOptions options;
  // The environment says one thing, the options another: the options count
  // (no heap for the picture: "not enough memory").
  options.environment["PC_HEAP_BYTES"] = "589824";
  options.environment["PC_KEYS"] = "{esc}";
  options.arguments = {"--heap-bytes=0", "--keys", "x{enter}"};
  const auto run = run_program("viewer", options);
  EXPECT_EQ(run.exit_code, 203) << run.standard_error;
  EXPECT_NE(run.standard_output.find("Runtime error 203"), std::string::npos) << run.standard_output;
}

// auto with no window and no terminal: headless only where a key script is
// given; otherwise one line with both reasons, exit 69, before the program
// starts. The viewer's picture path alone is no key script: the picture
// would then wait for a key no one can type.
TEST(CommandLine, NowhereToShowTheScreenStopsTheRunUnlessKeysAreScripted) {
  struct Case {
    std::string program;
    std::map<std::string, std::string> environment;
    std::vector<std::string> arguments;
    int status;
    std::string reasons;  // in the line, after "no window (" and "no terminal ("
  };
  const std::vector<Case> cases = {
      {"automaton",
       {{"PC_DISPLAY", "auto"}},
       {},
       69,
       "no window (neither DISPLAY nor WAYLAND_DISPLAY names a graphical display) and no terminal (neither "
       "standard input nor standard output is a terminal)"},
      {"viewer", {{"PC_DISPLAY", "auto"}}, {sample("plasma.pcx")}, 69, "no terminal (neither standard input"},
      {"viewer",
       {{"PC_DISPLAY", "auto"}, {"DISPLAY", ":1"}, {"SDL_VIDEODRIVER", "offscreen"}},
       {},
       69,
       "no window (no graphical display can be opened: SDL_VIDEODRIVER is \"offscreen\""},
      {"viewer", {{"PC_DISPLAY", "auto"}, {"PC_KEYS", "x{enter}"}}, {}, 2, ""},
      {"viewer", {{"PC_DISPLAY", "auto"}, {"PC_KEYS", "x"}}, {sample("plasma.pcx")}, 0, ""},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    options.environment = c.environment;
    options.arguments = c.arguments;
    const auto run = run_program(c.program, options);
    EXPECT_EQ(run.exit_code, c.status) << c.program << ": " << run.standard_error;
    if (c.status != 69) continue;
    EXPECT_EQ(run.standard_error.rfind(c.program + ": nowhere to show the screen: no window (", 0), 0U)
        << run.standard_error;
    EXPECT_NE(run.standard_error.find(c.reasons), std::string::npos) << run.standard_error;
    EXPECT_EQ(lines_of(run.standard_error), 1) << run.standard_error;
    EXPECT_FALSE(std::filesystem::exists(run.dump + "/state.json")) << "the program ran";
  }
}

}  // namespace
