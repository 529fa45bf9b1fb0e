// The viewer in xterm as a VT340 with 256 colour registers, under an Xvfb of
// its own: asked at start, the terminal says it has sixel graphics (DA1 4)
// and 256 registers (XTSMGRAPHICS), and the picture must show in the
// screenshot (xwd) as the graphics window shows it, in 4:3. A key typed into
// xterm (xdotool) ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "tests/e2e/terminal/tmux_session.h"
#include "tests/support/program_run.h"

extern char** environ;

namespace terminal_e2e {
namespace {

namespace fs = std::filesystem;

const std::string SAMPLE = "mandel.pcx";
constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extra_environment,
            posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment(extra_environment);
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// Xvfb on a display number it picks itself (-displayfd), so that it never
// meets another test's server.
class OwnXvfb {
 public:
  OwnXvfb() {
    // A server that took a number another one was taking dies at once: try again.
    for (int attempt = 0; attempt < 3 && display_.empty(); ++attempt) {
      start();
      for (int look = 0; look < 30 && !display_.empty(); ++look) {
        if (std::system(("xwd -display " + display_ + " -root -silent > /dev/null 2>&1").c_str()) == 0)
          return;
        std::this_thread::sleep_for(100ms);
      }
      stop(pid_);
      pid_ = -1;
      display_.clear();
    }
  }
  ~OwnXvfb() { stop(pid_); }
  OwnXvfb(const OwnXvfb&) = delete;
  OwnXvfb& operator=(const OwnXvfb&) = delete;
  [[nodiscard]] const std::string& display() const { return display_; }

 private:
  void start() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_ = spawn(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
         std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x24", "-nolisten", "tcp"},
        {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char number[16] = {};
    const ssize_t got = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    if (got > 0)
      display_ = ":" + std::string(number, static_cast<std::size_t>(got - (number[got - 1] == '\n')));
  }

  pid_t pid_ = -1;
  std::string display_;
};

struct Image {
  int width = 0;
  int height = 0;
  std::string rgb;
  [[nodiscard]] pc::Rgb888 at(int x, int y) const {
    const auto* pixel =
        reinterpret_cast<const std::uint8_t*>(rgb.data()) + 3 * static_cast<std::size_t>(y * width + x);
    return pc::Rgb888{pixel[0], pixel[1], pixel[2]};
  }
};

Image convert_to_rgb(const std::string& input, const std::string& output, int width, int height) {
  Image image;
  if (std::system(("convert " + input + " -depth 8 rgb:" + quoted(output) + " 2>/dev/null").c_str()) != 0)
    return image;
  image.rgb = read_file(output);
  image.width = width;
  image.height = height;
  return image;
}

// The share of sampled dots of a `width` x `height` picture at (left, top) of
// the screenshot that match the window's picture scaled to that size.
double match(const Image& shot, const Image& picture, int left, int top, int width, int height) {
  int same = 0;
  int all = 0;
  for (int y = 0; y < height; y += 3) {
    for (int x = 0; x < width; x += 3) {
      if (left + x >= shot.width || top + y >= shot.height) return 0;
      const pc::Rgb888 want = picture.at(x * 320 / width, y * 200 / height);
      const pc::Rgb888 got = shot.at(left + x, top + y);
      ++all;
      if (std::abs(got.red - want.red) <= 3 && std::abs(got.green - want.green) <= 3 &&
          std::abs(got.blue - want.blue) <= 3) {
        ++same;
      }
    }
  }
  return all == 0 ? 0 : static_cast<double>(same) / all;
}

// With the resource that gives it 256 colour registers, or with its own
// number of them, which the front end raises to 256 (XTSMGRAPHICS) when it
// reads fewer.
void show_picture_in_xterm(const std::string& registers_resource) {
  if (const std::string tool = missing_tool({"Xvfb", "xterm", "xwd", "convert", "xdotool"}); !tool.empty()) {
    GTEST_SKIP() << tool << " is not installed (Debian packages xvfb, xterm, x11-apps, imagemagick, xdotool)";
  }
  const std::string work = test_support::fresh_directory("terminal_xterm");
  fs::copy_file(std::string(PC_SOURCE_DIR) + "/samples/" + SAMPLE, work + "/" + SAMPLE);

  test_support::ProgramOptions options;
  options.environment["PC_KEYS"] = std::string(PC_SOURCE_DIR) + "/samples/" + SAMPLE + "{enter}";
  options.trace = false;
  const test_support::ProgramRun headless = test_support::run_program("viewer", options);
  ASSERT_EQ(headless.exit_code, 124) << headless.standard_error;
  const Image picture = convert_to_rgb(quoted(headless.dump + "/screen.png"), work + "/window.rgb", 320, 200);
  ASSERT_EQ(picture.rgb.size(), 320U * 200U * 3U);

  OwnXvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  const std::string display = "DISPLAY=" + xvfb.display();
  const std::string viewer =
      "cd " + quoted(work) + " && PC_DISPLAY=terminal PC_KEYS=" + quoted(SAMPLE + "{enter}") + " " +
      quoted(test_support::built_program("viewer")) + " > stdout.txt 2> stderr.txt; echo $? > status";
  std::vector<std::string> arguments{"xterm", "-ti", "vt340", "-geometry", "80x30+0+0"};
  if (!registers_resource.empty()) {
    arguments.emplace_back("-xrm");
    arguments.push_back(registers_resource);
  }
  arguments.insert(arguments.end(), {"-e", "sh", "-c"});
  arguments.push_back(viewer);
  const pid_t xterm = spawn(arguments, {display});
  ASSERT_GT(xterm, 0) << "xterm did not start";

  // Screenshots until the picture is found at the text area's corner.
  double best = 0;
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < end && best < 0.99) {
    std::this_thread::sleep_for(500ms);
    const std::string xwd = work + "/screen.xwd";
    if (std::system(("xwd -display " + xvfb.display() + " -root -silent > " + quoted(xwd)).c_str()) != 0)
      continue;
    const Image shot =
        convert_to_rgb("xwd:" + quoted(xwd), work + "/screen.rgb", SCREEN_WIDTH, SCREEN_HEIGHT);
    if (shot.rgb.size() != static_cast<std::size_t>(SCREEN_WIDTH * SCREEN_HEIGHT * 3)) continue;
    for (const auto& [width, height] : {std::pair{320, 240}, std::pair{640, 480}}) {
      for (int top = 0; top <= 12; ++top) {
        for (int left = 0; left <= 12; ++left)
          best = std::max(best, match(shot, picture, left, top, width, height));
      }
    }
  }
  EXPECT_GE(best, 0.99) << "the picture is not in the screenshot (" << work << "/screen.xwd)\n"
                        << read_file(work + "/stderr.txt");

  // A key typed into xterm ends the viewer.
  EXPECT_EQ(std::system((display + " xdotool mousemove 100 100 key x >/dev/null 2>&1").c_str()), 0);
  std::string status;
  for (int i = 0; i < 100 && status.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    status = read_file(work + "/status");
  }
  EXPECT_EQ(status, "0\n") << read_file(work + "/stderr.txt");
  stop(xterm);
}

TEST(TerminalXterm, Vt340With256RegistersShowsThePictureInSixel) {
  show_picture_in_xterm("XTerm*numColorRegisters: 256");
}

TEST(TerminalXterm, Vt340WithItsOwnColourRegistersShowsThePictureInSixel) {
  show_picture_in_xterm("");
}

}  // namespace
}  // namespace terminal_e2e
