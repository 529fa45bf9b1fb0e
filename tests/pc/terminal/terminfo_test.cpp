/*
 * Checks how the bce flag is read from a compiled terminfo entry, and how the entry is found from
 * environment variables. Entries built in memory cover the format, the system's own files confirm
 * it where they exist, and a temporary folder tree covers the search. That search gets its
 * variables through lookup, which reads a map the test fills, so the process's environment stays
 * untouched. Three results are kept apart: true, false, and nullopt for no usable entry.
 */
#include "pc/terminal/terminfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/temporary_folder.h"

namespace pc::terminal {
namespace {

// A compiled entry: the header, the names, `flags` booleans with bce as given.
std::string entry(int magic, int flags, bool bce) {
  const std::string names = "test|a test terminal";
  std::string bytes;
  // Six 16-bit header values, low byte first. The names' size counts the terminating null, so 21
  // here; the zeros declare no numbers and no strings.
  for (const int value : {magic, static_cast<int>(names.size() + 1), flags, 0, 0, 0}) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
  }
  bytes += names;
  bytes += '\0';
  // Flag 28 is bce. Flag 1 is set whatever bce is, so a reader that picks the wrong position can
  // be caught.
  for (int flag = 0; flag < flags; ++flag) bytes += static_cast<char>(flag == 28 ? bce : flag == 1);
  return bytes;
}

TEST(Terminfo, BceFlagOfACompiledEntry) {
  EXPECT_EQ(back_colour_erase_of(entry(0432, 38, true)), true);
  EXPECT_EQ(back_colour_erase_of(entry(01036, 38, true)), true);
  EXPECT_EQ(back_colour_erase_of(entry(0432, 43, false)), false);
  EXPECT_EQ(back_colour_erase_of(entry(0432, 20, true)), false);  // the flag is not among them
  EXPECT_EQ(back_colour_erase_of(entry(0433, 38, true)), std::nullopt);
  // The header takes 12 bytes and the names 21, so 40 bytes hold only 7 of the 38 flags declared:
  // a cut entry gives nullopt, unlike the short but whole one with 20 flags.
  EXPECT_EQ(back_colour_erase_of(entry(0432, 38, true).substr(0, 40)), std::nullopt);
  // The magic number 0432 alone (0x011A, low byte first), with the rest of the header absent.
  EXPECT_EQ(back_colour_erase_of("\x1a\x01"), std::nullopt);
}

// The system's own entries, where Debian's ncurses-base puts them.
TEST(Terminfo, TheSystemsXtermHasBceAndScreenNot) {
  if (!std::filesystem::exists("/lib/terminfo/x/xterm") || !std::filesystem::exists("/lib/terminfo/s/screen"))
    GTEST_SKIP() << "no terminfo entries for xterm and screen in /lib/terminfo (ncurses-base)";
  std::ifstream xterm("/lib/terminfo/x/xterm", std::ios::binary);
  std::ifstream screen("/lib/terminfo/s/screen", std::ios::binary);
  EXPECT_EQ(back_colour_erase_of(std::string(std::istreambuf_iterator<char>(xterm), {})), true);
  EXPECT_EQ(back_colour_erase_of(std::string(std::istreambuf_iterator<char>(screen), {})), false);
}

// Held outside the test because lookup is a plain function and can't capture a local map.
std::map<std::string, std::string>& variables() {
  static std::map<std::string, std::string> values;
  return values;
}
std::optional<std::string> lookup(const char* name) {
  const auto found = variables().find(name);
  if (found == variables().end()) return std::nullopt;
  return found->second;
}

// Looked for under TERMINFO by the first letter or its hexadecimal code; a
// TERM that would leave the folder names nothing.
TEST(Terminfo, EntryOfTermFromTheFolders) {
  const std::string folder = test_support::fresh_directory("terminfo");
  std::filesystem::create_directories(folder + "/own/q");
  // 70 is the hexadecimal code of 'p', the first letter of pterm.
  std::filesystem::create_directories(folder + "/own/70");
  std::ofstream(folder + "/own/q/qterm", std::ios::binary) << entry(0432, 38, false);
  std::ofstream(folder + "/own/70/pterm", std::ios::binary) << entry(0432, 38, true);
  std::ofstream(folder + "/own/q/broken", std::ios::binary) << "not an entry";
  // Assigning the whole map drops whatever it held before; bce_of then changes only TERM.
  variables() = {{"TERMINFO", folder + "/own"}, {"HOME", folder}, {"TERMINFO_DIRS", folder + "/none"}};
  const auto bce_of = [](const std::string& term) {
    variables()["TERM"] = term;
    return terminfo_back_colour_erase(lookup);
  };
  EXPECT_EQ(bce_of("qterm"), false);
  EXPECT_EQ(bce_of("pterm"), true);
  EXPECT_EQ(bce_of("no-such-terminal-here"), std::nullopt);
  EXPECT_EQ(bce_of("broken"), std::nullopt);
  // Joined to the folder for its first letter, this would be own/./../own/q/qterm, which does
  // exist, so nullopt shows that the name itself is refused.
  EXPECT_EQ(bce_of("../own/q/qterm"), std::nullopt);
  EXPECT_EQ(bce_of(".hidden"), std::nullopt);
  EXPECT_EQ(bce_of(""), std::nullopt);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pc::terminal
