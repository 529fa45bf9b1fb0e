// The viewer's picture in the two pixel forms, as the bytes that reach the
// terminal (recorded by tmux, which itself shows neither), decoded by tools
// none of us wrote and compared with the graphics window's picture (the
// dump's screen.png, as the window front end draws it):
//   sixel  decoded by libsixel's sixel2png
//   kitty  base64 and zlib undone
// in a terminal of 80x50 cells of 9x19 pixels (720x950, set on the pane's
// terminal before the viewer starts): the picture centred, 720x540 in kitty,
// 616x462 in sixel (no sixel limit answered), each pixel the window picture's
// dot under its centre.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/e2e/terminal/tmux_session.h"
#include "tests/e2e/terminal/x_display.h"
#include "tests/support/base64.h"
#include "tests/support/program_run.h"

namespace terminal_e2e {
namespace {

namespace fs = std::filesystem;

const std::string SAMPLE = "mandel.pcx";

// The dot of `dots` under the centre of pixel `at` of `length`: nearest
// neighbour, each dot repeated as evenly as the scaling allows.
int nearest(int at, int length, int dots) {
  return (2 * at + 1) * dots / (2 * length);
}

// A PNG file's pixels through ImageMagick's convert.
Image read_png(const std::string& path, int width, int height) {
  const std::string raw = path + ".rgb";
  Image image;
  if (std::system(("convert " + quoted(path) + " -depth 8 rgb:" + quoted(raw)).c_str()) != 0) return image;
  image.width = width;
  image.height = height;
  image.rgb = read_file(raw);
  return image;
}

// The window's picture: the screen.png of a headless run that ends at the final key.
const Image& window_picture() {
  static const Image picture = [] {
    test_support::ProgramOptions options;
    options.environment["PC_KEYS"] = std::string(PC_SOURCE_DIR) + "/samples/" + SAMPLE + "{enter}";
    options.trace = false;
    const test_support::ProgramRun run = test_support::run_program("viewer", options);
    EXPECT_EQ(run.exit_code, 124) << run.standard_error;
    return read_png(run.dump + "/screen.png", 320, 200);
  }();
  return picture;
}

class TerminalPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string tool = missing_tool({"tmux", "convert"}); !tool.empty()) {
      GTEST_SKIP() << tool << " is not installed (Debian packages tmux, imagemagick)";
    }
    work_ = test_support::fresh_directory("terminal_pictures");
    fs::copy_file(std::string(PC_SOURCE_DIR) + "/samples/" + SAMPLE, work_ + "/" + SAMPLE);
    session_ = std::make_unique<TmuxSession>(80, 50, work_);
    ASSERT_TRUE(session_->started()) << "tmux did not start";
  }

  // Runs the viewer with the form forced, outside tmux's notice (no TMUX, so
  // no passthrough), to the picture; returns what it wrote to the terminal.
  std::string picture_bytes(const std::string& form, const std::string& start) {
    const std::string output = work_ + "/output.bin";
    session_->record_output(output);
    session_->run("env -u TMUX PC_DISPLAY=terminal PC_TERMINAL_GRAPHICS=" + form +
                  " /usr/bin/python3 " PC_SOURCE_DIR "/tests/e2e/terminal/with_pixel_size.py 720 950 " +
                  quoted(test_support::built_program("viewer")));
    EXPECT_TRUE(session_->wait_for_text("Enter full path", 20s)) << session_->text();
    session_->type(SAMPLE);
    session_->press("Enter");
    // The picture is there when the output has stopped growing after it.
    std::string bytes;
    std::size_t size = 0;
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(700ms);
      bytes = read_file(output);
      if (bytes.find(start) != std::string::npos && bytes.size() == size) break;
      size = bytes.size();
    }
    session_->press("x");
    const std::optional<int> status = session_->wait_for_status(15s);
    EXPECT_EQ(status, 0) << session_->text();
    EXPECT_EQ(session_->stty_after(), session_->stty_before());
    return bytes;
  }

  std::string work_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(TerminalPictures, SixelDecodedBySixel2pngIsTheWindowsPicture) {
  if (const std::string tool = missing_tool({"sixel2png"}); !tool.empty()) {
    GTEST_SKIP() << tool << " is not installed (Debian package libsixel-bin)";
  }
  const std::string bytes = picture_bytes("sixel", "\x1bP0;1;0q");
  const std::size_t start = bytes.rfind("\x1bP0;1;0q");
  ASSERT_NE(start, std::string::npos) << "no sixel picture was written";
  const std::size_t end = bytes.find("\x1b\\", start);
  ASSERT_NE(end, std::string::npos) << "the sixel picture never ended";
  const std::string sixel = bytes.substr(start, end + 2 - start);
  int width = 0;
  int height = 0;
  ASSERT_EQ(std::sscanf(sixel.c_str() + 8, "\"1;1;%d;%d", &width, &height), 2) << sixel.substr(0, 40);
  // tmux answers no sixel geometry: the picture fits the 800x480 every sixel
  // terminal takes, 616x462, centred in the 942 rows that leave a band of 6
  // free above the terminal's last pixel row (950): at 52,240, drawn from the
  // cell that holds that corner (column 5, row 12), its margin in that cell.
  constexpr int LEFT = 52 - 5 * 9;
  constexpr int TOP = 240 - 12 * 19;
  constexpr int WIDTH = 616;
  constexpr int HEIGHT = 462;
  ASSERT_EQ(width, LEFT + WIDTH);
  ASSERT_EQ(height, TOP + HEIGHT);
  {
    std::ofstream file(work_ + "/picture.six", std::ios::binary);
    file << sixel;
  }
  ASSERT_EQ(
      std::system(("sixel2png -i " + quoted(work_ + "/picture.six") + " -o " + quoted(work_ + "/picture.png"))
                      .c_str()),
      0);
  const Image decoded = read_png(work_ + "/picture.png", width, height);
  ASSERT_EQ(decoded.rgb.size(), static_cast<std::size_t>(width * height * 3));
  const Image& window = window_picture();
  ASSERT_EQ(window.rgb.size(), 320U * 200U * 3U);
  // Each pixel the dot under its centre or, where the registers left over
  // allow, the window's smoothed pixel.
  const Image smooth = window_scaled(window, WIDTH, HEIGHT);
  int wrong = 0;
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      const pc::Rgb888 got = decoded.at(LEFT + x, TOP + y);
      // Sixel registers are in percent: within 2 of the 8-bit level.
      const auto near = [&got](pc::Rgb888 want) {
        return std::abs(got.red - want.red) <= 2 && std::abs(got.green - want.green) <= 2 &&
               std::abs(got.blue - want.blue) <= 2;
      };
      if (!near(window.at(nearest(x, WIDTH, 320), nearest(y, HEIGHT, 200))) && !near(smooth.at(x, y)))
        ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << WIDTH << "x" << HEIGHT << " dots; the files are in " << work_;
}

