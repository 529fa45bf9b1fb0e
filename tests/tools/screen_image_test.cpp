// The screen image compiler: a good file into bytes, each kind of bad file
// into an error at its line and column, and the tool's exit status.
#include "tools/screen_image/screen_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/screen/cp437.h"
#include "tests/support/program_run.h"

namespace {

using screen_image::parse_screen_image;

// Characters in UTF-8 count as one cell each.
int cells_of(const std::string& text) {
  // UTF-8 continuation bytes have the form 10xxxxxx; counting the other bytes counts characters.
  // "█▄·A" has 3 + 3 + 2 + 1 = 9 bytes and gives 4.
  int cells = 0;
  for (const char c : text) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return cells;
}

// A grid row of 80 cells: `start`, then `fill` up to the width.
std::string row(const std::string& start, char fill = ' ') {
  // `start` may hold at most 80 cells: beyond that the difference is negative and turns into an
  // enormous size_t. For "█▄·A" it adds 76 fill characters.
  return "|" + start + std::string(static_cast<std::size_t>(80 - cells_of(start)), fill) + "|\n";
}

// Has an entry with text after its value and one with lower-case hex, so both forms are tried
// wherever it is used. Later constants build on it, so it must stay above them: globals of one
// file are initialized in order.
const std::string LEGEND = "legend\n  F = 0F   white on black\n  g = 2f\n";

// A two-row image: "█▄·A" on white/green, then blanks.
const std::string GOOD = "# Two rows.\n" + LEGEND + "\ncharacters\n" + row("█▄·A") + row("") +
                         "attributes\n" + row("gFgF", 'F') + row("", 'F');

TEST(ScreenImageParse, GoodFileGivesCharacterAndAttributeOfEveryCell) {
  const auto result = parse_screen_image(GOOD);
  ASSERT_TRUE(result.image) << screen_image::format_diagnostic("good", result.errors.front());
  EXPECT_EQ(result.image->rows, 2);
  // 2 rows of 80 cells with 2 bytes each.
  ASSERT_EQ(result.image->bytes.size(), 320u);
  // Each cell is its character, then its attribute. "█▄·A" under "gFgF" gives DB 2F, DC 0F, FA 2F,
  // 41 0F, and then a blank, 20 0F.
  const std::vector<std::uint8_t> first = {0xDB, 0x2F, 0xDC, 0x0F, 0xFA, 0x2F, 0x41, 0x0F, 0x20, 0x0F};
  EXPECT_EQ(std::vector<std::uint8_t>(result.image->bytes.begin(), result.image->bytes.begin() + 10), first);
  // Byte 160 is the first cell of the second row, which is all blanks with attribute 0F.
  for (std::size_t at = 160; at < 320; at += 2) {
    EXPECT_EQ(result.image->bytes[at], 0x20) << at;
    EXPECT_EQ(result.image->bytes[at + 1], 0x0F) << at;
  }
}

TEST(ScreenImageParse, BlanksAroundBarsCommentsLineEndsAndLegendOrderDoNotMatter) {
  std::string text = "\xEF\xBB\xBF";  // a byte order mark
  text += "characters\r\n   " + row("█▄·A");
  // The last character is the line feed, so this goes between the closing bar and it. It has to
  // happen before more text is appended, while that row is still the end.
  text.insert(text.size() - 1, "   \r");  // blanks after the closing bar, CRLF
  // LEGEND now comes after the grids that use its letters, so the letters can be resolved only
  // once the whole file has been read.
  text +=
      "# a comment between rows\n\n" + row("") + "attributes\n\t" + row("gFgF", 'F') + row("", 'F') + LEGEND;
  const auto result = parse_screen_image(text);
  ASSERT_TRUE(result.image) << screen_image::format_diagnostic("text", result.errors.front());
  // The same picture spelled differently must give the same bytes as GOOD.
  EXPECT_EQ(result.image->bytes, parse_screen_image(GOOD).image->bytes);
}

TEST(ScreenImageParse, EveryCodePageGlyphIsAccepted) {
  // The glyphs of 01h-FEh (00h and FFh look like blanks and read as 20h).
  std::string glyphs;
  for (int code = 1; code < 0xFF; ++code) glyphs += pc::cp437_to_utf8(static_cast<std::uint8_t>(code));
  std::string text = LEGEND + "characters\n";
  std::string attributes = "attributes\n";
  // Starts at 0, 80, 160 and 240, which makes four rows; the last has codes 241 to 254 and 66
  // blanks from row(). Each needs an attribute row to match. The glyphs include '|' (7Ch) and '#'
  // (23h), which inside a row are ordinary cells.
  for (int first = 0; first < 254; first += 80) {
    std::string part;
    for (int code = first + 1; code <= std::min(first + 80, 254); ++code) {
      part += pc::cp437_to_utf8(static_cast<std::uint8_t>(code));
    }
    text += row(part);
    attributes += row("", 'F');
  }
  const auto result = parse_screen_image(text + attributes);
  ASSERT_TRUE(result.image) << screen_image::format_diagnostic("glyphs", result.errors.front());
  for (int code = 1; code < 0xFF; ++code) {
    // Code c is in cell c - 1, so its character byte is at 2 * (c - 1): code 81 opens the second
    // row, at byte 160.
    EXPECT_EQ(result.image->bytes[static_cast<std::size_t>(2 * (code - 1))], code);
  }
}

struct BadFile {
  // Only names the case in a failure's trace; it is not compared.
  const char* defect;
  std::string text;
  int line;
  // Counted from 1, with a row's opening bar as column 1. In "|FFx" the x is at 4. A wrong row
  // length is reported at the closing bar: 81 for 79 cells, 83 for 81. A missing bar is reported
  // just past the line's end, so "|  abc" gives 7.
  int column;
  // The bare message; format_diagnostic puts the file name and position in front.
  std::string message;
};

// LEGEND takes lines 1-3, so the grids start on line 4.
const std::vector<BadFile> BAD_FILES = {
    {"glyph with no code page 437 character",
     LEGEND + "characters\n" + row("ab☃") + "attributes\n" + row("", 'F'), 5, 4,
     "'☃' (U+2603) is not a code page 437 character"},
    {"tab in the picture", LEGEND + "characters\n" + row("ab\t") + "attributes\n" + row("", 'F'), 5, 4,
     "U+0009 is not a code page 437 character"},
    {"row one cell short", LEGEND + "characters\n" + row("").erase(1, 1) + "attributes\n" + row("", 'F'), 5,
     81, "the row has 79 cells; a row has 80"},
    {"row one cell long", LEGEND + "characters\n" + row("█") + "attributes\n" + row("gg", 'F').insert(1, "g"),
     7, 83, "the row has 81 cells; a row has 80"},
    {"letter not in the legend", LEGEND + "characters\n" + row("") + "attributes\n" + row("FFx", 'F'), 7, 4,
     "'x' is not in the legend"},
    {"row without its closing bar", LEGEND + "characters\n|  abc\n" + "attributes\n" + row("", 'F'), 5, 7,
     "the row does not end with '|'"},
    {"malformed UTF-8", LEGEND + "# ab\xC3(\ncharacters\n" + row("") + "attributes\n" + row("", 'F'), 4, 5,
     "invalid UTF-8: byte 28h does not continue a character"},
    {"stray UTF-8 continuation byte",
     LEGEND + "# ab\x80\ncharacters\n" + row("") + "attributes\n" + row("", 'F'), 4, 5,
     "invalid UTF-8: byte 80h cannot start a character"},
    {"UTF-8 cut short by the line end",
     LEGEND + "# ab\xE2\x82\ncharacters\n" + row("") + "attributes\n" + row("", 'F'), 4, 5,
     "invalid UTF-8: the line ends inside a character"},
    {"overlong UTF-8", LEGEND + "# ab\xC1\x81\ncharacters\n" + row("") + "attributes\n" + row("", 'F'), 4, 5,
     "invalid UTF-8: not the encoding of a character"},
    {"letter twice in the legend",
     LEGEND + "  F = 07\ncharacters\n" + row("") + "attributes\n" + row("", 'F'), 4, 3,
     "'F' is in the legend twice (first on line 2)"},
    {"legend entry without hex",
     LEGEND + "  h = green\ncharacters\n" + row("") + "attributes\n" + row("", 'F'), 4, 3,
     "a legend entry reads 'LETTER = HEX', for example 'F = 0F'"},
    {"legend symbol that is no letter",
     LEGEND + "  * = 07\ncharacters\n" + row("") + "attributes\n" + row("", 'F'), 4, 3,
     "'*' cannot stand for an attribute: use a letter or a digit"},
    {"fewer attribute rows", LEGEND + "characters\n" + row("") + row("") + "attributes\n" + row("", 'F'), 7,
     1, "1 attribute rows for 2 character rows"},
    {"no attribute grid", LEGEND + "characters\n" + row(""), 5, 1, "no 'attributes' grid"},
    {"no character grid", LEGEND + "attributes\n" + row("", 'F'), 5, 1, "no 'characters' grid"},
    {"grid row before any grid", row("") + GOOD, 1, 1,
     "a grid row outside the 'characters' and 'attributes' grids"},
    {"unknown line", "pictures\n" + LEGEND + "characters\n" + row("") + "attributes\n" + row("", 'F'), 1, 1,
     "expected 'legend', 'characters', 'attributes' or a grid row"},
    {"second characters section",
     LEGEND + "characters\n" + row("") + "characters\nattributes\n" + row("", 'F'), 6, 1,
     "a second 'characters' section (the first is on line 4)"},
};

TEST(ScreenImageParse, EachDefectIsReportedAtItsLineAndColumn) {
  for (const BadFile& bad : BAD_FILES) {
    SCOPED_TRACE(bad.defect);
    const auto result = parse_screen_image(bad.text);
    EXPECT_FALSE(result.image);
    // Exactly one error: a defect must not set off others, such as a row count mismatch after a
    // bad row. ASSERT, because the checks below index the list.
    ASSERT_EQ(result.errors.size(), 1u) << screen_image::format_diagnostic("bad", result.errors.back());
    EXPECT_EQ(result.errors[0].line, bad.line);
    EXPECT_EQ(result.errors[0].column, bad.column);
    EXPECT_EQ(result.errors[0].message, bad.message);
  }
}

TEST(ScreenImageParse, EveryDefectOfAFileIsReported) {
  const std::string text = LEGEND + "characters\n" + row("☃") + row("").erase(1, 1) + "attributes\n" +
                           row("y", 'F') + row("", 'F');
  const auto result = parse_screen_image(text);
  ASSERT_EQ(result.errors.size(), 3u);
  EXPECT_EQ(screen_image::format_diagnostic("art.txt", result.errors[0]),
            "art.txt:5:2: error: '☃' (U+2603) is not a code page 437 character");
  EXPECT_EQ(result.errors[1].line, 6);
  EXPECT_EQ(result.errors[2].line, 8);
}

TEST(ScreenImageEmit, DefinesTheImageOverItsBytes) {
  // Copies the image out, since the parse result it belongs to is gone at the end of the
  // statement.
  const auto image = *parse_screen_image(GOOD).image;
  const std::string source = screen_image::emit_cpp(image, "TEST_SCREEN", "test_screen.txt");
  EXPECT_NE(source.find("from test_screen.txt"), std::string::npos);
  EXPECT_NE(source.find("#include \"console/display.h\""), std::string::npos);
  EXPECT_NE(source.find("constexpr std::uint8_t CELLS[320] = {"), std::string::npos);
  EXPECT_NE(source.find("    // row 1\n    0xDB, 0x2F, 0xDC, 0x0F, 0xFA, 0x2F, 0x41, 0x0F, 0x20, 0x0F,"),
            std::string::npos);
  // A const at namespace scope is private to its source file unless declared extern first; this
  // line lets other files link to the image.
  EXPECT_NE(source.find("extern const ScreenImage TEST_SCREEN;\n"), std::string::npos);
  EXPECT_NE(source.find("const ScreenImage TEST_SCREEN = {CELLS, sizeof CELLS};\n"), std::string::npos);
}

// The symbol goes into the generated C++ as it is, so it has to be a valid name there: not empty,
// no digit first, no hyphen.
TEST(ScreenImageEmit, SymbolMustBeAnIdentifier) {
  EXPECT_TRUE(screen_image::is_identifier("LOGO_SCREEN"));
  EXPECT_TRUE(screen_image::is_identifier("_x1"));
  EXPECT_FALSE(screen_image::is_identifier(""));
  EXPECT_FALSE(screen_image::is_identifier("1X"));
  EXPECT_FALSE(screen_image::is_identifier("A-B"));
}

// The tool itself, as the build runs it.
test_support::CommandRun run_compiler(const std::string& input, const std::string& output) {
  // The arguments are input, output and symbol. The symbol is fixed, so the tests that compare the
  // output expect TEST_SCREEN in it.
  const std::string tool = std::string(PC_BUILD_DIR) + "/tools/screen_image/screen_image_compiler";
  return test_support::run_command(tool + " " + input + " " + output + " TEST_SCREEN");
}

void write_file(const std::string& path, const std::string& text) {
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the tool reads it. Binary mode keeps every byte as given.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ScreenImageCompiler, WritesTheSourceOfAGoodFile) {
  const std::string directory = test_support::fresh_directory("screen_image");
  write_file(directory + "/good.txt", GOOD);
  const auto run = run_compiler(directory + "/good.txt", directory + "/good.cpp");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  std::ifstream in(directory + "/good.cpp");
  std::ostringstream source;
  source << in.rdbuf();
  // The tool was given a full path, but the source names just "good.txt", so the generated text
  // does not depend on where the input lies.
  EXPECT_EQ(source.str(), screen_image::emit_cpp(*parse_screen_image(GOOD).image, "TEST_SCREEN", "good.txt"));
}

TEST(ScreenImageCompiler, ReportsErrorsWithFileLineAndColumnAndFails) {
  const std::string directory = test_support::fresh_directory("screen_image");
  const std::string input = directory + "/bad.txt";
  // Chosen by position: entry 4 is the letter missing from the legend, and the 7:4 and message
  // below belong to it. An entry inserted ahead of it shifts the index.
  write_file(input, BAD_FILES[4].text);
  const auto run = run_compiler(input, directory + "/bad.cpp");
  EXPECT_EQ(run.status, 1);
  // Errors carry the input path just as it was given on the command line, unlike the bare name in
  // generated source.
  EXPECT_EQ(run.errors, input + ":7:4: error: 'x' is not in the legend\n");
  EXPECT_FALSE(std::filesystem::exists(directory + "/bad.cpp"));
}

TEST(ScreenImageCompiler, FailsOnAMissingFile) {
  const std::string directory = test_support::fresh_directory("screen_image");
  const auto run = run_compiler(directory + "/none.txt", directory + "/none.cpp");
  EXPECT_EQ(run.status, 1);
  // There is no line or column here, because no text was read that they could point into.
  EXPECT_EQ(run.errors, directory + "/none.txt: error: cannot read the file\n");
}

}  // namespace
