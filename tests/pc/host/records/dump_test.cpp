// The dump: state.json and screen.txt as goldens, the binary files byte for
// byte, and the dump directory's faults made real on disk.
#include "pc/host/records/dump.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pc/screen/fonts.h"
#include "pc/screen/raster.h"
#include "pc/vga/default_palettes.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// Reads the file in binary, so line ends and zero bytes come back unchanged. A file that cannot be
// opened reads as an empty string; an empty result therefore does not prove that the file exists.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Takes the size explicitly, as the memory windows contain zero bytes that would end a C string
// early.
std::string as_string(const std::uint8_t* bytes, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

// Writes `characters` into text memory from `row` on, one row of `columns`
// after the other, each with attribute 41h (an "A" if it were read as a character).
void put_text(pc::Machine& machine, int row, const std::string& characters) {
  for (std::size_t i = 0; i < characters.size(); ++i) {
    // A cell is two bytes, character then attribute: row 49 of an 80-column screen starts at 49 *
    // 80 * 2 = 7840. The columns are read from the machine, so a test must set them before it
    // calls put_text.
    const std::size_t offset = (row * machine.columns + i) * 2;
    machine.text_memory[offset] = static_cast<std::uint8_t>(characters[i]);
    machine.text_memory[offset + 1] = 0x41;
  }
}

class DumpDirectoryTest : public testing::Test {
 protected:
  // Runs before each TEST_F, so each of them gets base_ set anew.
  void SetUp() override { base_ = test_support::fresh_directory("dump"); }
  fs::path base_;
};

// The cursor counts from 0 in the machine and from 1 in the JSON, so 4, 2 becomes 5, 3. Key words
// are printed low byte first: 1C0Dh is "0D 1C". In the output, quotes, backslashes and control
// characters are escaped, 7Fh included, while DBh and B0h become the CP437 block characters in
// UTF-8. The fields not set here show the values a new Machine has.
TEST(StateJson, TextModeWithKeysAndOutput) {
  auto machine = std::make_unique<pc::Machine>();
  machine->cursor_column = 4;
  machine->cursor_row = 2;
  // Microseconds in the machine, milliseconds with three decimals in the JSON: 4680123 becomes
  // 4680.123.
  machine->clock_us = 4680123;
  machine->keyboard_buffer = {0x1C0D, 0x1E61, 0x4800};
  machine->standard_output = "Hi \"x\" \\ \r\n\tA\x01\x1b[\x7f\xdb\xb0";
  EXPECT_EQ(pc::state_json(*machine, 3),
            "{\n"
            "  \"exit_code\": 3,\n"
            "  \"mode\": \"03\",\n"
            "  \"columns\": 80,\n"
            "  \"rows\": 25,\n"
            "  \"font_height\": 16,\n"
            "  \"cursor_column\": 5,\n"
            "  \"cursor_row\": 3,\n"
            "  \"cursor_shape\": \"0607\",\n"
            "  \"clock_ms\": 4680.123,\n"
            "  \"keys_waiting\": [\"0D 1C\", \"61 1E\", \"00 48\"],\n"
            "  \"stdout\": \"Hi \\\"x\\\" \\\\ \\r\\n\\tA\\u0001\\u001B[\\u007F█░\"\n"
            "}\n");
}

// The other ends of the ranges: the cursor in the last cell, no keys, no output. The mode is
// printed in hexadecimal, so 0x13 is "13" and not "19".
TEST(StateJson, GraphicsModeWithNothingWaiting) {
  auto machine = std::make_unique<pc::Machine>();
  machine->mode = 0x13;
  machine->columns = 40;
  machine->rows = 25;
  machine->font_height = 8;
  machine->cursor_column = 39;
  machine->cursor_row = 24;
  machine->cursor_shape = 0x2000;
  // Less than a millisecond: the fraction must be padded to three digits, 0.005 and not 0.5.
  machine->clock_us = 5;
  EXPECT_EQ(pc::state_json(*machine, 255),
            "{\n"
            "  \"exit_code\": 255,\n"
            "  \"mode\": \"13\",\n"
            "  \"columns\": 40,\n"
            "  \"rows\": 25,\n"
            "  \"font_height\": 8,\n"
            "  \"cursor_column\": 40,\n"
            "  \"cursor_row\": 25,\n"
            "  \"cursor_shape\": \"2000\",\n"
            "  \"clock_ms\": 0.005,\n"
            "  \"keys_waiting\": [],\n"
            "  \"stdout\": \"\"\n"
            "}\n");
}

// A screen of 6 by 3 shows that the text follows the machine's size. Each row keeps its trailing
// blanks and ends in a newline.
TEST(ScreenText, RowsOfColumnsWithCp437AsUtf8) {
  auto machine = std::make_unique<pc::Machine>();
  machine->columns = 6;
  machine->rows = 3;
  put_text(*machine, 0, "Hello ");
  put_text(*machine, 1, "\xc9\xcd\xcd\xbb  ");
  // The length is given because the text starts with a zero byte, which would otherwise make an
  // empty string. Character 00h must come out as a space, 01h and 03h as their CP437 pictures.
  put_text(*machine, 2, std::string("\x00\x01\x03 A\x00", 6));
  EXPECT_EQ(pc::screen_text(*machine),
            "Hello \n"
            "╔══╗  \n"
            " ☺♥ A \n");
}

// Only the last row is written, so all 49 above it must still appear as 80 spaces each. "last row"
// has 8 characters, and 72 spaces fill it up to 80.
TEST(ScreenText, EightyByFiftyKeepsTrailingBlanks) {
  auto machine = std::make_unique<pc::Machine>();
  machine->rows = 50;
  machine->font_height = 8;
  put_text(*machine, 49, "last row");
  const std::string text = pc::screen_text(*machine);
  std::string expected;
  for (int row = 0; row < 49; ++row) expected += std::string(80, ' ') + "\n";
  expected += "last row" + std::string(72, ' ') + "\n";
  EXPECT_EQ(text, expected);
}

TEST(ScreenText, EmptyInAGraphicsMode) {
  auto machine = std::make_unique<pc::Machine>();
  machine->mode = 0x13;
  // Text memory is filled on purpose: the mode, not an empty memory, must be what leaves the text
  // empty.
  put_text(*machine, 0, "not shown");
  EXPECT_EQ(pc::screen_text(*machine), "");
}

// Fills each memory with a pattern of its own, writes one dump and compares the files with the
// machine. The two text files are compared with state_json and screen_text, whose contents the
// tests above pin down.
TEST_F(DumpDirectoryTest, WritesAllSixFiles) {
  auto machine = std::make_unique<pc::Machine>();
  for (std::size_t i = 0; i < pc::TEXT_WINDOW_BYTES; ++i)
    machine->text_memory[i] = static_cast<std::uint8_t>(i * 7);
  // The shift binds tighter than the xor, so each block of 256 bytes has its own order: byte 0100h
  // is 01h where byte 0000h is 00h. A block written twice or in the wrong place would show.
  for (std::size_t i = 0; i < pc::GRAPHICS_WINDOW_BYTES; ++i) {
    machine->graphics_memory[i] = static_cast<std::uint8_t>(i ^ i >> 8);
  }
  // All values stay within 0 to 63, and the three colours follow different rules, so swapped ones
  // are noticed: register 70 is 6, 17, 57.
  for (std::size_t i = 0; i < pc::DAC_REGISTERS; ++i) {
    machine->dac[i] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i / 4),
                       static_cast<std::uint8_t>(63 - i % 64)};
  }
  machine->standard_output = "done\r\n";
  // write_dump returns one message for each file it could not write, so an empty list means that
  // all were written.
  EXPECT_EQ(pc::write_dump(*machine, 7, base_.string()), std::vector<std::string>{});

  EXPECT_EQ(read_file(base_ / "state.json"), pc::state_json(*machine, 7));
  EXPECT_EQ(read_file(base_ / "text.bin"), as_string(machine->text_memory.data(), 32768));
  EXPECT_EQ(read_file(base_ / "graphics.bin"), as_string(machine->graphics_memory.data(), 65536));
  const std::string dac = read_file(base_ / "dac.bin");
  // Three bytes for each of the 256 registers, in the order red, green, blue. It is an ASSERT
  // because the loop below indexes up to byte 767.
  ASSERT_EQ(dac.size(), 768u);
  for (std::size_t i = 0; i < pc::DAC_REGISTERS; ++i) {
    EXPECT_EQ(static_cast<std::uint8_t>(dac[i * 3]), machine->dac[i].red) << "register " << i;
    EXPECT_EQ(static_cast<std::uint8_t>(dac[i * 3 + 1]), machine->dac[i].green) << "register " << i;
    EXPECT_EQ(static_cast<std::uint8_t>(dac[i * 3 + 2]), machine->dac[i].blue) << "register " << i;
  }
  EXPECT_EQ(read_file(base_ / "screen.txt"), pc::screen_text(*machine));

  // A PNG: signature, then the IHDR chunk with width and height big-endian.
  const std::string png = read_file(base_ / "screen.png");
  // Signature 8 bytes, chunk length 4, chunk type 4, width 4 and height 4 make 24, as far as the
  // checks below read.
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // 80 columns of 9 pixels and 25 rows of 16. The length is explicit because the bytes begin with
  // zeros.
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\xd0\0\0\x01\x90", 8));  // 720 x 400
}

