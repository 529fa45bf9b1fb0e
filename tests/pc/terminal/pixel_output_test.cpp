#include "pc/terminal/pixel_output.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pc/screen/scaling.h"
#include "pc/vga/default_palettes.h"
#include "tests/support/base64.h"
#include "tests/support/temporary_folder.h"

namespace pc::terminal {
namespace {

// A test picture: vertical bands of every register, a white frame, a red
// square, in the mode 13h default palette.
struct TestPicture {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(PICTURE_WIDTH * PICTURE_HEIGHT);
  std::array<Rgb666, DAC_REGISTERS> dac{};
  TestPicture() {
    std::copy(MODE13_DEFAULT_DAC.begin(), MODE13_DEFAULT_DAC.end(), dac.begin());
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
      for (int x = 0; x < PICTURE_WIDTH; ++x) {
        std::uint8_t index = static_cast<std::uint8_t>((x / 5 + 64 * (y / 50)) & 0xFF);
        if (x == 0 || y == 0 || x == PICTURE_WIDTH - 1 || y == PICTURE_HEIGHT - 1) index = 15;
        if (x >= 100 && x < 140 && y >= 60 && y < 100) index = 4;
        pixels[static_cast<std::size_t>(y * PICTURE_WIDTH + x)] = index;
      }
    }
  }
  Picture picture() const { return Picture{pixels.data(), &dac}; }
  Rgb888 at(int x, int y) const {
    return to_rgb888(dac[pixels[static_cast<std::size_t>(y * PICTURE_WIDTH + x)]]);
  }
};

// The dot of `dots` under the centre of pixel `at` of `length`.
int nearest(int at, int length, int dots) {
  return (2 * at + 1) * dots / (2 * length);
}

PicturePlacement placed(int x, int y, int width, int height) {
  PicturePlacement place;
  place.x = x;
  place.y = y;
  place.x_in_cell = x;  // a picture in the first cell of a terminal of large cells
  place.y_in_cell = y;
  place.width = width;
  place.height = height;
  return place;
}

TEST(PlacePicture, LargestFourByThreeAreaOfTheTerminalCentred) {
  struct Case {
    PixelForm form;
    int columns, rows, cell_width, cell_height;
    PicturePlacement want;  // x, y, width, height; cell, offset in it; row below
    PixelLimit limit;
  };
  const Case cases[] = {
      // 720x475: 632x474, or for sixel 624x468 (a band of 6 rows kept free below).
      {PixelForm::kitty, 80, 25, 9, 19, {44, 0, 632, 474, 4, 0, 8, 0, 25}, {}},
      {PixelForm::sixel, 80, 25, 9, 19, {48, 0, 624, 468, 5, 0, 3, 0, 25}, {}},
      // 720x585: 720x540 (640x480, twice 320x240, would fill 79% only).
      {PixelForm::kitty, 120, 45, 6, 13, {0, 22, 720, 540, 0, 1, 0, 9, 44}, {}},
      // 1000x752: three times 320x240 fills 92%, and is taken.
      {PixelForm::kitty, 125, 47, 8, 16, {20, 16, 960, 720, 2, 1, 4, 0, 46}, {}},
      {PixelForm::sixel, 125, 47, 8, 16, {20, 12, 960, 720, 2, 0, 4, 12, 46}, {}},
      // Smaller than 320x240: scaled down.
      {PixelForm::kitty, 20, 5, 8, 16, {27, 0, 106, 79, 3, 0, 3, 0, 5}, {}},
      // xterm's 1000x1000 at 200x60 cells of 6x13 (1200x780): less than a cell
      // of margin and the last band in it, 960x720 (3 x 320x240) centred.
      {PixelForm::sixel, 200, 60, 6, 13, {120, 27, 960, 720, 20, 2, 0, 1, 58}, {1000, 1000}},
      // No limit told (800x480 assumed) at 80x25 of 9x19: 616x462.
      {PixelForm::sixel, 80, 25, 9, 19, {52, 3, 616, 462, 5, 0, 7, 3, 25}, {800, 480}},
      // The limit is for sixel only.
      {PixelForm::kitty, 80, 25, 9, 19, {44, 0, 632, 474, 4, 0, 8, 0, 25}, {320, 240}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(place_picture(c.form, c.columns, c.rows, c.cell_width, c.cell_height, c.limit), c.want)
        << (c.form == PixelForm::sixel ? "sixel " : "kitty ") << c.columns << "x" << c.rows;
  }
}

using test_support::base64_decode;

TEST(Kitty, ChunksOfZlibRgbThatGiveThePictureBack) {
  TestPicture test;
  // Noise, so that even compressed it takes several chunks.
  std::uint32_t noise = 1;
  for (auto& pixel : test.pixels) {
    noise = noise * 1103515245 + 12345;
    pixel = static_cast<std::uint8_t>(noise >> 24);
  }
  std::string out;
  PicturePlacement place = placed(43, 5, 400, 300);
  place.x_in_cell = 3;
  place.y_in_cell = 5;
  append_kitty(test.picture(), place, out);
  ASSERT_EQ(out.rfind("\x1b_Ga=T,f=24,s=400,v=300,o=z,i=1,p=1,q=2,C=1,X=3,Y=5,m=1;", 0), 0U);
  std::string payload;
  std::size_t at = 0;
  int chunks = 0;
  bool last = false;
  while (at < out.size()) {
    ASSERT_EQ(out.compare(at, 3, "\x1b_G"), 0);
    const std::size_t semicolon = out.find(';', at);
    const std::size_t end = out.find("\x1b\\", at);
    ASSERT_LE(end - semicolon - 1, 4096U);
    last = out.compare(semicolon - 3, 3, "m=0") == 0;
    payload.append(out, semicolon + 1, end - semicolon - 1);
    at = end + 2;
    ++chunks;
  }
  EXPECT_TRUE(last);
  EXPECT_GT(chunks, 1);
  const std::string packed = base64_decode(payload);
  std::vector<std::uint8_t> rgb(400 * 300 * 3);
  uLongf length = rgb.size();
  ASSERT_EQ(uncompress(rgb.data(), &length, reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
            Z_OK);
  ASSERT_EQ(length, rgb.size());
  // Scaled by nearest neighbour: each pixel the dot under its centre.
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * 400 + x) * 3;
      const Rgb888 want = test.at(nearest(x, 400, PICTURE_WIDTH), nearest(y, 300, PICTURE_HEIGHT));
      ASSERT_EQ((Rgb888{rgb[i], rgb[i + 1], rgb[i + 2]}), want) << x << "," << y;
    }
  }
}

