// Host settings: each variable's accepted values and the line a bad one gives,
// read through a lookup over a table rather than the process environment.
#include "pc/host/run/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using pc::Settings;

// Checks how read_settings turns named variables into a Settings value or a one-line error. Tests
// fill the table TheEnvironment and pass lookup as the source, so the real process environment
// plays no part until the last test, which reads it through host_environment. The table is shared,
// so each test that reads settings assigns it afresh first. Results are mostly compared as text
// made by describe, which shows a change in an unrelated field as well.
std::map<std::string, std::string> TheEnvironment;

// A plain function that receives only the name, which is why the table is a global. A missing name
// gives nullopt, while a name present with an empty value gives an empty string; the reader has to
// treat both as unset.
std::optional<std::string> lookup(const char* name) {
  const auto found = TheEnvironment.find(name);
  if (found == TheEnvironment.end()) return std::nullopt;
  return found->second;
}

// Every field, so that a comparison also shows what else changed.
std::string describe(const Settings& settings) {
  char text[512];
  // A field added to Settings must be added here too, or the comparisons will not notice it.
  // Enumerations print as their numbers, so the literal texts expected below depend on the
  // enumerators' order. Of the keys only the count is shown, and mode and attribute are in hex, so
  // 0x13 prints as 13. Text beyond 511 characters would be cut off; the values used here stay well
  // below that.
  std::snprintf(text, sizeof text,
                "display %d, clock %d, %zu keys, dump \"%s\", trace \"%s\", mode %02X, attribute %02X, "
                "graphics %d, colours %d, heap %u, record \"%s\"",
                static_cast<int>(settings.display), static_cast<int>(settings.clock), settings.keys.size(),
                settings.dump_directory.c_str(), settings.trace_file.c_str(), settings.start_mode,
                settings.start_attribute, static_cast<int>(settings.terminal_graphics),
                static_cast<int>(settings.terminal_colours), settings.heap_bytes,
                settings.record_file.c_str());
  return text;
}

// One variable with one value, and what must come of it. An empty error marks an accepted value,
// and then expected must be callable; a row with an error leaves expected null, as it is not
// called.
struct SettingCase {
  std::string variable;
  std::string value;
  std::function<void(Settings&)> expected;  // what the value changes from the defaults
  std::string error;                        // for a bad value: the whole line
};

// For a variable the reader ignores: the row counts as accepted, so it needs a callable, and the
// result must equal the defaults.
void unchanged(Settings&) {}