// The screen.png of a dump, read back: a text screen in a palette of the
// registers it shows (16 or fewer as a rule, four bits a pixel; 17 when
// no text colour shows the border's register 0), mode 13h in all 256. Each
// has rasterise's pixels and the bit depth its colours allow.
TEST_F(DumpDirectoryTest, ScreenPngHoldsTheRasterisedPixels) {
  // Builds a new machine at each call, because two cases start from this screen and the second one
  // then changes its palette.
  const auto text_machine = [] {
    auto machine = std::make_unique<pc::Machine>();
    machine->attribute_palette = pc::MODE03_ATTRIBUTE_PALETTE;
    // 80 * 25 cells of two bytes are 4000, so the pattern covers characters and attributes alike.
    for (std::size_t i = 0; i < 4000; ++i) machine->text_memory[i] = static_cast<std::uint8_t>(i * 13 / 3);
    for (std::size_t i = 0; i < machine->dac.size(); ++i)
      machine->dac[i] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(63 - i % 64),
                         static_cast<std::uint8_t>(i / 4)};
    return machine;
  };
  // The unique_ptr makes a Case movable but not copyable, hence the loop by reference below.
  struct Case {
    const char* name;
    std::unique_ptr<pc::Machine> machine;
    int bit_depth;
  };
  std::vector<Case> cases;
  cases.push_back({"text", text_machine(), 4});
  cases.push_back({"text, 17 registers", text_machine(), 8});
  // Registers 21h to 30h are sixteen different ones without register 0. The border adds that as a
  // seventeenth, one more than four bits can number. This must run before the next push_back,
  // while back() is still the second text case.
  for (std::size_t colour = 0; colour < 16; ++colour) {
    cases.back().machine->attribute_palette[colour] = static_cast<std::uint8_t>(0x21 + colour);
  }
  cases.push_back({"mode 13h", std::make_unique<pc::Machine>(), 8});
  pc::Machine& graphics = *cases.back().machine;
  graphics.mode = 0x13;
  graphics.columns = 40;
  graphics.font_height = 8;
  for (std::size_t i = 0; i < graphics.graphics_memory.size(); ++i)
    graphics.graphics_memory[i] = static_cast<std::uint8_t>(i * 7 / 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(pc::write_dump(*c.machine, 0, base_.string()), std::vector<std::string>{});
    const std::string path = (base_ / "screen.png").string();
    // libpng's simplified reader needs a zeroed structure with its version set before the first
    // call. That call reads the header, which gives the width and height the buffer is sized from.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
    // Asks for three bytes a pixel whatever the file stores, so palette files of four and eight
    // bits compare alike. The pixels land directly in Rgb888, which must therefore be three bytes
    // without padding.
    image.format = PNG_FORMAT_RGB;
    std::vector<pc::Rgb888> pixels(static_cast<std::size_t>(image.width) * image.height);
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0) << image.message;
    pc::RgbImage expected;
    // The dump has one picture of a blinking screen, and it must equal the one drawn with these
    // blink flags.
    pc::rasterise(*c.machine, pc::VGA_FONTS, pc::BlinkPhase{true, true}, expected);
    EXPECT_EQ(static_cast<int>(image.width), expected.width);
    // Equal vectors have equal sizes, so with the width checked above this covers the height as
    // well.
    EXPECT_EQ(pixels, expected.pixels);
    const std::string png = read_file(path);
    ASSERT_GE(png.size(), 25u);
    EXPECT_EQ(static_cast<int>(png[24]), c.bit_depth);  // IHDR: width, height, then the bit depth
  }
}