TEST(Sixel, HeaderAndOneRegisterPerColourUsed) {
  TestPicture test;
  std::fill(test.pixels.begin(), test.pixels.end(), 4);
  test.pixels[0] = 15;
  std::string out;
  // As many registers as colours: none left over to smooth with.
  append_sixel(test.picture(), placed(0, 0, 320, 240), 2, out);
  // Registers from 0 in percent: 0 for DAC 4, (42, 0, 0) of 63, 1 for DAC 15, white.
  EXPECT_EQ(out.rfind("\x1bP0;1;0q\"1;1;320;240#0;2;67;0;0#1;2;100;100;100", 0), 0U) << out.substr(0, 60);
  EXPECT_EQ(out.substr(out.size() - 2), "\x1b\\");
  // The first band: dot rows 0-5 from picture rows 0, 1, 2, 2, 3, 4 (200 rows
  // to 240): register 1 for the corner (bit 0), register 0 for the rest.
  EXPECT_NE(out.find("#1@$#0}!319~-"), std::string::npos) << out.substr(0, 120);

  // Margins above and left: the raster holds them, nothing is painted there.
  out.clear();
  append_sixel(test.picture(), placed(10, 7, 320, 240), 2, out);
  EXPECT_EQ(out.rfind("\x1bP0;1;0q\"1;1;330;247#", 0), 0U) << out.substr(0, 60);
  const std::size_t first_band = out.find('#', out.find("100;100;100") + 1);
  EXPECT_EQ(out.substr(first_band, 6), "#1!10?") << out.substr(first_band, 40);
}

