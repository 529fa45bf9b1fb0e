// PNG files: written by png_file (indexed when the colours fit a palette),
// read back with libpng; the failures made real.
#include "pc/screen/png_file.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/temporary_folder.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

struct ReadBack {
  bool ok = false;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  std::vector<Rgb888> pixels;
};

ReadBack read_png(const std::string& path) {
  ReadBack result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return result;
  result.width = image.width;
  result.height = image.height;
  result.colour_type = static_cast<int>(image.format);
  image.format = PNG_FORMAT_RGB;
  result.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  if (png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr) == 0) return result;

  // The header as written: 8-bit RGB.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    result.bit_depth = png_get_bit_depth(png, info);
    result.colour_type = png_get_color_type(png, info);
    result.ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return result;
}

class PngFile : public ::testing::Test {
 protected:
  void SetUp() override { directory_ = test_support::fresh_directory("png_file"); }
  fs::path directory_;
};

RgbImage test_image(int width, int height) {
  RgbImage image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.pixels.push_back({static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 13),
                              static_cast<std::uint8_t>((x + y) ^ 0xA5)});
    }
  }
  return image;
}

TEST_F(PngFile, WritesAn8BitRgbImageThatReadsBackTheSame) {
  const RgbImage image = test_image(37, 23);
  const std::string path = (directory_ / "picture.png").string();
  std::string error;
  ASSERT_TRUE(write_png(path, image, error)) << error;
  const ReadBack back = read_png(path);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.width, 37u);
  EXPECT_EQ(back.height, 23u);
  EXPECT_EQ(back.bit_depth, 8);
  EXPECT_EQ(back.colour_type, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(back.pixels, image.pixels);
}

// Images of few colours, as every screen is, go as a palette of their colours
// and an index a pixel; one colour more than a palette holds, as RGB. Either
// way the pixels read back the same.
TEST_F(PngFile, AtMost256ColoursAreWrittenAsAnIndexedPicture) {
  struct Case {
    int colours;
    int colour_type;
  };
  for (const Case c : {Case{1, PNG_COLOR_TYPE_PALETTE}, Case{16, PNG_COLOR_TYPE_PALETTE},
                       Case{256, PNG_COLOR_TYPE_PALETTE}, Case{257, PNG_COLOR_TYPE_RGB}}) {
    RgbImage image{720, 400, {}};
    for (int i = 0; i < image.width * image.height; ++i) {
      const int colour = (i / 9 + i / 7200) % c.colours;  // runs of 9, shifted every 10 rows
      image.pixels.push_back({static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour / 2),
                              static_cast<std::uint8_t>(255 - colour / 3)});
    }
    const std::string path = (directory_ / "screen.png").string();
    std::string error;
    ASSERT_TRUE(write_png(path, image, error)) << error;
    const ReadBack back = read_png(path);
    ASSERT_TRUE(back.ok) << c.colours;
    EXPECT_EQ(back.colour_type, c.colour_type) << c.colours;
    EXPECT_EQ(back.bit_depth, 8) << c.colours;
    EXPECT_EQ(back.pixels, image.pixels) << c.colours;
  }
}

// A screen's rows repeat the row above (a character's scan lines, blank
// rows); the rows after a repeated one, a new colour among them, still read
// back as written.
TEST_F(PngFile, RowsLikeTheRowAboveReadBackTheSame) {
  RgbImage image{720, 400, {}};
  for (int y = 0; y < image.height; ++y) {
    const int band = y / 16;
    const bool cursor_line = y % 16 == 14 && band % 3 == 0;
    for (int x = 0; x < image.width; ++x) {
      const int colour = cursor_line ? 200 : (x / 9 + band) % (band + 1);
      image.pixels.push_back({static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(3 * colour),
                              static_cast<std::uint8_t>(band % 4)});
    }
  }
  const std::string path = (directory_ / "screen.png").string();
  std::string error;
  ASSERT_TRUE(write_png(path, image, error)) << error;
  const ReadBack back = read_png(path);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(back.pixels, image.pixels);
}

