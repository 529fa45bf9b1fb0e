// The trace: its lines' form, quoting, and the file as written.
#include "pc/host/records/trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pc/host/run/settings.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"

namespace {

// Checks the trace by sending events through its public calls, closing it, then reading the file
// back and comparing lines. The fixture gives each test a path of its own and closes the trace
// afterwards, because the open trace outlives the test body and would carry into the next one.
// Files are read as raw bytes and split into lines; where the clock's value is not under test,
// event_of checks its form and strips it. Quoting and a failed open are checked without the
// fixture.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A final newline adds no empty line, and a last line without one still counts, so the sizes
// checked below are numbers of events.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The event after the clock, checking the clock's form on the way.
std::string event_of(const std::string& line) {
  // Static, so the expression is compiled once and not for each of the 30000 lines one test passes
  // through here. "4680.000 key 0D 1C" gives "key 0D 1C".
  static const std::regex FORM(R"(^[0-9]+\.[0-9]{3} (.*)$)");
  std::smatch match;
  // A malformed line comes back as marked text, so the caller's comparison fails and prints it.
  if (!std::regex_match(line, match, FORM)) return "<bad line: " + line + ">";
  return match[1];
}

class TraceFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests running at the same time in separate processes
    // off each other's files.
    path_ = std::filesystem::temp_directory_path() /
            ("trace_test_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
  }
  void TearDown() override {
    // Runs even after a failed ASSERT has left the trace open. Tests that closed it themselves
    // close it a second time here, so trace_close must accept that.
    pc::trace_close();
    std::filesystem::remove(path_);
  }
  std::filesystem::path path_;
};

