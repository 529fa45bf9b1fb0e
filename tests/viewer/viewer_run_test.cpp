// The picture step and the colour fades of the built viewer, each run in a
// fresh process on the headless machine with the virtual clock: the samples
// on the screen, the file faults with their exit codes, the long, empty and
// over-long inputs, and the whole introduction's DAC traffic checked against
// the fade algorithm.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tools/pcx/sample_pictures.h"

namespace {

using test_support::json_value;
using test_support::ProgramOptions;
using test_support::ProgramRun;

constexpr std::size_t WINDOW_BYTES = 65536;

// Keys that end the final wait with Ctrl-Break once the picture is up, so
// that the dump shows the screen in mode 13h (the break comes at 10 s of the
// machine's clock; the introduction takes 4.68 s).
const std::string BREAK_AT_FINAL_KEY = "{enter}{wait 10000}{break}";

ProgramRun run_viewer(const std::string& keys, std::map<std::string, std::string> environment = {},
                      const std::string& standard_input = "") {
  ProgramOptions options;
  options.environment = std::move(environment);
  options.environment["PC_KEYS"] = keys;
  options.standard_input_file = standard_input;
  return test_support::run_program("viewer", options);
}

std::string sample_path(const std::string& name) {
  return std::string(PC_SOURCE_DIR) + "/samples/" + name;
}

const pcx::SamplePicture& sample(const std::string& name) {
  static const std::vector<pcx::SamplePicture> samples = pcx::sample_pictures();
  for (const auto& s : samples) {
    if (s.name == name) return s;
  }
  throw std::runtime_error("no sample " + name);
}

std::string write_temporary(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::string path = test_support::fresh_directory("viewer_file") + "/" + name;
  std::string error;
  EXPECT_TRUE(pcx::write_file(path, bytes, error)) << error;
  return path;
}

// The events of the trace without their clock column.
std::vector<std::string> events_of(const ProgramRun& run) {
  std::vector<std::string> events;
  for (const auto& line : run.trace_lines()) events.push_back(line.substr(line.find(' ') + 1));
  return events;
}

// The trace's events from the first "mode 13" on, DAC traffic left out.
std::vector<std::string> picture_events(const ProgramRun& run) {
  const auto all = events_of(run);
  auto from = std::find(all.begin(), all.end(), "mode 13");
  std::vector<std::string> events;
  for (; from != all.end(); ++from) {
    if (from->rfind("dac-", 0) != 0) events.push_back(*from);
  }
  return events;
}

std::string quoted(const std::string& path) {
  return "\"" + path + "\"";
}

// The first of the window's bytes that differs from `expected`, readable.
std::string first_difference(const std::string& window, const std::vector<std::uint8_t>& expected) {
  if (window.size() != WINDOW_BYTES) return "graphics.bin has " + std::to_string(window.size()) + " bytes";
  for (std::size_t at = 0; at < WINDOW_BYTES; ++at) {
    const auto got = static_cast<std::uint8_t>(window[at]);
    if (got != expected[at]) {
      return "offset " + std::to_string(at) + ": " + std::to_string(got) + ", expected " +
             std::to_string(expected[at]);
    }
  }
  return "";
}

// The window after mode 13h and the drawing of a 320x200 picture: its pixels,
// then the 1,536 hidden bytes still zero from the mode set.
std::vector<std::uint8_t> window_showing(const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> window(WINDOW_BYTES, 0);
  std::copy(pixels.begin(), pixels.end(), window.begin());
  return window;
}

void expect_stopped_in_mode_13(const ProgramRun& run, int number) {
  EXPECT_EQ(run.exit_code, number) << run.standard_error;
  const std::string state = run.state_json();
  EXPECT_EQ(json_value(state, "mode"), "13");
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", number);
  const std::string line = json_value(state, "stdout");
  EXPECT_TRUE(std::regex_match(line, std::regex(std::string(prefix) + "[^\r\n]+\\.\r\n"))) << line;
  // Nothing was drawn: the window is as the mode set left it, but for the
  // error line that the BIOS teletype wrote in its top rows.
  const std::string window = run.read_dump_file("graphics.bin");
  ASSERT_EQ(window.size(), WINDOW_BYTES);
  EXPECT_TRUE(std::all_of(window.begin() + 320 * 16, window.end(), [](char b) { return b == 0; }));
}

// --- the samples on the screen --------------------------------------------

TEST(ViewerPicture, EverySampleShowsItsPicture) {
  for (const char* name : {"plasma.pcx", "mandel.pcx", "palette.pcx", "rainbow.pcx"}) {
    const ProgramRun run = run_viewer(sample_path(name) + BREAK_AT_FINAL_KEY);
    EXPECT_EQ(run.exit_code, 255) << name << ": " << run.standard_error;
    EXPECT_EQ(json_value(run.state_json(), "mode"), "13") << name;
    EXPECT_EQ(first_difference(run.read_dump_file("graphics.bin"), window_showing(sample(name).image.pixels)),
              "")
        << name;
  }
}

TEST(ViewerPicture, ASampleRunEndsWithExitCode0) {
  const std::string path = sample_path("plasma.pcx");
  const ProgramRun run = run_viewer(path + "{enter}x");
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(json_value(run.state_json(), "mode"), "03");
  const std::vector<std::string> expected = {"mode 13",
                                             "file-open " + quoted(path) + " 0",
                                             "file-read 65000 38780 0",
                                             "file-close 0",
                                             "mode 13",
                                             "key 78 2D",
                                             "mode 03",
                                             "cursor-shape 0506",
                                             "exit 0"};
  EXPECT_EQ(picture_events(run), expected);
}

// --- file faults: the error line, the DOS number, the display in mode 13h --

TEST(ViewerPicture, AMissingFileStopsWithError2) {
  const std::string path = test_support::fresh_directory("viewer_missing") + "/none.pcx";
  const ProgramRun run = run_viewer(path + "{enter}x");
  expect_stopped_in_mode_13(run, 2);
  const auto events = picture_events(run);
  ASSERT_GE(events.size(), 2U);
  EXPECT_EQ(events[0], "mode 13");
  EXPECT_EQ(events[1], "file-open " + quoted(path) + " 2");
  EXPECT_EQ(events.back(), "exit 2");
  EXPECT_EQ(std::count(events.begin(), events.end(), "mode 13"), 1);  // no drawing, no second mode set
}

TEST(ViewerPicture, AMissingDirectoryStopsWithError3) {
  const std::string path = test_support::fresh_directory("viewer_missing") + "/nodir/none.pcx";
  expect_stopped_in_mode_13(run_viewer(path + "{enter}x"), 3);
}

TEST(ViewerPicture, ADirectoryStopsWithError5) {
  const std::string path = test_support::fresh_directory("viewer_directory");
  expect_stopped_in_mode_13(run_viewer(path + "{enter}x"), 5);
}

TEST(ViewerPicture, AnUnreadableFileStopsWithError5) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: permissions do not stop reads";
  const std::string path = write_temporary("locked.pcx", pcx::sample_file(sample("palette.pcx")));
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  expect_stopped_in_mode_13(run_viewer(path + "{enter}x"), 5);
}