// One row a case, kept on one line each so the table reads as a table.
// clang-format off
const std::vector<SettingCase> CASES{
    {"PC_DISPLAY", "auto", [](Settings& s) { s.display = pc::DisplayChoice::automatic; }, ""},
    {"PC_DISPLAY", "window", [](Settings& s) { s.display = pc::DisplayChoice::window; }, ""},
    {"PC_DISPLAY", "terminal", [](Settings& s) { s.display = pc::DisplayChoice::terminal; }, ""},
    {"PC_DISPLAY", "none", [](Settings& s) { s.display = pc::DisplayChoice::none; }, ""},
    {"PC_DISPLAY", "sdl", nullptr, "PC_DISPLAY: bad value \"sdl\"; accepted: auto, window, terminal, none"},
    {"PC_DISPLAY", "None", nullptr, "PC_DISPLAY: bad value \"None\"; accepted: auto, window, terminal, none"},
    {"PC_DISPLAY", " none", nullptr, "PC_DISPLAY: bad value \" none\"; accepted: auto, window, terminal, none"},

    {"PC_CLOCK", "real", [](Settings& s) { s.clock = pc::ClockChoice::real; }, ""},
    {"PC_CLOCK", "virtual", [](Settings& s) { s.clock = pc::ClockChoice::virtual_clock; }, ""},
    {"PC_CLOCK", "fast", nullptr, "PC_CLOCK: bad value \"fast\"; accepted: real, virtual"},
    {"PC_CLOCK", "virtual\n", nullptr, "PC_CLOCK: bad value \"virtual\\x0A\"; accepted: real, virtual"},

    {"PC_KEYS", "ab{enter}", [](Settings& s) {
       // Each code holds the scan code in the high byte and the character in the low byte: 0x1E61
       // is scan code 1E with 61, "a". The braced name makes a single item, so "ab{enter}" gives
       // three.
       s.keys = {{pc::ScriptItem::Kind::key, 0x1E61, 0}, {pc::ScriptItem::Kind::key, 0x3062, 0},
                 {pc::ScriptItem::Kind::key, 0x1C0D, 0}};
     }, ""},
    {"PC_KEYS", "abcd{entr}", nullptr, "PC_KEYS: unknown key name \"{entr}\" at position 5"},
    {"PC_KEYS", "{wait", nullptr, "PC_KEYS: unclosed brace \"{wait\" at position 1"},

    {"PC_DUMP", "out/dump", [](Settings& s) { s.dump_directory = "out/dump"; }, ""},
    {"PC_DUMP", "/tmp/with space/", [](Settings& s) { s.dump_directory = "/tmp/with space/"; }, ""},
    {"PC_TRACE", "trace.txt", [](Settings& s) { s.trace_file = "trace.txt"; }, ""},

    {"PC_START_MODE", "03", [](Settings& s) { s.start_mode = 0x03; }, ""},
    {"PC_START_MODE", "13", [](Settings& s) { s.start_mode = 0x13; }, ""},
    {"PC_START_MODE", "3", nullptr, "PC_START_MODE: bad value \"3\"; accepted: 03, 13"},
    {"PC_START_MODE", "13h", nullptr, "PC_START_MODE: bad value \"13h\"; accepted: 03, 13"},
    {"PC_START_MODE", "0x13", nullptr, "PC_START_MODE: bad value \"0x13\"; accepted: 03, 13"},
    {"PC_START_MODE", "12", nullptr, "PC_START_MODE: bad value \"12\"; accepted: 03, 13"},

    {"PC_START_ATTRIBUTE", "07", [](Settings& s) { s.start_attribute = 0x07; }, ""},
    {"PC_START_ATTRIBUTE", "1F", [](Settings& s) { s.start_attribute = 0x1F; }, ""},
    {"PC_START_ATTRIBUTE", "1f", [](Settings& s) { s.start_attribute = 0x1F; }, ""},
    {"PC_START_ATTRIBUTE", "00", [](Settings& s) { s.start_attribute = 0x00; }, ""},
    {"PC_START_ATTRIBUTE", "Ff", [](Settings& s) { s.start_attribute = 0xFF; }, ""},
    {"PC_START_ATTRIBUTE", "7", nullptr, "PC_START_ATTRIBUTE: bad value \"7\"; accepted: two hex digits, 00 to FF"},
    {"PC_START_ATTRIBUTE", "107", nullptr, "PC_START_ATTRIBUTE: bad value \"107\"; accepted: two hex digits, 00 to FF"},
    {"PC_START_ATTRIBUTE", "0g", nullptr, "PC_START_ATTRIBUTE: bad value \"0g\"; accepted: two hex digits, 00 to FF"},
    {"PC_START_ATTRIBUTE", "-1", nullptr, "PC_START_ATTRIBUTE: bad value \"-1\"; accepted: two hex digits, 00 to FF"},

    {"PC_TERMINAL_GRAPHICS", "auto", [](Settings& s) { s.terminal_graphics = pc::TerminalGraphics::automatic; }, ""},
    {"PC_TERMINAL_GRAPHICS", "sixel", [](Settings& s) { s.terminal_graphics = pc::TerminalGraphics::sixel; }, ""},
    {"PC_TERMINAL_GRAPHICS", "kitty", [](Settings& s) { s.terminal_graphics = pc::TerminalGraphics::kitty; }, ""},
    {"PC_TERMINAL_GRAPHICS", "blocks", [](Settings& s) { s.terminal_graphics = pc::TerminalGraphics::blocks; }, ""},
    {"PC_TERMINAL_GRAPHICS", "iterm", nullptr,
     "PC_TERMINAL_GRAPHICS: bad value \"iterm\"; accepted: auto, sixel, kitty, blocks"},

    {"PC_TERMINAL_COLOURS", "auto", [](Settings& s) { s.terminal_colours = pc::TerminalColours::automatic; }, ""},
    {"PC_TERMINAL_COLOURS", "24bit", [](Settings& s) { s.terminal_colours = pc::TerminalColours::truecolour; }, ""},
    {"PC_TERMINAL_COLOURS", "256", [](Settings& s) { s.terminal_colours = pc::TerminalColours::palette256; }, ""},
    {"PC_TERMINAL_COLOURS", "16", nullptr, "PC_TERMINAL_COLOURS: bad value \"16\"; accepted: auto, 24bit, 256"},
    {"PC_TERMINAL_COLOURS", "truecolor", nullptr,
     "PC_TERMINAL_COLOURS: bad value \"truecolor\"; accepted: auto, 24bit, 256"},

    {"PC_HEAP_BYTES", "0", [](Settings& s) { s.heap_bytes = 0; }, ""},
    {"PC_HEAP_BYTES", "65536", [](Settings& s) { s.heap_bytes = 65536; }, ""},
    {"PC_HEAP_BYTES", "000100", [](Settings& s) { s.heap_bytes = 100; }, ""},
    {"PC_HEAP_BYTES", "4294967295", [](Settings& s) { s.heap_bytes = 4294967295u; }, ""},
    {"PC_HEAP_BYTES", "4294967296", nullptr,
     "PC_HEAP_BYTES: bad value \"4294967296\"; accepted: a byte count in decimal digits, 0 to 4294967295"},
    {"PC_HEAP_BYTES", "99999999999999999999999", nullptr,
     "PC_HEAP_BYTES: bad value \"99999999999999999999999\"; accepted: a byte count in decimal digits, 0 to 4294967295"},
    {"PC_HEAP_BYTES", "-1", nullptr,
     "PC_HEAP_BYTES: bad value \"-1\"; accepted: a byte count in decimal digits, 0 to 4294967295"},
    {"PC_HEAP_BYTES", "+5", nullptr,
     "PC_HEAP_BYTES: bad value \"+5\"; accepted: a byte count in decimal digits, 0 to 4294967295"},
    {"PC_HEAP_BYTES", "64K", nullptr,
     "PC_HEAP_BYTES: bad value \"64K\"; accepted: a byte count in decimal digits, 0 to 4294967295"},
    {"PC_HEAP_BYTES", "1 000", nullptr,
     "PC_HEAP_BYTES: bad value \"1 000\"; accepted: a byte count in decimal digits, 0 to 4294967295"},

    {"PC_RECORD", "run.gif", [](Settings& s) { s.record_file = "run.gif"; }, ""},
    {"PC_RECORD", "/tmp/a b/run.gif", [](Settings& s) { s.record_file = "/tmp/a b/run.gif"; }, ""},
    {"PC_RECORD", "run.png", nullptr, "PC_RECORD: bad value \"run.png\"; accepted: a file name ending in .gif"},
    {"PC_RECORD", "run.GIF", nullptr, "PC_RECORD: bad value \"run.GIF\"; accepted: a file name ending in .gif"},
    {"PC_RECORD", ".gif", nullptr, "PC_RECORD: bad value \".gif\"; accepted: a file name ending in .gif"},
    {"PC_RECORD", "gif", nullptr, "PC_RECORD: bad value \"gif\"; accepted: a file name ending in .gif"},

    // Not a setting of this PC: ignored.
    {"PC_COLOUR", "nonsense", unchanged, ""},
};
// clang-format on

