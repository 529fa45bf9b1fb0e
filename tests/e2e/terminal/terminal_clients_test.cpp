// The programs in the terminals users have them in, each under an Xvfb of its
// own, its screen read back (xwd) and compared:
//   GNU screen in a white-background xterm: the viewer's prompt screen and
//     half-block picture as the same xterm shows them without screen in 256
//     colours (every cell painted by the program, none left in the terminal's
//     white), and the automaton with no white pixel at all;
//   tmux in an 80x25 xterm (an 80x24 pane): after the viewer ends, no row of
//     the pane left white, the size as it was;
//   mlterm and urxvt, which honour the request to grow: after the automaton
//     (80x50) the terminal has its size from before, and its own colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/e2e/terminal/tmux_session.h"
#include "tests/e2e/terminal/x_display.h"
#include "tests/support/program_run.h"

namespace terminal_e2e {
namespace {

namespace fs = std::filesystem;

const std::string SAMPLE = "mandel.pcx";
// Room for a terminal grown to 80x50 in a large font, which must not be moved.
constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 1024;
// xterm -geometry 80x25+0+0 in its default font: cells of 6x13 from (3, 3)
// inside its border, which is drawn in the terminal's background.
constexpr int CELL_WIDTH = 6;
constexpr int CELL_HEIGHT = 13;
constexpr int ORIGIN = 3;
constexpr pc::Rgb888 WHITE{255, 255, 255};

struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The text area's cells `first_row` to `first_row + rows - 1`, all 80 columns.
Area rows_of_cells(int first_row, int rows) {
  return {ORIGIN, ORIGIN + first_row * CELL_HEIGHT, 80 * CELL_WIDTH, rows * CELL_HEIGHT};
}

int count_of(const Image& shot, const Area& area, pc::Rgb888 colour) {
  int count = 0;
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) count += shot.at(x, y) == colour ? 1 : 0;
  }
  return count;
}

// Pixels that are neither white nor black: colours the program drew.
int coloured(const Image& shot, const Area& area) {
  int count = 0;
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      const pc::Rgb888 pixel = shot.at(x, y);
      count += pixel == WHITE || pixel == pc::Rgb888{0, 0, 0} ? 0 : 1;
    }
  }
  return count;
}

int differing(const Image& one, const Image& other, const Area& area) {
  int count = 0;
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) count += one.at(x, y) == other.at(x, y) ? 0 : 1;
  }
  return count;
}

