// The host settings: one reader per environment variable, in the order of the
// table in the design, each turning a value into its part of Settings or
// saying what it accepts.
#include "pc/host/settings.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "pc/host/trace.h"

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
  std::string accepted;
  for (const Spelling<Choice>& spelling : spellings) {
    if (!accepted.empty()) accepted += ", ";
    accepted += spelling.text;
  }
  reason = bad_value(value, accepted);
  return false;
}

int hex_digit(char character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  return -1;
}

bool read_attribute(std::string_view value, std::uint8_t& target, std::string& reason) {
  if (value.size() != 2 || hex_digit(value[0]) < 0 || hex_digit(value[1]) < 0) {
    reason = bad_value(value, "two hex digits, 00 to FF");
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
      reason = bad_value(value, "a byte count in decimal digits, 0 to 4294967295");
      return false;
    }
  }
  target = static_cast<std::uint32_t>(count);
  return true;
}

bool read_record_file(std::string_view value, std::string& target, std::string& reason) {
  constexpr std::string_view SUFFIX = ".gif";
  if (value.size() <= SUFFIX.size() || value.substr(value.size() - SUFFIX.size()) != SUFFIX) {
    reason = bad_value(value, "a file name ending in .gif");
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
};

// clang-format off
constexpr SettingReader SETTING_READERS[]{
    {"PC_DISPLAY",           [](std::string_view v, Settings& s, std::string& r) { return read_choice(v, DISPLAYS, s.display, r); }},
    {"PC_CLOCK",             [](std::string_view v, Settings& s, std::string& r) { return read_choice(v, CLOCKS, s.clock, r); }},
    {"PC_KEYS",              [](std::string_view v, Settings& s, std::string& r) { return read_keys(v, s.keys, r); }},
    {"PC_DUMP",              [](std::string_view v, Settings& s, std::string&) { s.dump_directory = v; return true; }},
    {"PC_TRACE",             [](std::string_view v, Settings& s, std::string&) { s.trace_file = v; return true; }},
    {"PC_START_MODE",        [](std::string_view v, Settings& s, std::string& r) { return read_choice(v, START_MODES, s.start_mode, r); }},
    {"PC_START_ATTRIBUTE",   [](std::string_view v, Settings& s, std::string& r) { return read_attribute(v, s.start_attribute, r); }},
    {"PC_TERMINAL_GRAPHICS", [](std::string_view v, Settings& s, std::string& r) { return read_choice(v, TERMINAL_GRAPHICS, s.terminal_graphics, r); }},
    {"PC_TERMINAL_COLOURS",  [](std::string_view v, Settings& s, std::string& r) { return read_choice(v, TERMINAL_COLOURS, s.terminal_colours, r); }},
    {"PC_HEAP_BYTES",        [](std::string_view v, Settings& s, std::string& r) { return read_byte_count(v, s.heap_bytes, r); }},
    {"PC_RECORD",            [](std::string_view v, Settings& s, std::string& r) { return read_record_file(v, s.record_file, r); }},
};
// clang-format on

}  // namespace

std::optional<std::string> host_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<Settings> read_settings(EnvironmentLookup lookup, std::string& error) {
  Settings settings;
  for (const SettingReader& setting : SETTING_READERS) {
    const std::optional<std::string> value = lookup(setting.name);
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
