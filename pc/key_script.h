// Key scripts (PC_KEYS): keys typed into the keyboard buffer, and the events
// that hold the rest of the script back.
//
//   text          each character stands for itself (US layout: character + scan code)
//   {enter} {esc} {bs} {tab} {space} {ctrl-a}..{ctrl-z} {f1}..{f12}
//   {up} {down} {left} {right} {home} {end} {ins} {del} {pgup} {pgdn}
//   {break}       Ctrl-Break
//   {{            a literal "{"
//   {wait MS}     hold the rest until MS more milliseconds of machine clock have passed
//   {polls N}     hold the rest until the program has asked N more times whether a key waits
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"

namespace pc {

struct ScriptItem {
  enum class Kind { key, ctrl_break, wait_ms, polls };
  Kind kind = Kind::key;
  KeyWord key = 0;          // for key
  std::uint64_t count = 0;  // milliseconds for wait_ms, polls for polls
  friend bool operator==(const ScriptItem&, const ScriptItem&) = default;
};

using KeyScript = std::vector<ScriptItem>;

// Parses a script; on a malformed one returns nullopt and says why in `error`.
std::optional<KeyScript> parse_key_script(std::string_view text, std::string& error);

// The key word the US layout gives a printable ASCII character (20h-7Eh), or
// nullopt for anything else.
std::optional<KeyWord> us_layout_key(char character);

}  // namespace pc