// A dump over an older, longer one: every file holds the new bytes and
// nothing of the old ones after them.
TEST_F(DumpDirectoryTest, AnOlderLongerDumpIsReplaced) {
  const char* const names[] = {"state.json", "text.bin",   "graphics.bin",
                               "dac.bin",    "screen.txt", "screen.png"};
  // 200000 bytes exceed even the 65536 of graphics.bin. Each stream is a temporary that closes at
  // the end of its statement, so the old bytes are in the files before the dump starts.
  for (const char* name : names) std::ofstream(base_ / name, std::ios::binary) << std::string(200000, 'x');
  auto machine = std::make_unique<pc::Machine>();
  put_text(*machine, 0, "new");
  EXPECT_EQ(pc::write_dump(*machine, 0, base_.string()), std::vector<std::string>{});
  EXPECT_EQ(read_file(base_ / "state.json"), pc::state_json(*machine, 0));
  EXPECT_EQ(read_file(base_ / "text.bin"), as_string(machine->text_memory.data(), 32768));
  EXPECT_EQ(read_file(base_ / "graphics.bin"), as_string(machine->graphics_memory.data(), 65536));
  EXPECT_EQ(fs::file_size(base_ / "dac.bin"), 768u);
  EXPECT_EQ(read_file(base_ / "screen.txt"), pc::screen_text(*machine));
  const std::string png = read_file(base_ / "screen.png");
  ASSERT_GE(png.size(), 12u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // The IEND chunk has length 0, its name and a checksum: 12 bytes. Finding it at the very end
  // shows that no old bytes follow the picture.
  EXPECT_EQ(png.substr(png.size() - 12), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));  // its last chunk
  // And a shorter one again: the file is cut to it.
  machine->mode = 0x13;
  EXPECT_EQ(pc::write_dump(*machine, 0, base_.string()), std::vector<std::string>{});
  // The dump before left 25 rows of 81 bytes here, 2025 in all; in a graphics mode none may
  // remain.
  EXPECT_EQ(fs::file_size(base_ / "screen.txt"), 0u);
}

