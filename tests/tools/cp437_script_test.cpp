// The page's table of code page 437 as the build writes it: every code's
// character, as the machine's table has it, in a JavaScript string literal
// (the quote, the backslash and the no-break space of FFh escaped).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pc/screen/cp437.h"
#include "tests/support/program_run.h"
#include "tests/support/temporary_folder.h"

namespace {

// The writer takes the output path as its one argument, unquoted, so the path must hold no spaces
// or shell characters.
test_support::CommandRun run_writer(const std::string& output) {
  return test_support::run_command(std::string(PC_BUILD_DIR) + "/tools/cp437_script/cp437_script_writer " +
                                   output);
}

// The strings of the CP437 array, their escapes undone.
std::vector<std::string> table_strings(const std::string& script) {
  const std::size_t start = script.find("const CP437 = Object.freeze([");
  // When the opening is not found, this search starts at npos and fails too, and the caller gets
  // an empty list.
  const std::size_t end = script.find("]);", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  const std::string table = script.substr(start, end - start);
  // A backslash is matched together with the character after it, so the escaped quote in "\"" does
  // not end its literal.
  const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  std::vector<std::string> strings;
  for (auto match = std::sregex_iterator(table.begin(), table.end(), literal);
       match != std::sregex_iterator(); ++match) {
    std::string text = (*match)[1];
    // Only the three expected escapes are undone; a literal with another one keeps its backslash
    // and so fails the comparison with the machine's table.
    if (text == "\\\"" || text == "\\\\") text = text.substr(1);
    if (text == "\\u00A0") text = "\u00A0";
    strings.push_back(text);
  }
  return strings;
}

TEST(Cp437Script, HoldsEveryCodesCharacterInOrder) {
  const std::string directory = test_support::fresh_directory("cp437_script");
  const auto run = run_writer(directory + "/cp437.js");
  ASSERT_EQ(run.status, 0) << run.errors;
  std::ifstream in(directory + "/cp437.js", std::ios::binary);
  std::ostringstream script;
  script << in.rdbuf();
  const std::vector<std::string> strings = table_strings(script.str());
  // Must stop the test on a mismatch, since the loop below indexes all 256 entries.
  ASSERT_EQ(strings.size(), 256U) << script.str();
  for (unsigned code = 0; code < 256; ++code) {
    EXPECT_EQ(strings[code], pc::cp437_to_utf8(static_cast<std::uint8_t>(code)))
        << "code " << std::hex << code;
  }
  // The finished table must not leave its .partial file beside it.
  EXPECT_FALSE(std::filesystem::exists(directory + "/cp437.js.partial"));
}

// The folder "missing" is never made, so opening the output fails; the last check also shows that
// the writer did not create the folder itself.
TEST(Cp437Script, AFileItCannotWriteFailsLeavingNothing) {
  const std::string directory = test_support::fresh_directory("cp437_script");
  const std::string output = directory + "/missing/cp437.js";
  const auto run = run_writer(output);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "cp437_script_writer: cannot write " + output + ".partial\n");
  EXPECT_FALSE(std::filesystem::exists(directory + "/missing"));
}

}  // namespace
