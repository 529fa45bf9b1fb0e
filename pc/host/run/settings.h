// The machine's host settings, read from the environment at power-on.
//
// The programs themselves read nothing; these are the emulated PC's settings,
// like the settings of any PC emulator. A bad value stops the run before the
// program starts (power_on.h) with one line naming the setting and what it
// accepts, and exit status 64.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/host/keys/key_script.h"

namespace pc {

enum class DisplayChoice { automatic, window, terminal, none };
enum class ClockChoice { real, virtual_clock };
enum class TerminalGraphics { automatic, sixel, kitty, blocks };
enum class TerminalColours { automatic, truecolour, palette256 };

inline constexpr std::uint32_t DEFAULT_HEAP_BYTES = 589824;

struct Settings {
  DisplayChoice display = DisplayChoice::automatic;
  ClockChoice clock = ClockChoice::real;
  KeyScript keys;
  std::string dump_directory;  // empty: no dump
  std::string trace_file;      // empty: no trace
  std::uint8_t start_mode = 0x03;
  std::uint8_t start_attribute = 0x07;
  TerminalGraphics terminal_graphics = TerminalGraphics::automatic;
  TerminalColours terminal_colours = TerminalColours::automatic;
  std::uint32_t heap_bytes = DEFAULT_HEAP_BYTES;
  std::string record_file;  // empty: no recording
};

// Looks a variable up; returns nullopt when it is not set.
using EnvironmentLookup = std::optional<std::string> (*)(const char* name);
std::optional<std::string> host_environment(const char* name);

// Reads every setting. On a bad value returns nullopt and puts the one-line
// message (without line end) into `error`, for the first bad setting in the
// order of the design's table (PC_DISPLAY first, PC_RECORD last):
// `PC_CLOCK: bad value "fast"; accepted: real, virtual`, or for
// PC_KEYS the key script's reason after "PC_KEYS: ". An empty value counts as
// unset. Choices are taken exactly as spelled in the design (lower case,
// PC_START_MODE "03" or "13"); PC_START_ATTRIBUTE is two hex digits in either
// case; PC_HEAP_BYTES is decimal digits only, 0 to 4294967295; PC_RECORD a
// file name ending in ".gif" (power-on then creates it).
std::optional<Settings> read_settings(EnvironmentLookup lookup, std::string& error);
// The same, where a value in `given` (setting name, value: the command
// line's) stands in for what `lookup` finds; the last of a name counts.
using SettingValues = std::vector<std::pair<std::string, std::string>>;
std::optional<Settings> read_settings(EnvironmentLookup lookup, const SettingValues& given,
                                      std::string& error);

// What each setting accepts and does, from the table the reader keeps, in
// its order: for the help text and the manual, which can then never offer
// what the reader refuses.
struct SettingDescription {
  std::string name;                       // "PC_DISPLAY"
  std::vector<std::string_view> choices;  // a choice's spellings, the default first; else empty
  std::string values;                     // "auto, window, terminal, none", "a directory"
  std::string default_value;              // "" where unset means none
  std::string meaning;
};
std::vector<SettingDescription> setting_descriptions();

}  // namespace pc
