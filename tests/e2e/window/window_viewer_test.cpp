// The viewer in a real window under Xvfb: its introduction, the logo and the
// prompt, a path typed on the keyboard, the picture, the key that ends it;
// closing the window; the screenshot key, resizing and full screen; and the
// CPU the process uses while it waits at the prompt.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "tests/e2e/window/x_session.h"
#include "tests/support/program_run.h"

namespace window_e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pc::Rect;
using pc::Size;

const std::string SAMPLE = "plasma.pcx";

std::string sample_path() {
  return std::string(PC_SOURCE_DIR) + "/samples/" + SAMPLE;
}

// The screen a headless run of the viewer ends on (its dump's screen.png):
// with no more keys to come it stops where it waits, exit status 124.
pc::RgbImage headless_screen(const std::string& keys) {
  test_support::ProgramOptions options;
  options.environment["PC_KEYS"] = keys;
  options.trace = false;
  test_support::ProgramRun run = test_support::run_program("viewer", options);
  EXPECT_EQ(run.exit_code, 124) << keys << "\n" << run.standard_error;
  std::optional<pc::RgbImage> screen = read_png(run.dump + "/screen.png");
  EXPECT_TRUE(screen.has_value()) << "no screen.png in " << run.dump;
  return screen.value_or(pc::RgbImage{});
}

const pc::RgbImage& prompt_screen() {
  static const pc::RgbImage screen = headless_screen("");
  return screen;
}
const pc::RgbImage& typed_path_screen() {
  static const pc::RgbImage screen = headless_screen(SAMPLE);
  return screen;
}
const pc::RgbImage& picture_screen() {
  static const pc::RgbImage screen = headless_screen(sample_path() + "{enter}");
  return screen;
}

class WindowViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string tool = missing_tool(); !tool.empty()) {
      GTEST_SKIP() << tool << " is not installed (Debian packages xvfb and xdotool)";
    }
    display_ = std::make_unique<VirtualDisplay>();
    ASSERT_TRUE(display_->started()) << "Xvfb did not start";
    work_ = test_support::fresh_directory("window_viewer");
    fs::copy_file(sample_path(), work_ + "/" + SAMPLE);
  }

  // Starts the viewer in a window and finds the window.
  void start(std::map<std::string, std::string> settings = {}) {
    settings.emplace("PC_DUMP", work_ + "/dump");
    program_ = std::make_unique<WindowProgram>("viewer", display_->name(), work_, settings);
    window_ = find_window(x(), "viewer", 15s);
    ASSERT_NE(window_, 0u) << "no window titled viewer\n" << program_->standard_error();
    focus(x(), window_);
  }

  void wait_for(const pc::RgbImage& screen, std::chrono::milliseconds timeout, const std::string& what) {
    double off = wait_for_screen(x(), window_, screen, timeout, work_ + "/" + what);
    EXPECT_LE(off, 0.002) << what << ": " << off * 100 << "% of the picture differs; images in " << work_;
  }

  void wait_for_prompt() { wait_for(prompt_screen(), 30s, "prompt"); }

  Display* x() const { return display_->x(); }

  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<WindowProgram> program_;
  std::string work_;
  Window window_ = 0;
};