// Each event's line at the machine clock it was traced at: milliseconds with
// three decimals, from the clock's whole microseconds.
TEST_F(TraceFileTest, ClockWithThreeDecimalsThenTheEvent) {
  struct LineCase {
    std::uint64_t clock_us;
    std::string event;
    std::string line;
  };
  // 12500 microseconds are 12.5 milliseconds, written "12.500"; 1 must be padded to "0.001". The
  // last clock, a whole day, does not fit in 32 bits.
  const std::vector<LineCase> cases{
      {0, "mode 03", "0.000 mode 03"},
      {4680000, "key 0D 1C", "4680.000 key 0D 1C"},
      {1, "font 8x8", "0.001 font 8x8"},
      {12500, "pause 30", "12.500 pause 30"},
      {1001, "break", "1.001 break"},
      {123456789, "exit 0", "123456.789 exit 0"},
      {86400000000, "dac-write 1 63 0 0", "86400000.000 dac-write 1 63 0 0"},
  };
  pc::reset_machine_for_test();
  pc::Settings settings;
  settings.clock = pc::ClockChoice::virtual_clock;  // the clock stays where each case puts it
  pc::install_settings(settings);
  std::string error;
  ASSERT_TRUE(pc::trace_open(path_.string(), error)) << error;
  for (const LineCase& test : cases) {
    // Set just before the event, since the line must carry the clock as it stands when the event
    // is traced.
    pc::machine().clock_us = test.clock_us;
    pc::trace_event(test.event);
  }
  pc::trace_close();
  const std::vector<std::string> lines = lines_of(read_file(path_));
  // ASSERT, because the loop below indexes lines by the cases' count.
  ASSERT_EQ(lines.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(lines[i], cases[i].line);
}

TEST(TraceQuote, EscapesBackslashQuoteAndNonPrintableBytes) {
  // Printable ASCII runs from space to 7E, so 1F and 7F are escaped while 7E stays "~". Escapes go
  // byte by byte: the two UTF-8 bytes of "é" become two escapes. The NUL case gives its length, as
  // a plain literal would end at the NUL.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", R"("")"},
      {"PICTURE.PCX", R"("PICTURE.PCX")"},
      {"C:\\PICS\\A.PCX", R"("C:\\PICS\\A.PCX")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"line\r\n", R"("line\x0D\x0A")"},
      {"tab\there", R"("tab\x09here")"},
      {std::string("\0", 1), R"("\x00")"},
      {"\x1f \x7e \x7f", R"("\x1F ~ \x7F")"},
      {"\x80\xb0\xdb\xff", R"("\x80\xB0\xDB\xFF")"},
      {"caf\xc3\xa9", R"("caf\xC3\xA9")"},
      {" !#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}~", R"(" !#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}~")"},
  };
  for (const auto& [text, quoted] : cases) {
    EXPECT_EQ(pc::trace_quote(text), quoted) << quoted;
  }
}

TEST_F(TraceFileTest, WritesEveryEventInOrder) {
  std::string error;
  EXPECT_FALSE(pc::tracing());
  ASSERT_TRUE(pc::trace_open(path_.string(), error)) << error;
  EXPECT_TRUE(pc::tracing());
  pc::trace_event("mode 13");
  pc::trace_event("file-open " + pc::trace_quote("PIC.PCX") + " 0");
  pc::trace_event("exit 0");
  pc::trace_close();
  EXPECT_FALSE(pc::tracing());

  const std::vector<std::string> lines = lines_of(read_file(path_));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(event_of(lines[0]), "mode 13");
  EXPECT_EQ(event_of(lines[1]), "file-open \"PIC.PCX\" 0");
  EXPECT_EQ(event_of(lines[2]), "exit 0");
}

TEST_F(TraceFileTest, OpeningTruncates) {
  std::string error;
  ASSERT_TRUE(pc::trace_open(path_.string(), error)) << error;
  pc::trace_event("first run");
  pc::trace_close();
  // The same path again: one line at the end shows that the second open dropped the first run's
  // text.
  ASSERT_TRUE(pc::trace_open(path_.string(), error)) << error;
  pc::trace_event("second run");
  pc::trace_close();
  const std::vector<std::string> lines = lines_of(read_file(path_));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(event_of(lines[0]), "second run");
}

TEST_F(TraceFileTest, ManyEventsAllArrive) {
  std::string error;
  ASSERT_TRUE(pc::trace_open(path_.string(), error)) << error;
  // At 24 bytes or more a line this makes over 700,000 bytes, so the text cannot all sit in a
  // small buffer until the close. The changing number in each event reveals lines lost or out of
  // order.
  constexpr int EVENTS = 30000;
  for (int i = 0; i < EVENTS; ++i) pc::trace_event("dac-write " + std::to_string(i % 256) + " 1 2 3");
  pc::trace_close();
  const std::vector<std::string> lines = lines_of(read_file(path_));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(EVENTS));
  for (int i = 0; i < EVENTS; ++i) {
    ASSERT_EQ(event_of(lines[i]), "dac-write " + std::to_string(i % 256) + " 1 2 3") << "line " << i + 1;
  }
}

TEST_F(TraceFileTest, NothingLostWhenTheProcessEndsThroughExit) {
  const std::string path = path_.string();
  // The block runs in a child process that never calls trace_close: std::exit alone must bring the
  // buffered lines to the file. A failed open leaves with 2, which cannot pass for the expected 3.
  EXPECT_EXIT(
      {
        std::string error;
        if (!pc::trace_open(path, error)) std::_Exit(2);
        for (int i = 0; i < 1000; ++i) pc::trace_event("copy-text " + std::to_string(i));
        pc::trace_event("exit 3");
        std::exit(3);
      },
      testing::ExitedWithCode(3), "");
  const std::vector<std::string> lines = lines_of(read_file(path_));
  ASSERT_EQ(lines.size(), 1001u);
  EXPECT_EQ(event_of(lines[999]), "copy-text 999");
  EXPECT_EQ(event_of(lines[1000]), "exit 3");
}

TEST(TraceOpen, ReportsAFileThatCannotBeOpened) {
  std::string error;
  EXPECT_FALSE(pc::trace_open("/nonexistent-directory/trace.txt", error));
  // The system's own error text follows the quoted path.
  EXPECT_EQ(error, "cannot open \"/nonexistent-directory/trace.txt\": No such file or directory");
  EXPECT_FALSE(pc::tracing());
  // With no trace open, an event must simply return.
  pc::trace_event("ignored when not tracing");
}

}  // namespace