// --- the inputs of the loading cases ----------------------------------------

// 128,128 bytes: every pixel a run of one (values C0h and up). The first
// 65,000 bytes are loaded without error: 32,436 pixels (101 rows and 116
// pixels). The zero-filled rest of the buffer draws 500 black pixels, and
// the buffer's end ends the picture.
TEST(ViewerPicture, AFileOver65000BytesLoadsItsFirst65000) {
  pcx::Image image = pcx::blank_image(320, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) image.at(x, y) = static_cast<std::uint8_t>(0xC0 + (x * 7 + y * 13) % 64);
  }
  const auto file = pcx::encode_picture(image, std::nullopt);
  ASSERT_EQ(file.size(), 128U + 128000U);
  const std::string path = write_temporary("large.pcx", file);
  const ProgramRun run = run_viewer(path + BREAK_AT_FINAL_KEY);
  EXPECT_EQ(run.exit_code, 255) << run.standard_error;
  std::vector<std::uint8_t> shown(image.pixels.begin(), image.pixels.begin() + 32436);
  EXPECT_EQ(first_difference(run.read_dump_file("graphics.bin"), window_showing(shown)), "");
  const auto events = picture_events(run);
  EXPECT_NE(std::find(events.begin(), events.end(), "file-read 65000 65000 0"), events.end());
}

