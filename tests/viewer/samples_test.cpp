// The sample pictures in samples/ and the PCX writer that made them: the
// committed files are what the generator makes today, each is a 320x200
// picture the viewer loads whole, and the writer's encoding follows the rules
// the viewer's decoder reads.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/pcx/pcx_writer.h"
#include "tools/pcx/sample_pictures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint16_t word(const Bytes& file, std::size_t at) {
  return static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
}

TEST(Samples, TheCommittedFilesAreWhatTheGeneratorMakes) {
  const auto samples = pcx::sample_pictures();
  std::size_t committed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(PC_SOURCE_DIR) + "/samples")) {
    if (entry.path().extension() == ".pcx") ++committed;
  }
  EXPECT_EQ(committed, samples.size()) << "samples/ holds files the generator does not make";
  for (const auto& sample : samples) {
    const Bytes file = read_file(std::string(PC_SOURCE_DIR) + "/samples/" + sample.name);
    EXPECT_TRUE(file == pcx::sample_file(sample))
        << sample.name << " differs from the generator's; regenerate with pcx_samples samples";
  }
}

TEST(Samples, EachIsA320x200PictureTheViewerLoadsWhole) {
  for (const auto& sample : pcx::sample_pictures()) {
    const Bytes file = pcx::sample_file(sample);
    EXPECT_LT(file.size(), 65000U) << sample.name;
    EXPECT_EQ(word(file, 4), 0) << sample.name;
    EXPECT_EQ(word(file, 6), 0) << sample.name;
    EXPECT_EQ(word(file, 8), 319) << sample.name;
    EXPECT_EQ(word(file, 10), 199) << sample.name;
    // Lower case, no blanks: a name the user types at the prompt as it is.
    for (const char c : sample.name) {
      EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || c == '.') << sample.name;
    }
  }
}

// The palette block: 0Ch and the default mode 13h palette in 8-bit components.
TEST(Samples, EachEndsWithTheDefaultPaletteBlock) {
  const Bytes file = pcx::sample_file(pcx::sample_pictures()[0]);
  ASSERT_GT(file.size(), 769U);
  const std::size_t block = file.size() - 769;
  EXPECT_EQ(file[block], 0x0C);
  EXPECT_EQ(file[block + 1 + 3 * 1 + 2], 170);  // colour 1: blue 42 -> 170
  EXPECT_EQ(file[block + 1 + 3 * 15], 255);     // colour 15: white
  EXPECT_EQ(file[block + 1 + 3 * 255], 0);      // 248-255: black
}

// --- the writer's encoding ---------------------------------------------

struct LineCase {
  const char* what;
  Bytes line;
  Bytes encoded;
};

TEST(PcxWriter, EncodesALineByTheRules) {
  const std::vector<LineCase> cases = {
      {"single pixels below C0h as they are", {0x01, 0x02, 0xBF}, {0x01, 0x02, 0xBF}},
      {"two alike stay single", {0x05, 0x05}, {0x05, 0x05}},
      {"three alike are a run", {0x05, 0x05, 0x05}, {0xC3, 0x05}},
      {"a value of C0h or more is a run of one", {0xC0, 0xFF}, {0xC1, 0xC0, 0xC1, 0xFF}},
      {"runs stop at 63", Bytes(64, 0x07), {0xFF, 0x07, 0x07}},
      {"126 alike are two full runs", Bytes(126, 0xD0), {0xFF, 0xD0, 0xFF, 0xD0}},
  };
  for (const auto& c : cases) {
    Bytes out;
    pcx::encode_line(c.line, out);
    EXPECT_EQ(out, c.encoded) << c.what;
  }
}

TEST(PcxWriter, EncodesEachLineOnItsOwnWithOddWidthsPadded) {
  const pcx::Image image = pcx::blank_image(3, 2, 0x09);
  const Bytes file = pcx::encode_picture(image, std::nullopt);
  EXPECT_EQ(word(file, 66), 4);  // BytesPerLine: even
  // Each line: its three 09h as a run, then the padding 0; no run crosses lines.
  EXPECT_EQ(Bytes(file.begin() + 128, file.end()), (Bytes{0xC3, 0x09, 0x00, 0xC3, 0x09, 0x00}));
}

TEST(PcxWriter, RawFilesCarryTheGivenBytes) {
  const Bytes data = {0xC0, 0x55, 0x01};
  const Bytes file = pcx::raw_file({0xFFFF, 1, 2, 3}, data);
  ASSERT_EQ(file.size(), 131U);
  EXPECT_EQ(file[0], 0x0A);
  EXPECT_EQ(word(file, 4), 0xFFFF);
  EXPECT_EQ(word(file, 6), 1);
  EXPECT_EQ(word(file, 8), 2);
  EXPECT_EQ(word(file, 10), 3);
  EXPECT_EQ(Bytes(file.begin() + 128, file.end()), data);
}

}  // namespace