// An indexed picture drawn a row at a time reads back as its rows through
// its palette, whichever of its 256 colours the rows use; palette entries
// unused or one colour under two numbers change nothing. An empty size is
// refused.
TEST_F(PngFile, AnIndexedPictureDrawnRowByRowReadsBackThroughItsPalette) {
  std::array<Rgb888, DAC_REGISTERS> palette;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                  static_cast<std::uint8_t>(i / 2)};
  }
  palette[7] = palette[9];  // two numbers, one colour
  for (const auto& size : {std::pair{720, 400}, std::pair{320, 200}, std::pair{1, 1}}) {
    const int width = size.first;
    const int height = size.second;
    const auto number = [](int x, int y) { return static_cast<std::uint8_t>((x / 9 + y / 16 * 5) % 251); };
    const IndexedRows draw = [&](int y, std::uint8_t* out) {
      for (int x = 0; x < width; ++x) out[x] = number(x, y);
    };
    std::string png;
    std::string error;
    ASSERT_TRUE(indexed_png(width, height, palette, draw, png, error)) << error;
    const fs::path path = directory_ / "screen.png";
    std::ofstream(path, std::ios::binary) << png;
    const ReadBack back = read_png(path.string());
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.colour_type, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(back.width, static_cast<png_uint_32>(width));
    ASSERT_EQ(back.height, static_cast<png_uint_32>(height));
    std::vector<Rgb888> expected;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) expected.push_back(palette[number(x, y)]);
    EXPECT_EQ(back.pixels, expected) << width << "x" << height;
  }
  std::string png = "old";
  std::string error;
  EXPECT_FALSE(indexed_png(
      0, 1, palette, [](int, std::uint8_t*) {}, png, error));
  EXPECT_EQ(error, "the image is 0x1");
  EXPECT_EQ(png, "");
}

// A picture of at most 16 colours goes four bits a pixel, two to a byte:
// it reads back through its palette at even and odd widths (the last byte's
// low half unused), narrower and wider than the eight pixels paired at once.
// An empty size and a palette of none or more than 16 colours are refused.
TEST_F(PngFile, ASmallPaletteGoesFourBitsAPixel) {
  for (const std::size_t colours : {std::size_t{1}, std::size_t{5}, std::size_t{16}}) {
    std::vector<Rgb888> palette;
    for (std::size_t i = 0; i < colours; ++i) {
      palette.push_back({static_cast<std::uint8_t>(16 * i), static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>(i * i)});
    }
    for (const auto& size : {std::pair{720, 400}, std::pair{17, 3}, std::pair{5, 2}, std::pair{1, 1}}) {
      const int width = size.first;
      const int height = size.second;
      const auto place = [&](int x, int y) {
        return static_cast<std::uint8_t>((x * 7 + y * 3 + x / 5) % colours);
      };
      const IndexedRows draw = [&](int y, std::uint8_t* out) {
        for (int x = 0; x < width; ++x) out[x] = place(x, y);
      };
      std::string png;
      std::string error;
      ASSERT_TRUE(small_indexed_png(width, height, palette, draw, png, error)) << error;
      const fs::path path = directory_ / "small.png";
      std::ofstream(path, std::ios::binary) << png;
      const ReadBack back = read_png(path.string());
      ASSERT_TRUE(back.ok) << colours << " colours, " << width << "x" << height;
      EXPECT_EQ(back.colour_type, PNG_COLOR_TYPE_PALETTE);
      EXPECT_EQ(back.bit_depth, 4);
      std::vector<Rgb888> expected;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) expected.push_back(palette[place(x, y)]);
      EXPECT_EQ(back.pixels, expected) << colours << " colours, " << width << "x" << height;
    }
  }
  const IndexedRows nothing = [](int, std::uint8_t*) {};
  std::string png = "old";
  std::string error;
  EXPECT_FALSE(small_indexed_png(0, 4, {{1, 2, 3}}, nothing, png, error));
  EXPECT_EQ(error, "the image is 0x4");
  EXPECT_EQ(png, "");
  EXPECT_FALSE(small_indexed_png(4, 4, {}, nothing, png, error));
  EXPECT_EQ(error, "a palette of 0 colours is not one of 1 to 16");
  EXPECT_FALSE(small_indexed_png(4, 4, std::vector<Rgb888>(17), nothing, png, error));
  EXPECT_EQ(error, "a palette of 17 colours is not one of 1 to 16");
}