TEST(ViewerPicture, AnEmptyPathReadsTheFileFromStandardInput) {
  const ProgramRun run = run_viewer(BREAK_AT_FINAL_KEY, {}, sample_path("palette.pcx"));
  EXPECT_EQ(run.exit_code, 255) << run.standard_error;
  EXPECT_EQ(first_difference(run.read_dump_file("graphics.bin"),
                             window_showing(sample("palette.pcx").image.pixels)),
            "");
  // One read of handle 0; nothing opened, nothing closed.
  const auto events = picture_events(run);
  const std::vector<std::string> expected = {"mode 13", "file-read 65000 9782 0", "mode 13", "break"};
  ASSERT_GE(events.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 4), expected);
}

TEST(ViewerPicture, APathOver79CharactersOpensItsFirst79) {
  const std::string directory = test_support::fresh_directory("viewer_long");
  ASSERT_LT(directory.size(), 60U);
  const std::string path79 = directory + "/" + std::string(79 - directory.size() - 1, 'p');
  ASSERT_EQ(path79.size(), 79U);
  std::string error;
  ASSERT_TRUE(pcx::write_file(path79, pcx::sample_file(sample("mandel.pcx")), error)) << error;
  const ProgramRun run = run_viewer(path79 + ".pcx" + BREAK_AT_FINAL_KEY);
  EXPECT_EQ(run.exit_code, 255) << run.standard_error;
  const auto events = picture_events(run);
  ASSERT_GE(events.size(), 2U);
  EXPECT_EQ(events[1], "file-open " + quoted(path79) + " 0");
  EXPECT_EQ(
      first_difference(run.read_dump_file("graphics.bin"), window_showing(sample("mandel.pcx").image.pixels)),
      "");
}

// --- the introduction's DAC traffic ----------------------------------------

struct Event {
  double ms;
  std::string what;
};

std::vector<Event> timed_events(const ProgramRun& run) {
  std::vector<Event> events;
  for (const auto& line : run.trace_lines()) {
    const auto space = line.find(' ');
    events.push_back({std::stod(line.substr(0, space)), line.substr(space + 1)});
  }
  return events;
}

struct Rgb {
  int red, green, blue;
};

constexpr std::array<int, 16> REGISTERS = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

std::string dac(const char* what, int reg, const Rgb& c) {
  return std::string(what) + " " + std::to_string(reg) + " " + std::to_string(c.red) + " " +
         std::to_string(c.green) + " " + std::to_string(c.blue);
}