TEST_F(WindowViewer, IntroductionPromptTypedPathPictureAndTheEndingKey) {
  start();
  if (HasFatalFailure()) return;
  // The first window fits the 1280x1024 screen: twice 640x480.
  Size size = window_size(x(), window_);
  EXPECT_EQ(size.width, 1280);
  EXPECT_EQ(size.height, 960);

  // The introduction: title and credit in dark grey (DAC 21,21,21), then
  // fading to black: grey (red = green = blue) text on black, before the logo.
  double grey = 0;
  for (auto give_up = std::chrono::steady_clock::now() + 5s;
       grey < 0.001 && std::chrono::steady_clock::now() < give_up;) {
    pc::RgbImage shot = capture(x(), window_);
    long count = 0;
    for (const pc::Rgb888& p : shot.pixels) count += p.red > 0 && p.red == p.green && p.green == p.blue;
    grey = static_cast<double>(count) / static_cast<double>(std::max<std::size_t>(shot.pixels.size(), 1));
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_GE(grey, 0.001) << "no grey introduction text seen";

  wait_for_prompt();
  ASSERT_TRUE(display_->type(SAMPLE));
  wait_for(typed_path_screen(), 10s, "typed-path");
  display_->xdotool("key Return");
  wait_for(picture_screen(), 20s, "picture");
  EXPECT_TRUE(program_->running()) << "the viewer should wait for a key";

  display_->xdotool("key space");
  // The program has ended; its last screen (the picture) stays until the next key.
  EXPECT_TRUE(wait_for_title(x(), window_, "viewer - ended (0): any key or close", 10s))
      << "title: " << window_title(x(), window_);
  EXPECT_EQ(test_support::json_value(read_file(work_ + "/dump/state.json"), "exit_code"), "0");
  std::optional<pc::RgbImage> last = read_png(work_ + "/dump/screen.png");
  ASSERT_TRUE(last.has_value());
  wait_for(*last, 5s, "last-screen");
  EXPECT_TRUE(program_->running());
  display_->xdotool("key space");
  std::optional<int> status = program_->wait_for_exit(10s);
  ASSERT_TRUE(status.has_value()) << "the viewer did not end after the key at its last screen";
  EXPECT_EQ(*status, 0) << program_->standard_error();
}

TEST_F(WindowViewer, AMistypedPathLeavesTheErrorOnTheScreenUntilAKey) {
  start();
  if (HasFatalFailure()) return;
  wait_for_prompt();
  ASSERT_TRUE(display_->type("missing/" + SAMPLE));
  display_->xdotool("key Return");
  ASSERT_TRUE(wait_for_title(x(), window_, "viewer - ended (3): any key or close", 10s))
      << "title: " << window_title(x(), window_) << "\n"
      << program_->standard_error();
  // The error line is in the shell already, and on the screen the window
  // keeps (drawn in the picture mode the viewer had set).
  EXPECT_EQ(program_->standard_output(), "Runtime error 003 at file open.\n");
  std::optional<pc::RgbImage> last = read_png(work_ + "/dump/screen.png");
  ASSERT_TRUE(last.has_value());
  wait_for(*last, 5s, "error-screen");
  EXPECT_TRUE(program_->running());
  request_close(x(), window_);
  std::optional<int> status = program_->wait_for_exit(5s);
  ASSERT_TRUE(status.has_value()) << "the viewer did not end when its window was closed";
  EXPECT_EQ(*status, 3);
}

TEST_F(WindowViewer, AKeyScriptClosesTheWindowAtTheEndAtOnce) {
  start({{"PC_KEYS", "{wait 200}missing/x.pcx{enter}"}});
  if (HasFatalFailure()) return;
  std::optional<int> status = program_->wait_for_exit(20s);
  ASSERT_TRUE(status.has_value()) << "a scripted run should not wait at its last screen";
  EXPECT_EQ(*status, 3);
}

TEST_F(WindowViewer, WaitingAtThePromptUsesAlmostNoCpu) {
  start();
  if (HasFatalFailure()) return;
  wait_for_prompt();
  std::chrono::nanoseconds before = program_->cpu_time();
  auto started = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(4s);
  std::chrono::nanoseconds used = program_->cpu_time() - before;
  double share = std::chrono::duration<double>(used).count() /
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  RecordProperty("cpu_share_at_prompt", std::to_string(share));
  std::printf("CPU at the prompt: %.2f%% of one core\n", share * 100);
  EXPECT_LT(share, 0.02);
}

TEST_F(WindowViewer, ClosingTheWindowAtThePromptGives255) {
  start();
  if (HasFatalFailure()) return;
  wait_for_prompt();
  request_close(x(), window_);
  std::optional<int> status = program_->wait_for_exit(3s);
  ASSERT_TRUE(status.has_value()) << "the viewer did not end when its window was closed";
  EXPECT_EQ(*status, 255);
}

TEST_F(WindowViewer, ClosingTheWindowDuringAPauseEndsAtOnce) {
  start();  // the introduction's first pause is 800 ms, then the fades pause 30 ms a step
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(200ms);
  auto closed = std::chrono::steady_clock::now();
  request_close(x(), window_);
  std::optional<int> status = program_->wait_for_exit(3s);
  ASSERT_TRUE(status.has_value()) << "the viewer did not end when its window was closed";
  EXPECT_EQ(*status, 255);
  EXPECT_LT(std::chrono::steady_clock::now() - closed, 1s);
  // A host ending: the run's own way out, the dump written, mid-pause.
  const std::string json = read_file(work_ + "/dump/state.json");
  EXPECT_EQ(test_support::json_value(json, "exit_code"), "255");
  EXPECT_LT(std::stod(test_support::json_value(json, "clock_ms")), 1000.0);  // within the 800 ms pause
}

// The path names a FIFO nobody writes to: the read waits in the window's
// event wait. Ctrl+C stops the program there (the read delivers nothing, the
// last screen stays until a key); closing the window ends the run at once.
TEST_F(WindowViewer, CtrlCOrClosingTheWindowEndsAReadThatWaits) {
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "closing the window" : "Ctrl+C");
    const std::string fifo = work_ + "/waits.pcx";
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    start({{"PC_TRACE", work_ + "/trace.txt"}});
    if (HasFatalFailure()) return;
    wait_for_prompt();
    ASSERT_TRUE(display_->type(fifo));
    display_->xdotool("key Return");
    // A writer's open succeeds once the viewer has the FIFO open for reading.
    int writer = -1;
    for (int look = 0; look < 500 && writer < 0; ++look) {
      writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer < 0) std::this_thread::sleep_for(20ms);
    }
    ASSERT_GE(writer, 0) << "the viewer did not open the FIFO";
    std::this_thread::sleep_for(200ms);
    if (close) {
      request_close(x(), window_);
    } else {
      // The program's own end: its last screen stays until a key.
      display_->xdotool("key ctrl+c");
      EXPECT_TRUE(wait_for_title(x(), window_, "viewer - ended (255): any key or close", 10s));
      display_->xdotool("key space");
    }
    std::optional<int> status = program_->wait_for_exit(3s);
    ::close(writer);
    ASSERT_TRUE(status.has_value()) << "the viewer did not end";
    EXPECT_EQ(*status, 255);
    const std::string trace = read_file(work_ + "/trace.txt");
    EXPECT_EQ(trace.find("file-read 65000 0 0") != std::string::npos, !close)
        << trace.substr(trace.size() > 300 ? trace.size() - 300 : 0);
    EXPECT_NE(trace.find("exit 255"), std::string::npos);
    program_.reset();
  }
}