// `out` decoded by libsixel's sixel2png (Debian's libsixel-bin) and read back
// through ImageMagick's convert as RGB.
std::string decoded_sixel(const std::string& out, const std::string& name) {
  const std::string base = test_support::fresh_directory("sixel") + "/" + name;
  {
    std::ofstream file(base + ".six", std::ios::binary);
    file << out;
  }
  EXPECT_EQ(std::system(("sixel2png -i " + base + ".six -o " + base + ".png && convert " + base +
                         ".png -depth 8 rgb:" + base + ".rgb")
                            .c_str()),
            0);
  std::ifstream file(base + ".rgb", std::ios::binary);
  std::string rgb((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::remove((base + ".six").c_str());
  std::remove((base + ".png").c_str());
  std::remove((base + ".rgb").c_str());
  return rgb;
}

bool sixel_tools_missing() {
  return std::system("command -v sixel2png >/dev/null 2>&1") != 0 ||
         std::system("command -v convert >/dev/null 2>&1") != 0;
}

// Decoded, the picture is the window's scaled by nearest neighbour where the
// picture's colours take all the registers (libsixel's decoder has 256); with
// fewer registers than colours, it has as many colours as registers and
// stays close.
TEST(Sixel, DecodedBySixel2pngShowsThePicture) {
  if (sixel_tools_missing()) GTEST_SKIP() << "sixel2png (libsixel-bin) or convert (imagemagick) is missing";
  const TestPicture test;
  struct Case {
    PicturePlacement place;
    int registers;
    int most_error;  // the largest mean difference of a component, of 255
  };
  // Sixel registers are in percent: within 2 of the 8-bit level when exact.
  for (const Case& c : {Case{placed(0, 0, 640, 480), 256, 0}, Case{placed(13, 5, 624, 468), 256, 0},
                        Case{placed(0, 0, 106, 80), 256, 0}, Case{placed(3, 2, 320, 240), 16, 30},
                        Case{placed(0, 0, 320, 240), 1, 120}}) {
    const PicturePlacement& place = c.place;
    const int width = place.x + place.width;
    const int height = place.y + place.height;
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(c.registers) +
                 " registers");
    std::string out;
    append_sixel(test.picture(), place, c.registers, out);
    const std::string rgb = decoded_sixel(out, std::to_string(width));
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width * height * 3));
    int wrong = 0;
    long long error = 0;
    std::set<std::uint32_t> colours;
    for (int y = place.y; y < height; ++y) {
      for (int x = place.x; x < width; ++x) {
        const Rgb888 want = test.at(nearest(x - place.x, place.width, PICTURE_WIDTH),
                                    nearest(y - place.y, place.height, PICTURE_HEIGHT));
        const auto* got =
            reinterpret_cast<const std::uint8_t*>(rgb.data()) + static_cast<std::size_t>(y * width + x) * 3;
        colours.insert(std::uint32_t{got[0]} << 16 | std::uint32_t{got[1]} << 8 | got[2]);
        error += std::abs(got[0] - want.red) + std::abs(got[1] - want.green) + std::abs(got[2] - want.blue);
        if (c.most_error == 0 && (std::abs(got[0] - want.red) > 2 || std::abs(got[1] - want.green) > 2 ||
                                  std::abs(got[2] - want.blue) > 2)) {
          if (++wrong <= 3) {
            ADD_FAILURE() << "at " << x << "," << y << ": " << int{got[0]} << "," << int{got[1]} << ","
                          << int{got[2]} << " wanted " << int{want.red} << "," << int{want.green} << ","
                          << int{want.blue};
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(colours.size(), static_cast<std::size_t>(c.registers));
    EXPECT_LE(static_cast<double>(error) / (3.0 * place.width * place.height), c.most_error + 2.0);
  }
}

// Registers left over: the commonest of the window's smoothed colours get
// them (libsixel decodes 256), and those pixels show as the window shows
// them; every other pixel is the dot under its centre.
TEST(Sixel, RegistersLeftOverSmoothAsTheWindowDoes) {
  if (sixel_tools_missing()) GTEST_SKIP() << "sixel2png (libsixel-bin) or convert (imagemagick) is missing";
  TestPicture test;
  // Eight colours: bands of registers 1-7 and the white frame.
  for (std::uint8_t& pixel : test.pixels) pixel = static_cast<std::uint8_t>(pixel == 15 ? 15 : pixel % 7 + 1);
  RgbImage screen;
  screen.width = PICTURE_WIDTH;
  screen.height = PICTURE_HEIGHT;
  for (int y = 0; y < PICTURE_HEIGHT; ++y) {
    for (int x = 0; x < PICTURE_WIDTH; ++x) screen.pixels.push_back(test.at(x, y));
  }
  for (const PicturePlacement& place : {placed(0, 0, 424, 318), placed(2, 3, 624, 468)}) {
    const pc::RgbImage smooth = pc::scale_screen(screen, {place.width, place.height});
    std::string out;
    append_sixel(test.picture(), place, 256, out);
    const int width = place.x + place.width;
    const int height = place.y + place.height;
    const std::string rgb = decoded_sixel(out, "smooth" + std::to_string(width));
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width * height * 3));
    const auto near = [](const std::uint8_t* got, Rgb888 want) {
      return std::abs(got[0] - want.red) <= 2 && std::abs(got[1] - want.green) <= 2 &&
             std::abs(got[2] - want.blue) <= 2;
    };
    int neither = 0;
    int differing = 0;
    int smoothed = 0;
    for (int y = 0; y < place.height; ++y) {
      for (int x = 0; x < place.width; ++x) {
        const auto* got = reinterpret_cast<const std::uint8_t*>(rgb.data()) +
                          static_cast<std::size_t>((place.y + y) * width + place.x + x) * 3;
        const Rgb888 nearest_dot =
            test.at(nearest(x, place.width, PICTURE_WIDTH), nearest(y, place.height, PICTURE_HEIGHT));
        const Rgb888 smooth_dot = smooth.pixels[static_cast<std::size_t>(y * place.width + x)];
        if (!near(got, nearest_dot) && !near(got, smooth_dot)) ++neither;
        if (!(nearest_dot == smooth_dot)) {
          ++differing;
          if (near(got, smooth_dot)) ++smoothed;
        }
      }
    }
    EXPECT_EQ(neither, 0) << place.width;
    ASSERT_GT(differing, 0);
    EXPECT_GE(static_cast<double>(smoothed) / differing, 0.9) << place.width;
  }
}

}  // namespace
}  // namespace pc::terminal
