// The programs are self-contained: with the console font folder hidden from
// the run (a tmpfs mounted over it in a mount namespace of the run's own, so
// nothing else on the machine sees it), the viewer draws its text screens and
// its picture into the dump and the recording exactly as with the folder there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* FONT_FOLDER = "/usr/share/consolefonts";
constexpr int CANNOT_MOUNT = 97;
constexpr int STILL_VISIBLE = 98;

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A shell script running the viewer headless with a key script, a dump and a
// recording in `work`, in an environment of nothing else; `hide_fonts` first
// mounts an empty tmpfs over the font folder.
fs::path write_run_script(const fs::path& work, bool hide_fonts) {
  std::ostringstream script;
  if (hide_fonts) {
    script << "mount -t tmpfs pc_test_hidden_fonts " << FONT_FOLDER << " || exit " << CANNOT_MOUNT << "\n"
           << "[ -z \"$(ls -A " << FONT_FOLDER << ")\" ] || exit " << STILL_VISIBLE << "\n";
  }
  script << "exec env -i PC_DISPLAY=none PC_CLOCK=virtual"
         << " PC_KEYS='" << PC_SOURCE_DIR << "/samples/plasma.pcx{enter}x'"
         << " PC_DUMP=" << (work / "dump") << " PC_RECORD=" << (work / "run.gif") << " "
         << test_support::built_program("viewer") << " </dev/null >" << (work / "stdout.txt") << " 2>"
         << (work / "stderr.txt") << "\n";
  fs::path path = work / "run.sh";
  std::ofstream(path) << script.str();
  return path;
}

TEST(NoFontFiles, TheViewerDrawsWithTheFontFolderHidden) {
  const std::string in_namespace = "unshare --mount --propagation private ";
  const auto probe = test_support::run_command(in_namespace + "true");
  if (probe.status != 0) GTEST_SKIP() << "no mount namespace can be made here: " << probe.errors;
  const fs::path hidden = test_support::fresh_directory("no_font_files");
  const fs::path shown = test_support::fresh_directory("with_font_files");
  const int hidden_status =
      test_support::run_command(in_namespace + "sh " + write_run_script(hidden, true).string()).status;
  if (hidden_status == CANNOT_MOUNT) GTEST_SKIP() << "no tmpfs can be mounted over " << FONT_FOLDER;
  ASSERT_NE(hidden_status, STILL_VISIBLE) << "the tmpfs did not hide " << FONT_FOLDER;
  EXPECT_EQ(hidden_status, 0) << read_whole(hidden / "stderr.txt");
  EXPECT_EQ(read_whole(hidden / "stderr.txt"), "");
  // The folder was hidden from that run only.
  EXPECT_FALSE(fs::is_empty(FONT_FOLDER));

  ASSERT_EQ(test_support::run_command("sh " + write_run_script(shown, false).string()).status, 0)
      << read_whole(shown / "stderr.txt");
  for (const char* name : {"dump/screen.png", "dump/text.bin", "dump/graphics.bin", "run.gif"}) {
    const std::string drawn = read_whole(hidden / name);
    EXPECT_FALSE(drawn.empty()) << name;
    EXPECT_TRUE(drawn == read_whole(shown / name)) << name << " differs with the font folder hidden";
  }
  fs::remove_all(hidden);
  fs::remove_all(shown);
}

}  // namespace