// The mode 03h default palette of a text colour's register (rgbRGB rule).
Rgb text_mode_default(int reg) {
  auto level = [reg](int high, int low) { return 42 * ((reg >> high) & 1) + 21 * ((reg >> low) & 1); };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

// The introduction as the trace must show it, from a slow reference of the
// palette operations: save, restore, the flash of colours 1 and 2, restore, 800 ms,
// the 64 steps of fade_out, black, the 64 steps of fade_in.
std::vector<std::string> reference_introduction(const std::array<Rgb, 16>& saved) {
  std::vector<std::string> events;
  for (int c = 0; c < 16; ++c) events.push_back(dac("dac-read", REGISTERS[c], saved[c]));
  auto restore = [&] {
    events.push_back("pause 20");
    for (int c = 0; c < 16; ++c) events.push_back(dac("dac-write", REGISTERS[c], saved[c]));
  };
  restore();
  events.push_back(dac("dac-write", 1, {21, 21, 21}));
  events.push_back(dac("dac-write", 2, {21, 21, 21}));
  restore();
  events.push_back("pause 800");
  std::array<Rgb, 16> now = saved;
  auto fade = [&](auto change) {
    for (int step = 0; step < 64; ++step) {
      events.push_back("pause 30");
      for (int c = 0; c < 16; ++c) {
        events.push_back(dac("dac-read", REGISTERS[c], now[c]));
        now[c] = {change(now[c].red, saved[c].red), change(now[c].green, saved[c].green),
                  change(now[c].blue, saved[c].blue)};
        events.push_back(dac("dac-write", REGISTERS[c], now[c]));
      }
    }
  };
  fade([](int value, int) { return value > 0 ? value - 1 : value; });
  for (int c = 0; c < 16; ++c) {
    now[c] = {0, 0, 0};
    events.push_back(dac("dac-write", REGISTERS[c], now[c]));
  }
  fade([](int value, int goal) { return value < goal ? value + 1 : value; });
  return events;
}

void check_introduction(const std::map<std::string, std::string>& environment) {
  const ProgramRun run = run_viewer(sample_path("palette.pcx") + "{enter}x", environment);
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const auto events = timed_events(run);

  // From the first DAC access up to the copy of the logo.
  const auto first =
      std::find_if(events.begin(), events.end(), [](const Event& e) { return e.what.rfind("dac-", 0) == 0; });
  const auto logo =
      std::find_if(events.begin(), events.end(), [](const Event& e) { return e.what == "copy-text 4000"; });
  ASSERT_NE(first, events.end());
  ASSERT_NE(logo, events.end());
  std::vector<std::string> introduction;
  for (auto e = first; e != logo; ++e) introduction.push_back(e->what);

  // The colours found at start are the BIOS defaults of mode 03h, whatever
  // the start-up attribute.
  std::array<Rgb, 16> saved{};
  for (int c = 0; c < 16; ++c) saved[c] = text_mode_default(REGISTERS[c]);
  const auto expected = reference_introduction(saved);
  ASSERT_EQ(introduction.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(introduction[i], expected[i]) << "event " << i;

  // Each step pauses first: its 32 accesses come 30 ms after its pause began.
  int steps = 0;
  for (auto e = first; e != logo; ++e) {
    if (e->what != "pause 30") continue;
    ++steps;
    for (int access = 1; access <= 32; ++access) EXPECT_DOUBLE_EQ((e + access)->ms, e->ms + 30.0);
  }
  EXPECT_EQ(steps, 128);

  // Colours 1 and 2 stay dark grey for the 20 ms of the second restore's pause.
  const auto flash =
      std::find_if(first, logo, [](const Event& e) { return e.what == "dac-write 1 21 21 21"; });
  const auto back = std::find_if(flash, logo, [](const Event& e) { return e.what == "dac-write 1 0 0 42"; });
  ASSERT_NE(back, logo);
  EXPECT_DOUBLE_EQ(back->ms - flash->ms, 20.0);

  // The introduction takes 4,680 ms of the machine's clock in pauses.
  double paused = 0;
  for (const Event& e : events) {
    if (e.what == "mode 13") break;
    if (e.what.rfind("pause ", 0) == 0) paused += std::stod(e.what.substr(6));
  }
  EXPECT_DOUBLE_EQ(paused, 4680.0);
}

TEST(ViewerFades, TheIntroductionFollowsTheFadeAlgorithm) {
  check_introduction({});
}

// A blue start-up background: the same DAC traffic; register 1, now the
// screen's background, goes dark in 42 steps and comes back in 42.
TEST(ViewerFades, TheIntroductionOnABlueBackground) {
  check_introduction({{"PC_START_ATTRIBUTE", "17"}});
}

}  // namespace