TEST(ReadSettings, EachValueOfEachSetting) {
  // Rows are independent, since each replaces the whole table and so has just its own variable
  // set.
  for (const SettingCase& test : CASES) {
    TheEnvironment = {{test.variable, test.value}};
    std::string error;
    const std::optional<Settings> settings = pc::read_settings(lookup, error);
    const std::string context = test.variable + "=\"" + test.value + "\"";
    if (test.error.empty()) {
      // ASSERT, because the value is dereferenced below. A failure here ends the test, and the
      // rows after it are not run.
      ASSERT_TRUE(settings.has_value()) << context << ": " << error;
      // Begins with the defaults and applies the row's one change. For PC_START_ATTRIBUTE "1f"
      // that is attribute 1F with everything else at its default, so a reader that also touched
      // another field would fail.
      Settings expected;
      test.expected(expected);
      EXPECT_EQ(describe(*settings), describe(expected)) << context;
      // The text holds only the number of keys; this compares the items themselves.
      EXPECT_EQ(settings->keys, expected.keys) << context;
    } else {
      // A bad value yields no settings at all, not defaults with a message. The heap rows show the
      // edge: 4294967295, the largest 32-bit count, is accepted, and 4294967296 is refused instead
      // of wrapping to 0.
      EXPECT_FALSE(settings.has_value()) << context;
      // The whole line is compared, quoting included: the newline in "virtual\n" has to appear as
      // \x0A, which keeps the message on one line.
      EXPECT_EQ(error, test.error) << context;
    }
  }
}

