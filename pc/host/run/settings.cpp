// The host settings: one reader per environment variable, in the order of the
// table in the design, each turning a value into its part of Settings or
// saying what it accepts.
#include "pc/host/run/settings.h"

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/host/run/quoting.h"

namespace pc {
namespace {

template <typename Choice>
struct Spelling {
  std::string_view text;
  Choice choice;
};

// clang-format off
constexpr Spelling<DisplayChoice> DISPLAYS[]{
    {"auto", DisplayChoice::automatic}, {"window", DisplayChoice::window},
    {"terminal", DisplayChoice::terminal}, {"none", DisplayChoice::none}};
constexpr Spelling<ClockChoice> CLOCKS[]{
    {"real", ClockChoice::real}, {"virtual", ClockChoice::virtual_clock}};
constexpr Spelling<std::uint8_t> START_MODES[]{
    {"03", 0x03}, {"13", 0x13}};
constexpr Spelling<TerminalGraphics> TERMINAL_GRAPHICS[]{
    {"auto", TerminalGraphics::automatic}, {"sixel", TerminalGraphics::sixel},
    {"kitty", TerminalGraphics::kitty}, {"blocks", TerminalGraphics::blocks}};
constexpr Spelling<TerminalColours> TERMINAL_COLOURS[]{
    {"auto", TerminalColours::automatic}, {"24bit", TerminalColours::truecolour},
    {"256", TerminalColours::palette256}};
// clang-format on

std::string bad_value(std::string_view value, std::string_view accepted) {
  return "bad value " + trace_quote(value) + "; accepted: " + std::string(accepted);
}

// The spellings, the default (the first) first.
template <typename Choice, std::size_t N>
std::vector<std::string_view> spelled(const Spelling<Choice> (&spellings)[N]) {
  std::vector<std::string_view> texts;
  for (const Spelling<Choice>& spelling : spellings) texts.push_back(spelling.text);
  return texts;
}

std::string listed(const std::vector<std::string_view>& texts) {
  std::string list;
  for (const std::string_view text : texts) {
    if (!list.empty()) list += ", ";
    list += text;
  }
  return list;
}

// Exactly one of the spellings, as written.
template <typename Choice, std::size_t N>
bool read_choice(std::string_view value, const Spelling<Choice> (&spellings)[N], Choice& target,
                 std::string& reason) {
  for (const Spelling<Choice>& spelling : spellings) {
    if (spelling.text == value) {
      target = spelling.choice;
      return true;
    }
  }
  reason = bad_value(value, listed(spelled(spellings)));
  return false;
}

int hex_digit(char character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  return -1;
}

constexpr std::string_view ATTRIBUTE_VALUES = "two hex digits, 00 to FF";
constexpr std::string_view BYTE_COUNT_VALUES = "a byte count in decimal digits, 0 to 4294967295";
constexpr std::string_view RECORD_VALUES = "a file name ending in .gif";

bool read_attribute(std::string_view value, std::uint8_t& target, std::string& reason) {
  if (value.size() != 2 || hex_digit(value[0]) < 0 || hex_digit(value[1]) < 0) {
    reason = bad_value(value, ATTRIBUTE_VALUES);
    return false;
  }
  target = static_cast<std::uint8_t>(hex_digit(value[0]) << 4 | hex_digit(value[1]));
  return true;
}

bool read_byte_count(std::string_view value, std::uint32_t& target, std::string& reason) {
  constexpr std::uint64_t LARGEST = 4294967295;
  std::uint64_t count = 0;
  for (const char digit : value) {
    if (digit >= '0' && digit <= '9') count = count * 10 + static_cast<std::uint64_t>(digit - '0');
    if (digit < '0' || digit > '9' || count > LARGEST) {
      reason = bad_value(value, BYTE_COUNT_VALUES);
      return false;
    }
  }
  target = static_cast<std::uint32_t>(count);
  return true;
}

bool read_record_file(std::string_view value, std::string& target, std::string& reason) {
  constexpr std::string_view SUFFIX = ".gif";
  if (value.size() <= SUFFIX.size() || value.substr(value.size() - SUFFIX.size()) != SUFFIX) {
    reason = bad_value(value, RECORD_VALUES);
    return false;
  }
  target = value;
  return true;
}

bool read_keys(std::string_view value, KeyScript& target, std::string& reason) {
  std::optional<KeyScript> script = parse_key_script(value, reason);
  if (!script) return false;
  target = std::move(*script);
  return true;
}

struct SettingReader {
  const char* name;
  bool (*read)(std::string_view value, Settings& settings, std::string& reason);
  // What --help and the manual say of it: the values (for a choice, its
  // spellings, the default first), the default when it is no choice, and
  // what it does.
  std::vector<std::string_view> (*choices)();
  std::string_view values;
  std::string_view default_value;
  std::string_view meaning;
};

// clang-format off
constexpr SettingReader SETTING_READERS[]{
    {"PC_DISPLAY",           [](std::string_view v, Settings& s, std::string& r) { return read_choice(v, DISPLAYS, s.display, r); },
     [] { return spelled(DISPLAYS); }, "", "",
     "where the screen is shown: auto takes a window where a graphical display can be opened, else the terminal "
     "when one is attached, else none where a key script is given"},
    {"PC_CLOCK",             [](std::string_view v, Settings& s, std::string& r) { return read_choice(v, CLOCKS, s.clock, r); },
     [] { return spelled(CLOCKS); }, "", "",
     "on the virtual clock pauses take no real time, and a wait for a key jumps to the key script's next key"},
    {"PC_KEYS",              [](std::string_view v, Settings& s, std::string& r) { return read_keys(v, s.keys, r); },
     nullptr, "a key script", "",
     "keys typed into the keyboard buffer: characters for themselves, {enter} {esc} {f1} {up} {ctrl-a} {break} "
     "and the like for other keys, {{ and }} for braces, {wait MS} and {polls N} to hold the rest back"},
    {"PC_DUMP",              [](std::string_view v, Settings& s, std::string&) { s.dump_directory = v; return true; },
     nullptr, "a directory", "",
     "at the end, the machine's state written there: state.json, text.bin, graphics.bin, dac.bin, screen.txt, "
     "screen.png"},
    {"PC_TRACE",             [](std::string_view v, Settings& s, std::string&) { s.trace_file = v; return true; },
     nullptr, "a file", "", "one line per hardware event"},
    {"PC_START_MODE",        [](std::string_view v, Settings& s, std::string& r) { return read_choice(v, START_MODES, s.start_mode, r); },
     [] { return spelled(START_MODES); }, "", "", "the display mode the program starts in"},
    {"PC_START_ATTRIBUTE",   [](std::string_view v, Settings& s, std::string& r) { return read_attribute(v, s.start_attribute, r); },
     nullptr, ATTRIBUTE_VALUES, "07", "the colours of the blank start-up screen"},
    {"PC_TERMINAL_GRAPHICS", [](std::string_view v, Settings& s, std::string& r) { return read_choice(v, TERMINAL_GRAPHICS, s.terminal_graphics, r); },
     [] { return spelled(TERMINAL_GRAPHICS); }, "", "", "how the terminal shows the 320x200 picture; auto asks the terminal"},
    {"PC_TERMINAL_COLOURS",  [](std::string_view v, Settings& s, std::string& r) { return read_choice(v, TERMINAL_COLOURS, s.terminal_colours, r); },
     [] { return spelled(TERMINAL_COLOURS); }, "", "", "the colours sent to the terminal"},
    {"PC_HEAP_BYTES",        [](std::string_view v, Settings& s, std::string& r) { return read_byte_count(v, s.heap_bytes, r); },
     nullptr, BYTE_COUNT_VALUES, "589824", "the memory the program's heap can supply"},
    {"PC_RECORD",            [](std::string_view v, Settings& s, std::string& r) { return read_record_file(v, s.record_file, r); },
     nullptr, RECORD_VALUES, "", "an animated GIF of the screen as the window draws it, timed by the machine's clock"},
};
// clang-format on

}  // namespace

std::optional<std::string> host_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<Settings> read_settings(EnvironmentLookup lookup, std::string& error) {
  return read_settings(lookup, {}, error);
}

std::optional<Settings> read_settings(EnvironmentLookup lookup, const SettingValues& given,
                                      std::string& error) {
  Settings settings;
  for (const SettingReader& setting : SETTING_READERS) {
    std::optional<std::string> value = lookup(setting.name);
    for (const auto& [name, given_value] : given) {
      if (name == setting.name) value = given_value;
    }
    if (!value || value->empty()) continue;
    std::string reason;
    if (!setting.read(*value, settings, reason)) {
      error = std::string(setting.name) + ": " + reason;
      return std::nullopt;
    }
  }
  return settings;
}

}  // namespace pc

namespace pc {

std::vector<SettingDescription> setting_descriptions() {
  std::vector<SettingDescription> descriptions;
  for (const SettingReader& setting : SETTING_READERS) {
    SettingDescription description{setting.name,
                                   {},
                                   std::string(setting.values),
                                   std::string(setting.default_value),
                                   std::string(setting.meaning)};
    if (setting.choices != nullptr) {
      description.choices = setting.choices();
      description.values = listed(description.choices);
      description.default_value = description.choices.front();
    }
    descriptions.push_back(std::move(description));
  }
  return descriptions;
}

}  // namespace pc