TEST_F(PngFile, AFullScreenPicture) {
  RgbImage image = test_image(720, 400);
  const std::string path = (directory_ / "screen.png").string();
  std::string error;
  ASSERT_TRUE(write_png(path, image, error)) << error;
  EXPECT_EQ(read_png(path).pixels, image.pixels);
  // Writing again replaces the file.
  image = test_image(320, 200);
  ASSERT_TRUE(write_png(path, image, error)) << error;
  const ReadBack back = read_png(path);
  EXPECT_EQ(back.width, 320u);
  EXPECT_EQ(back.pixels, image.pixels);
}

// Pixels that do not compress: the file is some 860 KB, made through many
// fillings of the compressor's output buffer, and reads back the same.
TEST_F(PngFile, AnImageThatDoesNotCompressReadsBackTheSame) {
  RgbImage image{720, 400, {}};
  std::uint32_t seed = 12345;
  for (int i = 0; i < image.width * image.height; ++i) {
    std::array<std::uint8_t, 3> bytes{};
    for (auto& byte : bytes) {
      seed = seed * 1103515245 + 12345;
      byte = static_cast<std::uint8_t>(seed >> 24);
    }
    image.pixels.push_back({bytes[0], bytes[1], bytes[2]});
  }
  const std::string path = (directory_ / "noise.png").string();
  std::string error;
  ASSERT_TRUE(write_png(path, image, error)) << error;
  EXPECT_GT(fs::file_size(path), 800000u);
  const ReadBack back = read_png(path);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.colour_type, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(back.pixels, image.pixels);
}

TEST_F(PngFile, ADirectoryPathFails) {
  std::string error;
  EXPECT_FALSE(write_png(directory_.string(), test_image(4, 4), error));
  EXPECT_EQ(error, "cannot write " + directory_.string() + ": is a directory");
}

TEST_F(PngFile, AMissingDirectoryFails) {
  const std::string path = (directory_ / "nowhere" / "screen.png").string();
  std::string error;
  EXPECT_FALSE(write_png(path, test_image(4, 4), error));
  EXPECT_EQ(error, "cannot write " + path + ": no such file or directory");
}

TEST_F(PngFile, APathThroughAFileFails) {
  std::string error;
  const std::string file = (directory_ / "file").string();
  ASSERT_TRUE(write_png(file, test_image(2, 2), error)) << error;
  const std::string path = file + "/screen.png";
  EXPECT_FALSE(write_png(path, test_image(4, 4), error));
  EXPECT_EQ(error, "cannot write " + path + ": not a directory");
}

TEST_F(PngFile, AnUnwritableDirectoryFails) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  fs::permissions(directory_, fs::perms::owner_read | fs::perms::owner_exec);
  const std::string path = (directory_ / "screen.png").string();
  std::string error;
  EXPECT_FALSE(write_png(path, test_image(4, 4), error));
  EXPECT_EQ(error, "cannot write " + path + ": permission denied");
}

TEST_F(PngFile, AFullDeviceFails) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string error;
  EXPECT_FALSE(write_png("/dev/full", test_image(64, 64), error));
  EXPECT_EQ(error, "cannot write /dev/full: no space left on device");
}

TEST_F(PngFile, AnImageWhosePixelsDoNotMatchItsSizeFails) {
  RgbImage image = test_image(4, 4);
  image.pixels.pop_back();
  const std::string path = (directory_ / "bad.png").string();
  std::string error;
  EXPECT_FALSE(write_png(path, image, error));
  EXPECT_EQ(error, "cannot write " + path + ": the image is 4x4 with 15 pixels");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(write_png(path, RgbImage{}, error));
  EXPECT_EQ(error, "cannot write " + path + ": the image is 0x0 with 0 pixels");
}

}  // namespace
}  // namespace pc