TEST_F(DumpDirectoryTest, GraphicsModeScreenIs320By200AndNoText) {
  auto machine = std::make_unique<pc::Machine>();
  machine->mode = 0x13;
  machine->columns = 40;
  machine->font_height = 8;
  EXPECT_EQ(pc::write_dump(*machine, 0, base_.string()), std::vector<std::string>{});
  // Existence is checked apart from the size: screen.txt must be written even when it has nothing
  // to say.
  EXPECT_TRUE(fs::exists(base_ / "screen.txt"));
  EXPECT_EQ(fs::file_size(base_ / "screen.txt"), 0u);
  const std::string png = read_file(base_ / "screen.png");
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x01\x40\0\0\0\xc8", 8));  // 320 x 200
}

// Every file that could not be written is named, each in its own line; the
// others are still written.
TEST_F(DumpDirectoryTest, EachFileNotWrittenIsNamed) {
  auto machine = std::make_unique<pc::Machine>();
  const fs::path missing = base_ / "missing";
  std::vector<std::string> expected;
  for (const char* name : {"state.json", "text.bin", "graphics.bin", "dac.bin", "screen.txt", "screen.png"}) {
    expected.push_back("could not write " + (missing / name).string() + ": No such file or directory");
  }
  // write_dump does not create the directory, which is prepare_dump_directory's part. The messages
  // come in the order of the names above.
  EXPECT_EQ(pc::write_dump(*machine, 0, missing.string()), expected);

  // A directory in one file's place, and a full device behind another.
  fs::create_directory(base_ / "screen.png");
  // /dev/full opens without complaint and refuses the bytes afterwards, so this fault is found
  // only if the writing itself is checked. The directory in place of screen.png already fails at
  // the opening.
  fs::create_symlink("/dev/full", base_ / "text.bin");
  EXPECT_EQ(pc::write_dump(*machine, 0, base_.string()),
            (std::vector<std::string>{
                "could not write " + (base_ / "text.bin").string() + ": No space left on device",
                "could not write " + (base_ / "screen.png").string() + ": Is a directory"}));
  EXPECT_EQ(read_file(base_ / "state.json"), pc::state_json(*machine, 0));
}

