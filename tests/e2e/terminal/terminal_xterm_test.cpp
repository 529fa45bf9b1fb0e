// The viewer in xterm as a VT340, under an Xvfb of its own, with a white
// background: asked at start, the terminal says it has sixel graphics (DA1 4)
// and its colour registers (XTSMGRAPHICS), and the picture must show in the
// screenshot (xwd) as the graphics window shows it, in 4:3, where the front
// end places it, black around it: each pixel the dot under its centre or, where
// the registers allow, the window's smoothed one. A key typed into xterm
// (xdotool) ends it.
// Without graphics, the picture's block symbols show in their colours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "pc/terminal/block_picture.h"
#include "pc/terminal/pixel_output.h"
#include "tests/e2e/terminal/tmux_session.h"
#include "tests/e2e/terminal/x_display.h"
#include "tests/support/block_symbols.h"
#include "tests/support/program_run.h"

extern char** environ;

namespace terminal_e2e {
namespace {

namespace fs = std::filesystem;

const std::string SAMPLE = "mandel.pcx";
constexpr int SCREEN_WIDTH = 1600;
constexpr int SCREEN_HEIGHT = 1200;

// The dot of `dots` under the centre of pixel `at` of `length`.
int nearest(int at, int length, int dots) {
  return (2 * at + 1) * dots / (2 * length);
}

bool close_to(pc::Rgb888 got, pc::Rgb888 want) {
  return std::abs(got.red - want.red) <= 3 && std::abs(got.green - want.green) <= 3 &&
         std::abs(got.blue - want.blue) <= 3;
}

bool far_apart(pc::Rgb888 a, pc::Rgb888 b) {
  return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 30;
}

struct PictureMatch {
  double shown = 0;     // share of the sampled pixels that are the picture's, scaled either way
  double smoothed = 0;  // share of those where the two ways differ that are the window's
};

// Sampled pixels of `place` (from the text area's corner at `origin_x`,
// `origin_y` of the screenshot) against the window's picture scaled by
// nearest neighbour and as the window smooths it (`smooth`, place's size).
PictureMatch picture_match(const Image& shot, const Image& picture, const Image& smooth, int origin_x,
                           int origin_y, const pc::terminal::PicturePlacement& place) {
  int same = 0;
  int all = 0;
  int differing = 0;
  int smoothed = 0;
  for (int y = 0; y < place.height; y += 3) {
    for (int x = 0; x < place.width; x += 3) {
      const int shot_x = origin_x + place.x + x;
      const int shot_y = origin_y + place.y + y;
      if (shot_x >= shot.width || shot_y >= shot.height) return {};
      ++all;
      const pc::Rgb888 got = shot.at(shot_x, shot_y);
      const pc::Rgb888 nearest_dot = picture.at(nearest(x, place.width, 320), nearest(y, place.height, 200));
      const pc::Rgb888 smooth_dot = smooth.at(x, y);
      if (close_to(got, nearest_dot) || close_to(got, smooth_dot)) ++same;
      if (!close_to(nearest_dot, smooth_dot)) {
        ++differing;
        if (close_to(got, smooth_dot)) ++smoothed;
      }
    }
  }
  return {all == 0 ? 0 : static_cast<double>(same) / all,
          differing == 0 ? 1 : static_cast<double>(smoothed) / differing};
}

struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The pixels of the text area (`width` x `height` from the origin) outside
// `inside` that are not black, sampled every other pixel.
int not_black(const Image& shot, int origin_x, int origin_y, int width, int height, const Area& inside) {
  int count = 0;
  for (int y = 0; y < height; y += 2) {
    for (int x = 0; x < width; x += 2) {
      if (x >= inside.x && x < inside.x + inside.width && y >= inside.y && y < inside.y + inside.height)
        continue;
      if (!(shot.at(origin_x + x, origin_y + y) == pc::Rgb888{0, 0, 0})) ++count;
    }
  }
  return count;
}

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  int pixel_width = 0;
  int pixel_height = 0;
};

class TerminalXterm : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = missing_x_terminal_tools(); !missing.empty()) GTEST_SKIP() << missing;
    work_ = test_support::fresh_directory("terminal_xterm");
    fs::copy_file(std::string(PC_SOURCE_DIR) + "/samples/" + SAMPLE, work_ + "/" + SAMPLE);
    xvfb_ = std::make_unique<OwnXvfb>(SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
  }
  void TearDown() override { stop(xterm_); }

  // xterm as a VT340 with a white background, `geometry` cells, running the
  // viewer with `keys`; the terminal's size as it reports it goes to size.txt.
  void start(const std::string& geometry, const std::string& keys, const std::string& registers_resource,
             const std::vector<std::string>& options = {}) {
    const std::string viewer =
        "cd " + terminal_e2e::quoted(work_) +
        " && /usr/bin/python3 -c 'import fcntl, termios, struct; "
        "print(*struct.unpack(\"HHHH\", fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8))))' > size.txt"
        " && PC_DISPLAY=terminal PC_KEYS=" +
        terminal_e2e::quoted(keys) + " " + terminal_e2e::quoted(test_support::built_program("viewer")) +
        " > stdout.txt 2> stderr.txt; echo $? > status";
    std::vector<std::string> arguments{"xterm", "-ti",       "vt340",          "-bg", "white", "-fg",
                                       "black", "-geometry", geometry + "+0+0"};
    if (!registers_resource.empty()) {
      arguments.emplace_back("-xrm");
      arguments.push_back(registers_resource);
    }
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"-e", "sh", "-c"});
    arguments.push_back(viewer);
    std::remove((work_ + "/size.txt").c_str());
    std::remove((work_ + "/status").c_str());
    xterm_ = spawn(arguments, {"DISPLAY=" + xvfb_->display()});
    ASSERT_GT(xterm_, 0) << "xterm did not start";
    for (int look = 0; look < 100 && read_file(work_ + "/size.txt").empty(); ++look)
      std::this_thread::sleep_for(100ms);
    std::istringstream(read_file(work_ + "/size.txt")) >> size_.rows >> size_.columns >> size_.pixel_width >>
        size_.pixel_height;
    ASSERT_GT(size_.pixel_width, 0) << "xterm reports no pixel size";
  }

  [[nodiscard]] int cell_width() const { return size_.pixel_width / size_.columns; }
  [[nodiscard]] int cell_height() const { return size_.pixel_height / size_.rows; }

  Image screenshot() {
    return terminal_e2e::screenshot(xvfb_->display(), work_, SCREEN_WIDTH, SCREEN_HEIGHT);
  }

  // Waits for the picture where the front end places it; the screenshot and
  // the text area's corner in it (xterm's border) when found.
  // `smoothed_share`: of the pixels the window smooths, how many must be smoothed.
  bool wait_for_picture(const Image& picture, const pc::terminal::PicturePlacement& place, Image& shot,
                        int& origin_x, int& origin_y, double smoothed_share) {
    const Image smooth = window_scaled(picture, place.width, place.height);
    PictureMatch best;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(500ms);
      shot = screenshot();
      if (shot.rgb.empty()) continue;
      for (int y = 0; y <= 4; ++y) {
        for (int x = 0; x <= 4; ++x) {
          const PictureMatch match = picture_match(shot, picture, smooth, x, y, place);
          if (match.shown > best.shown) {
            best = match;
            origin_x = x;
            origin_y = y;
          }
        }
      }
      if (best.shown >= 0.99) {
        EXPECT_GE(best.smoothed, smoothed_share) << "the picture is not smoothed as the window smooths it";
        return true;
      }
    }
    ADD_FAILURE() << "the picture is not in the screenshot at " << place.x << "," << place.y << " "
                  << place.width << "x" << place.height << " (best match " << best.shown << ", " << work_
                  << "/screen.xwd)\n"
                  << read_file(work_ + "/stderr.txt");
    return false;
  }

  // A key typed into xterm (an xdotool key name) ends the viewer with `status`.
  void end_with_key(const std::string& key, const std::string& status) {
    EXPECT_EQ(std::system(("DISPLAY=" + xvfb_->display() + " xdotool mousemove 100 100 key " + key +
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
    std::string ended;
    for (int i = 0; i < 100 && ended.empty(); ++i) {
      std::this_thread::sleep_for(100ms);
      ended = read_file(work_ + "/status");
    }
    EXPECT_EQ(ended, status + "\n") << read_file(work_ + "/stderr.txt");
  }

  std::string work_;
  std::unique_ptr<OwnXvfb> xvfb_;
  pid_t xterm_ = -1;
  TerminalSize size_;
};

const Image& window_picture(const std::string& work) {
  static const Image picture = [&work] {
    test_support::ProgramOptions options;
    options.environment["PC_KEYS"] = std::string(PC_SOURCE_DIR) + "/samples/" + SAMPLE + "{enter}";
    options.trace = false;
    const test_support::ProgramRun headless = test_support::run_program("viewer", options);
    EXPECT_EQ(headless.exit_code, 124) << headless.standard_error;
    return convert_to_rgb(terminal_e2e::quoted(headless.dump + "/screen.png"), work + "/window.rgb", 320,
                          200);
  }();
  return picture;
}

// The picture fills the largest 4:3 area of the terminal's pixels that keeps
// a sixel band free below it and that xterm's sixel limit (maxGraphicSize,
// 1000x1000 unless set) allows, centred; everything around it is black,
// though the terminal's background is white. At 80x25 the terminal's pixels
// bound it; at 120x45 with an 11-point TrueType font and at 200x60 the limit.
TEST_F(TerminalXterm, SixelPictureAsLargeAsTheTerminalAndItsLimitAllowCentredAndBlackAroundIt) {
  struct Case {
    std::string geometry;
    std::vector<std::string> options;
    bool limited;     // by the 1000x1000 rather than by the terminal's pixels
    double smoothed;  // the share of the window's smoothed pixels xterm's 1024 registers hold
  };
  // At 80x25 (424x318, 1.325 times across: nearly every pixel a blend) the
  // registers hold the commonest half of the blends; at 960x720 (three times
  // across) the few blends of rows all fit.
  for (const Case& c :
       {Case{"80x25", {}, false, 0.5}, Case{"120x45", {"-fa", "Monospace", "-fs", "11"}, true, 0.95},
        Case{"200x60", {}, true, 0.95}}) {
    SCOPED_TRACE(c.geometry);
    start(c.geometry, SAMPLE + "{enter}", "", c.options);
    const Image& picture = window_picture(work_);
    ASSERT_EQ(picture.rgb.size(), 320U * 200U * 3U);
    const pc::terminal::PicturePlacement place =
        pc::terminal::place_picture(pc::terminal::PixelForm::sixel, size_.columns, size_.rows, cell_width(),
                                    cell_height(), pc::terminal::PixelLimit{1000, 1000});
    // 4:3, as large as the terminal's width or its height less the band
    // allows, or the limit less a cell's margin and a band.
    const int area_width = size_.columns * cell_width();
    const int area_height = (size_.rows * cell_height() / 6 - 1) * 6;
    EXPECT_EQ(place.width * 3 / 4, place.height);
    if (c.limited) {
      EXPECT_GE(place.width, 900) << place.width << "x" << place.height << " in " << area_width << "x"
                                  << area_height;
      EXPECT_LE(place.x_in_cell + place.width, 1000);
      EXPECT_LE(place.y_in_cell + place.height, 1000);
    } else {
      EXPECT_TRUE(place.width >= area_width - 1 || place.height >= area_height - 1)
          << place.width << "x" << place.height << " in " << area_width << "x" << area_height;
    }
    EXPECT_EQ(place.x, (area_width - place.width) / 2);
    EXPECT_EQ(place.y, (area_height - place.height) / 2);
    Image shot;
    int origin_x = 0;
    int origin_y = 0;
    if (wait_for_picture(picture, place, shot, origin_x, origin_y, c.smoothed)) {
      EXPECT_EQ(not_black(shot, origin_x, origin_y, area_width, size_.rows * cell_height(),
                          {place.x, place.y, place.width, place.height}),
                0)
          << "pixels around the picture are not black (" << work_ << "/screen.xwd)";
    }
    end_with_key("x", "0");
    stop(xterm_);
    xterm_ = -1;
  }
}

// With 16 colour registers set, xterm says so when asked at start; the
// front end raises them to 256 (XTSMGRAPHICS), and the picture shows in its colours.
TEST_F(TerminalXterm, Vt340WithFewColourRegistersShowsThePictureInSixel) {
  start("80x25", SAMPLE + "{enter}", "XTerm*numColorRegisters: 16");
  const pc::terminal::PicturePlacement place =
      pc::terminal::place_picture(pc::terminal::PixelForm::sixel, size_.columns, size_.rows, cell_width(),
                                  cell_height(), pc::terminal::PixelLimit{1000, 1000});
  Image shot;
  int origin_x = 0;
  int origin_y = 0;
  // 256 registers: those the picture's own colours leave smooth some of it.
  wait_for_picture(window_picture(work_), place, shot, origin_x, origin_y, 0);
  end_with_key("x", "0");
}

// A text screen smaller than the terminal: centred, black around it.
TEST_F(TerminalXterm, TextScreenIsCentredWithBlackAroundIt) {
  start("120x45", "", "");
  const int left = (size_.columns - 80) / 2 * cell_width();
  const int top = (size_.rows - 25) / 2 * cell_height();
  const Area screen{left, top, 80 * cell_width(), 25 * cell_height()};
  int count = -1;
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < end && count != 0) {
    std::this_thread::sleep_for(500ms);
    const Image shot = screenshot();
    if (shot.rgb.empty()) continue;
    // The prompt is on the screen's row 24: there its text starts.
    const int prompt_y = 2 + top + 23 * cell_height() + cell_height() / 2;
    bool prompt_shown = false;
    for (int x = 2 + left; x < 2 + left + 10 * cell_width(); ++x) {
      if (!(shot.at(x, prompt_y) == pc::Rgb888{0, 0, 0})) prompt_shown = true;
    }
    if (!prompt_shown) continue;
    // The text area's corner is where xterm's borders end: the one of a few
    // places where the fewest pixels are not black.
    count = -1;
    for (int y = 0; y <= 4; ++y) {
      for (int x = 0; x <= 4; ++x) {
        const int found =
            not_black(shot, x, y, size_.columns * cell_width(), size_.rows * cell_height(), screen);
        if (count < 0 || found < count) count = found;
      }
    }
  }
  EXPECT_EQ(count, 0) << "pixels around the text screen are not black (" << work_ << "/screen.xwd)";
  end_with_key("ctrl+c", "255");
}

// In xterm without graphics (its bitmap font, PC_TERMINAL_GRAPHICS=blocks),
// the picture's cells show their symbols: in each cell of two distinct
// colours, the pixels well inside the symbol's foreground show the
// foreground, those well outside it the background.
TEST_F(TerminalXterm, BlockPictureShowsItsSymbolsInTheirColours) {
  ::setenv("PC_TERMINAL_GRAPHICS", "blocks", 1);
  start("100x30", SAMPLE + "{enter}", "");
  ::unsetenv("PC_TERMINAL_GRAPHICS");
  test_support::ProgramOptions options;
  options.environment["PC_KEYS"] = std::string(PC_SOURCE_DIR) + "/samples/" + SAMPLE + "{enter}";
  options.trace = false;
  const test_support::ProgramRun headless = test_support::run_program("viewer", options);
  ASSERT_EQ(headless.exit_code, 124) << headless.standard_error;
  const std::string pixels = read_file(headless.dump + "/graphics.bin");
  const std::string dac_bytes = read_file(headless.dump + "/dac.bin");
  ASSERT_EQ(dac_bytes.size(), 768U);
  std::array<pc::Rgb666, pc::DAC_REGISTERS> dac{};
  for (std::size_t i = 0; i < dac.size(); ++i) {
    dac[i] = {static_cast<std::uint8_t>(dac_bytes[3 * i]), static_cast<std::uint8_t>(dac_bytes[3 * i + 1]),
              static_cast<std::uint8_t>(dac_bytes[3 * i + 2])};
  }
  pc::terminal::TextFrame frame;
  pc::terminal::block_frame(pc::terminal::Picture{reinterpret_cast<const std::uint8_t*>(pixels.data()), &dac},
                            size_.columns, size_.rows, static_cast<double>(cell_height()) / cell_width(),
                            pc::terminal::ColourDepth::truecolour, frame);
  const int left = (size_.columns - frame.columns) / 2;
  const int top = (size_.rows - frame.rows) / 2;
  const int width = cell_width();
  const int height = cell_height();

  // How many cells of two colours show both right, and which symbols; the
  // text area's corner is one of a few places (xterm's border).
  int best = -1;
  int checked = 0;
  std::set<std::uint32_t> symbols;
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < end && (best < 0 || best < checked * 95 / 100)) {
    std::this_thread::sleep_for(500ms);
    const Image shot = screenshot();
    if (shot.rgb.empty()) continue;
    for (int origin = 0; origin <= 4; ++origin) {
      int right = 0;
      int cells = 0;
      std::set<std::uint32_t> seen;
      for (int row = 0; row < frame.rows; ++row) {
        for (int column = 0; column < frame.columns; ++column) {
          const pc::terminal::Cell& cell = frame.at(column, row);
          if (cell.code < 0x2581 || cell.code > 0x259F || !far_apart(cell.foreground, cell.background))
            continue;
          bool all_right = true;
          int inside = 0;
          for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
              // A pixel well inside one side: the grid places around it on the same side.
              const int gx = (2 * x + 1) * 8 / (2 * width);
              const int gy = (2 * y + 1) * 8 / (2 * height);
              const bool side = test_support::block_symbol_foreground(cell.code, gx, gy);
              bool clear = true;
              for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                  const int nx = std::clamp(gx + dx, 0, 7);
                  const int ny = std::clamp(gy + dy, 0, 7);
                  clear = clear && test_support::block_symbol_foreground(cell.code, nx, ny) == side;
                }
              }
              if (!clear) continue;
              ++inside;
              const pc::Rgb888 got =
                  shot.at(origin + (left + column) * width + x, origin + (top + row) * height + y);
              all_right = all_right && close_to(got, side ? cell.foreground : cell.background);
            }
          }
          if (inside == 0) continue;
          ++cells;
          if (all_right) {
            ++right;
            seen.insert(cell.code);
          }
        }
      }
      if (right > best) {
        best = right;
        checked = cells;
        symbols = seen;
      }
    }
  }
  EXPECT_GT(checked, 200) << "too few cells of two colours to check";
  EXPECT_GE(best, checked * 95 / 100)
      << best << " of " << checked << " cells show their symbol (" << work_ << "/screen.xwd)";
  EXPECT_GE(symbols.size(), 10U) << "the symbols seen right";
  end_with_key("x", "0");
}

}  // namespace
}  // namespace terminal_e2e