class TerminalClients : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = missing_x_terminal_tools(); !missing.empty()) GTEST_SKIP() << missing;
    work_ = test_support::fresh_directory("terminal_clients");
    fs::copy_file(std::string(PC_SOURCE_DIR) + "/samples/" + SAMPLE, work_ + "/" + SAMPLE);
    // autodetach off: when the test's xterm goes, screen ends its windows
    // instead of keeping them running, detached, after the test.
    std::ofstream(work_ + "/screenrc") << "startup_message off\nautodetach off\n";
    xvfb_ = std::make_unique<OwnXvfb>(SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
  }
  void TearDown() override { end_client(); }

  // `client` (its command line up to -e) running `script` in sh, in the work folder.
  void start_client(std::vector<std::string> client, const std::string& script) {
    end_client();
    client.insert(client.end(), {"-e", "sh", "-c", "cd " + terminal_e2e::quoted(work_) + " && " + script});
    client_ = spawn(client, {"DISPLAY=" + xvfb_->display()});
    ASSERT_GT(client_, 0) << client[0] << " did not start";
  }
  void end_client() {
    stop(client_);
    client_ = -1;
  }

  Image screenshot() {
    return terminal_e2e::screenshot(xvfb_->display(), work_, SCREEN_WIDTH, SCREEN_HEIGHT);
  }

  // The first screenshot for which `ready` holds and that is the same as the
  // two before it, 400 ms apart, in `area` but for a cell or two (a blinking cursor).
  Image settled(const std::function<bool(const Image&)>& ready, const Area& area, const std::string& what) {
    Image last;
    int same = 0;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(400ms);
      Image shot = screenshot();
      if (shot.rgb.empty() || !ready(shot)) {
        same = 0;
        continue;
      }
      same = !last.rgb.empty() && differing(shot, last, area) <= 2 * CELL_WIDTH * CELL_HEIGHT ? same + 1 : 0;
      if (same == 2) return shot;
      if (same == 0) last = std::move(shot);
    }
    ADD_FAILURE() << "no settled screen with " << what << " (" << work_ << "/screen.xwd)";
    return last;
  }

  void keys(const std::string& xdotool) {
    EXPECT_EQ(std::system(("DISPLAY=" + xvfb_->display() + " xdotool mousemove 100 100 " + xdotool +
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
  }

  std::string wait_for_file(const std::string& name, std::chrono::milliseconds timeout = 20s) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (text.empty() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(100ms);
      text = read_file(work_ + "/" + name);
    }
    return text;
  }

  // The viewer in a white-background 80x25 xterm that says it has 256
  // colours, through `wrapper` (empty, or screen); its prompt screen and its
  // picture, then the key that ends it.
  std::pair<Image, Image> viewer_screens(const std::string& wrapper, const std::string& settings) {
    start_client({"xterm", "-tn", "xterm-256color", "-bg", "white", "-fg", "black", "-geometry", "80x25+0+0"},
                 wrapper + " env PC_DISPLAY=terminal " + settings + " " +
                     terminal_e2e::quoted(test_support::built_program("viewer")) +
                     " 2> stderr.txt; sleep 60");
    const Area screen = rows_of_cells(0, 25);
    // The prompt screen: the logo above (rows 4-16) and the prompt on row 24,
    // in the program's colours.
    const auto prompt_shown = [](const Image& shot) {
      return coloured(shot, rows_of_cells(3, 13)) > 5000 && coloured(shot, rows_of_cells(23, 1)) > 300;
    };
    Image prompt = settled(prompt_shown, screen, "the prompt");
    keys("type " + SAMPLE);
    keys("key Return");
    const auto picture_shown = [](const Image& shot) { return coloured(shot, rows_of_cells(0, 25)) > 50000; };
    Image picture = settled(picture_shown, screen, "the picture");
    keys("key x");
    return {prompt, picture};
  }

  std::string work_;
  std::unique_ptr<OwnXvfb> xvfb_;
  pid_t client_ = -1;
};

TEST_F(TerminalClients, UnderGnuScreenEveryCellIsPaintedInItsColour) {
  if (const std::string tool = missing_tool({"screen"}); !tool.empty())
    GTEST_SKIP() << tool << " is not installed (Debian package screen)";
  const Area screen = rows_of_cells(0, 25);
  const auto [prompt, picture] = viewer_screens("", "PC_TERMINAL_COLOURS=256 PC_TERMINAL_GRAPHICS=blocks");
  // The reference, straight in xterm: white only in the few white letters
  // (a cell is 78 pixels; GNU screen's own erases left 1,509 cells white).
  ASSERT_FALSE(prompt.rgb.empty());
  ASSERT_FALSE(picture.rgb.empty());
  EXPECT_LT(count_of(prompt, screen, WHITE), 2000);
  // Under screen, which is asked nothing of graphics or colours: the same.
  const std::string in_screen = "screen -c screenrc";
  const auto [screen_prompt, screen_picture] = viewer_screens(in_screen, "");
  ASSERT_FALSE(screen_prompt.rgb.empty());
  ASSERT_FALSE(screen_picture.rgb.empty());
  EXPECT_LE(differing(screen_prompt, prompt, screen), 2 * CELL_WIDTH * CELL_HEIGHT)
      << "the prompt screen differs under screen (" << work_ << ")";
  EXPECT_EQ(count_of(screen_prompt, screen, WHITE), count_of(prompt, screen, WHITE));
  EXPECT_LE(differing(screen_picture, picture, screen), 2 * CELL_WIDTH * CELL_HEIGHT)
      << "the picture differs under screen (" << work_ << ")";

  // The automaton, red on black: no white pixel, in screen as anywhere.
  start_client({"xterm", "-tn", "xterm-256color", "-bg", "white", "-fg", "black", "-geometry", "80x25+0+0"},
               in_screen + " env PC_DISPLAY=terminal " +
                   terminal_e2e::quoted(test_support::built_program("automaton")) +
                   " 2> stderr.txt; sleep 60");
  const Image automaton = settled([&](const Image& shot) { return coloured(shot, screen) > 10000; },
                                  Area{0, 0, 1, 1}, "the automaton");
  EXPECT_EQ(count_of(automaton, screen, WHITE), 0) << work_;
}

// The pane is a row short of the screen: the last row says so while the
// program runs, and is black, as the border, once it has ended.
TEST_F(TerminalClients, ViewerInTmuxInAn80x25XtermLeavesNoWhiteRow) {
  if (const std::string tool = missing_tool({"tmux"}); !tool.empty())
    GTEST_SKIP() << tool << " is not installed (Debian package tmux)";
  const std::string server = "pc-terminal-clients-" + std::to_string(getpid());
  start_client({"xterm", "-bg", "white", "-fg", "black", "-geometry", "80x25+0+0"},
               "tmux -L " + server + " -f /dev/null new-session " +
                   terminal_e2e::quoted("stty size > before; PC_DISPLAY=terminal " +
                                        terminal_e2e::quoted(test_support::built_program("viewer")) +
                                        " 2> stderr.txt; echo $? > status; stty size > after; sleep 60"));
  const Area last_row = rows_of_cells(23, 1);
  settled([&](const Image& shot) { return coloured(shot, last_row) > 1000; }, rows_of_cells(0, 24),
          "the line that says the pane is smaller");
  keys("key ctrl+c");
  EXPECT_EQ(wait_for_file("status"), "255\n") << read_file(work_ + "/stderr.txt");
  std::this_thread::sleep_for(500ms);
  const Image after = screenshot();
  ASSERT_FALSE(after.rgb.empty());
  EXPECT_EQ(count_of(after, last_row, WHITE), 0) << "the pane's last row is left white (" << work_ << ")";
  EXPECT_EQ(coloured(after, last_row), 0) << "the line that says the pane is smaller stays";
  EXPECT_EQ(read_file(work_ + "/before"), "24 80\n");
  EXPECT_EQ(read_file(work_ + "/after"), "24 80\n");
  end_tmux_server(server);
}

// Grown to 80x50 while the automaton runs, 80x25 again after it; cleared,
// the terminal is in its own colours (white), not in the program's black.
TEST_F(TerminalClients, AutomatonInMltermAndUrxvtGivesTheTerminalBack) {
  for (const std::string client : {"mlterm", "urxvt"}) {
    SCOPED_TRACE(client);
    if (!missing_tool({client}).empty()) {
      std::cout << client << " is not installed (Debian packages mlterm, rxvt-unicode): not tried\n";
      continue;
    }
    for (const char* file : {"before", "during", "after", "status", "cleared"})
      fs::remove(work_ + "/" + file);
    start_client(
        {client, "-bg", "white", "-fg", "black", "-geometry", "80x25+0+0"},
        "stty size > before; (sleep 2; stty size < /dev/tty > during) & "
        "PC_DISPLAY=terminal PC_KEYS='{wait 4000}x' " +
            terminal_e2e::quoted(test_support::built_program("automaton")) +
            " 2> stderr.txt; echo $? > status; sleep 1; stty size > after; clear; touch cleared; sleep 60");
    EXPECT_EQ(wait_for_file("status"), "0\n") << read_file(work_ + "/stderr.txt");
    EXPECT_EQ(wait_for_file("cleared", 5s), "");
    EXPECT_EQ(read_file(work_ + "/before"), "25 80\n");
    EXPECT_EQ(read_file(work_ + "/during"), "50 80\n") << "the terminal was not grown: nothing is tried";
    EXPECT_EQ(read_file(work_ + "/after"), "25 80\n");
    std::this_thread::sleep_for(500ms);
    const Image cleared = screenshot();
    ASSERT_FALSE(cleared.rgb.empty());
    // Inside the window, away from the cursor at its top left corner, whatever the cell size.
    EXPECT_EQ(count_of(cleared, Area{40, 40, 200, 100}, WHITE), 200 * 100) << work_;
    end_client();
  }
}

}  // namespace
}  // namespace terminal_e2e