TEST_F(DumpDirectoryTest, MissingDirectoryAndParentsAreCreated) {
  const fs::path directory = base_ / "a" / "b" / "dump";
  std::string error;
  ASSERT_TRUE(pc::prepare_dump_directory(directory.string(), error)) << error;
  EXPECT_TRUE(fs::is_directory(directory));
}

TEST_F(DumpDirectoryTest, AnExistingDirectoryIsKept) {
  std::ofstream(base_ / "old.txt") << "kept";
  std::string error;
  ASSERT_TRUE(pc::prepare_dump_directory(base_.string(), error)) << error;
  // The same directory with a slash at its end must be accepted too.
  ASSERT_TRUE(pc::prepare_dump_directory(base_.string() + "/", error)) << error;
  EXPECT_EQ(read_file(base_ / "old.txt"), "kept");
}

TEST_F(DumpDirectoryTest, AFileIsNotADirectory) {
  const fs::path file = base_ / "file";
  std::ofstream(file) << "x";
  std::string error;
  EXPECT_FALSE(pc::prepare_dump_directory(file.string(), error));
  EXPECT_EQ(error, "\"" + file.string() + "\" is not a directory");
}

TEST_F(DumpDirectoryTest, AFileInThePathCannotBeAParent) {
  const fs::path file = base_ / "file";
  std::ofstream(file) << "x";
  // A path that leads through a regular file: no directory can be made below it, and the system's
  // reason is passed on.
  const fs::path below = file / "dump";
  std::string error;
  EXPECT_FALSE(pc::prepare_dump_directory(below.string(), error));
  EXPECT_EQ(error, "cannot create directory \"" + below.string() + "\": Not a directory");
}

TEST_F(DumpDirectoryTest, AReadOnlyDirectoryCannotBeWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any directory";
  const fs::path directory = base_ / "read-only";
  fs::create_directory(directory);
  // Without the write permission the directory can be listed and entered, but no file can be
  // created in it.
  fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
  std::string error;
  EXPECT_FALSE(pc::prepare_dump_directory(directory.string(), error));
  EXPECT_EQ(error, "cannot write into directory \"" + directory.string() + "\": Permission denied");
  // Gives the owner full rights again. The checks above are EXPECTs, so this line is reached even
  // when one of them fails.
  fs::permissions(directory, fs::perms::owner_all);
}

}  // namespace