TEST(ReadSettings, DefaultsWhenNothingIsSet) {
  TheEnvironment = {};
  std::string error;
  const std::optional<Settings> settings = pc::read_settings(lookup, error);
  ASSERT_TRUE(settings.has_value()) << error;
  // Spelled out instead of compared with Settings{}, so that a changed default fails here; the
  // other tests build their expectation from Settings{} and would follow the change. The heap's
  // 589824 bytes are 576 times 1024.
  EXPECT_EQ(
      describe(*settings),
      "display 0, clock 0, 0 keys, dump \"\", trace \"\", mode 03, attribute 07, graphics 0, colours 0, "
      "heap 589824, record \"\"");
}

TEST(ReadSettings, AnEmptyValueCountsAsUnset) {
  TheEnvironment = {};
  // A new setting has to be added to this list by hand to be covered.
  for (const char* name :
       {"PC_DISPLAY", "PC_CLOCK", "PC_KEYS", "PC_DUMP", "PC_TRACE", "PC_START_MODE", "PC_START_ATTRIBUTE",
        "PC_TERMINAL_GRAPHICS", "PC_TERMINAL_COLOURS", "PC_HEAP_BYTES", "PC_RECORD"}) {
    // Present but empty, so lookup returns an empty string and not nullopt. Taken as a value it
    // would be refused by several settings, such as PC_START_MODE, which accepts only 03 and 13.
    TheEnvironment[name] = "";
  }
  std::string error;
  const std::optional<Settings> settings = pc::read_settings(lookup, error);
  ASSERT_TRUE(settings.has_value()) << error;
  EXPECT_EQ(describe(*settings), describe(Settings{}));
}

TEST(ReadSettings, AllTogether) {
  // Every value differs from its default, so a setting that was accepted but not stored would show
  // in the text.
  TheEnvironment = {{"PC_DISPLAY", "none"},
                    {"PC_CLOCK", "virtual"},
                    {"PC_KEYS", "{wait 10}x"},
                    {"PC_DUMP", "d"},
                    {"PC_TRACE", "t"},
                    {"PC_START_MODE", "13"},
                    {"PC_START_ATTRIBUTE", "4e"},
                    {"PC_TERMINAL_GRAPHICS", "blocks"},
                    {"PC_TERMINAL_COLOURS", "256"},
                    {"PC_HEAP_BYTES", "1000"},
                    {"PC_RECORD", "r.gif"}};
  std::string error;
  const std::optional<Settings> settings = pc::read_settings(lookup, error);
  ASSERT_TRUE(settings.has_value()) << error;
  // "{wait 10}x" counts as 2 keys because the wait is an item of its own. The mode's "13" is read
  // as hex and printed as hex, and the attribute's "4e" comes out in capitals.
  EXPECT_EQ(
      describe(*settings),
      "display 3, clock 1, 2 keys, dump \"d\", trace \"t\", mode 13, attribute 4E, graphics 3, colours 2, "
      "heap 1000, record \"r.gif\"");
}

TEST(ReadSettings, TheFirstBadSettingIsTheOneReported) {
  // Two of the three are bad. The order written here does not matter: the map sorts by name, and
  // the reader only asks for names one at a time, so "first" means first in the reader's own
  // order.
  TheEnvironment = {{"PC_CLOCK", "fast"}, {"PC_HEAP_BYTES", "lots"}, {"PC_DISPLAY", "window"}};
  std::string error;
  EXPECT_FALSE(pc::read_settings(lookup, error).has_value());
  // Only one line is given, with nothing about PC_HEAP_BYTES added to it.
  EXPECT_EQ(error, "PC_CLOCK: bad value \"fast\"; accepted: real, virtual");
}

// Uses a variable that is none of the settings tested above, and removes it again, so the process
// environment is not left with it for later tests.
TEST(HostEnvironment, ReadsTheProcessEnvironment) {
  ::setenv("PC_SETTINGS_TEST_VARIABLE", "value", 1);
  // The result is an optional, so this holds only if a value is present and equal.
  EXPECT_EQ(pc::host_environment("PC_SETTINGS_TEST_VARIABLE"), "value");
  ::unsetenv("PC_SETTINGS_TEST_VARIABLE");
  // An unset variable gives nullopt and not an empty string, the same distinction lookup makes.
  EXPECT_EQ(pc::host_environment("PC_SETTINGS_TEST_VARIABLE"), std::nullopt);
}

}  // namespace