using test_support::base64_decode;

TEST_F(TerminalPictures, KittyPictureIsTheWindowsPictureScaled) {
  const std::string bytes = picture_bytes("kitty", "\x1b_Ga=T");
  std::size_t at = bytes.rfind("\x1b_Ga=T");
  ASSERT_NE(at, std::string::npos) << "no kitty picture was written";
  // 720x540 from pixel row 205: cell row 11 (from 1), 15 pixels down in it.
  EXPECT_EQ(bytes.compare(at - 7, 7, "\x1b[11;1H"), 0) << bytes.substr(at - 12, 12);
  const std::string header = "\x1b_Ga=T,f=24,s=720,v=540,o=z,i=1,p=1,q=2,C=1,X=0,Y=15,";
  EXPECT_EQ(bytes.compare(at, header.size(), header), 0) << bytes.substr(at, 60);
  std::string payload;
  for (;;) {
    const std::size_t semicolon = bytes.find(';', at);
    const std::size_t end = bytes.find("\x1b\\", at);
    ASSERT_NE(end, std::string::npos) << "a chunk never ended";
    payload += bytes.substr(semicolon + 1, end - semicolon - 1);
    const bool last = bytes.compare(semicolon - 3, 3, "m=0") == 0;
    at = end + 2;
    if (last) break;
    ASSERT_EQ(bytes.compare(at, 3, "\x1b_G"), 0) << "chunks not back to back";
  }
  const std::string packed = base64_decode(payload);
  Image shown;
  shown.width = 720;
  shown.height = 540;
  shown.rgb.assign(720 * 540 * 3, '\0');
  uLongf length = shown.rgb.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(shown.rgb.data()), &length,
                       reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
            Z_OK);
  ASSERT_EQ(length, shown.rgb.size());
  const Image& window = window_picture();
  int wrong = 0;
  for (int y = 0; y < 540; ++y) {
    for (int x = 0; x < 720; ++x) {
      if (!(shown.at(x, y) == window.at(nearest(x, 720, 320), nearest(y, 540, 200)))) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "of 720x540 pixels differ from the window's picture";
}

}  // namespace
}  // namespace terminal_e2e