TEST_F(WindowViewer, KeysTypedDuringTheIntroductionAreAllKept) {
  start();
  if (HasFatalFailure()) return;
  // Typed at full speed while the introduction pauses and fades: every key
  // waits in the buffer, in order, and becomes the path.
  ASSERT_TRUE(display_->xdotool("type --delay 0 " + SAMPLE));
  ASSERT_TRUE(display_->xdotool("key Return"));
  wait_for(picture_screen(), 30s, "picture-typed-ahead");
  display_->xdotool("key Escape");
  ASSERT_TRUE(wait_for_title(x(), window_, "viewer - ended (0): any key or close", 10s));
  display_->xdotool("key Escape");
  std::optional<int> status = program_->wait_for_exit(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
}

TEST_F(WindowViewer, CtrlF5SavesAScreenshotOfTheEmulatedScreen) {
  start();
  if (HasFatalFailure()) return;
  wait_for_prompt();
  display_->xdotool("key ctrl+F5");
  std::string shot;
  for (auto give_up = std::chrono::steady_clock::now() + 5s;
       shot.empty() && std::chrono::steady_clock::now() < give_up;) {
    for (const auto& entry : fs::directory_iterator(work_)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("viewer-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".png")
        shot = entry.path();
    }
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(shot.empty()) << "no viewer-*.png in " << work_;
  std::this_thread::sleep_for(200ms);
  EXPECT_NE(program_->standard_error().find(fs::path(shot).filename().string()), std::string::npos)
      << program_->standard_error();
  std::optional<pc::RgbImage> image = read_png(shot);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->width, 1440);
  ASSERT_EQ(image->height, 1080);
  pc::RgbImage expected = pc::scale_screen(prompt_screen(), {1440, 1080});
  EXPECT_LE(mismatch(*image, {0, 0, 1440, 1080}, expected), 0.002);
  EXPECT_TRUE(program_->running()) << "Ctrl+F5 is no key for the program";
}

TEST_F(WindowViewer, AResizedWindowShowsThePictureLetterboxed) {
  start();
  if (HasFatalFailure()) return;
  wait_for_prompt();
  resize(x(), window_, {1000, 600});
  for (auto give_up = std::chrono::steady_clock::now() + 5s;
       window_size(x(), window_) != Size{1000, 600} && std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(window_size(x(), window_), (Size{1000, 600}));
  wait_for(prompt_screen(), 5s, "resized");
  pc::RgbImage shot = capture(x(), window_);
  // 800x600 in the middle, black bars of 100 pixels left and right.
  EXPECT_EQ(not_black(shot, {0, 0, 100, 600}), 0.0);
  EXPECT_EQ(not_black(shot, {900, 0, 100, 600}), 0.0);
}

TEST_F(WindowViewer, AltEnterTogglesFullScreen) {
  // Full screen is the window manager's to grant.
  if (!display_->start_window_manager()) {
    GTEST_SKIP() << WINDOW_MANAGER << " is not installed (Debian package " << WINDOW_MANAGER << ")";
  }
  start();
  if (HasFatalFailure()) return;
  Size windowed = window_size(x(), window_);
  wait_for_prompt();
  display_->xdotool("key alt+Return");
  for (auto give_up = std::chrono::steady_clock::now() + 5s;
       window_size(x(), window_) != Size{1280, 1024} && std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(window_size(x(), window_), (Size{1280, 1024})) << "not full screen";
  wait_for(prompt_screen(), 5s, "full-screen");
  pc::RgbImage shot = capture(x(), window_);
  // The desktop's 1280x1024, the picture 1280x960 in the middle: bars of 32 rows above and below.
  EXPECT_EQ(not_black(shot, {0, 0, 1280, 32}), 0.0);
  EXPECT_EQ(not_black(shot, {0, 992, 1280, 32}), 0.0);
  display_->xdotool("key alt+Return");
  for (auto give_up = std::chrono::steady_clock::now() + 5s;
       window_size(x(), window_) != windowed && std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(window_size(x(), window_), windowed) << "full screen not left";
  EXPECT_TRUE(program_->running());
}

TEST_F(WindowViewer, AutoOpensAWindowWhereADisplayIs) {
  start({{"PC_DISPLAY", "auto"}});
  if (HasFatalFailure()) return;
  wait_for_prompt();
}

TEST(WindowViewerWithoutDisplay, SaysSoAndExits69) {
  std::string work = test_support::fresh_directory("window_no_display");
  WindowProgram program("viewer", "", work, {});
  std::optional<int> status = program.wait_for_exit(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 69);
  std::string error = program.standard_error();
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.find('\n'), error.size() - 1) << "one line: " << error;
}

}  // namespace
}  // namespace window_e2e
