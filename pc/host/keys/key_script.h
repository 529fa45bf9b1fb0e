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
//
// The fine print:
//   - Only printable ASCII (20h-7Eh) may appear, literally or inside braces;
//     any other byte (a control character, a byte of a non-ASCII UTF-8
//     character) is malformed: type Enter as {enter}, Tab as {tab}.
//   - Braces typed as keys are doubled: "{{" is "{" (1A7Bh), "}}" is "}"
//     (1B7Dh); a lone "}" outside braces is malformed (a brace opened
//     without its "{").
//   - Names are matched without regard to case: {Enter}, {F1} and {CTRL-C}
//     are {enter}, {f1} and {ctrl-c}.
//   - Inside braces there are no spaces, except exactly one between "wait" or
//     "polls" and its number. The number is decimal digits only, 0 to
//     4294967295 (0 holds nothing back).
//   - A brace runs to the first "}"; a "{" or the end of the text before it
//     leaves the brace unclosed. Empty braces "{}" are malformed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine/machine.h"

namespace pc {

struct ScriptItem {
  // first_key_read is no part of the script's text: the host's own gate,
  // which holds the rest until the program first reads a key
  // (typed_at_first_key_read).
  enum class Kind { key, ctrl_break, wait_ms, polls, first_key_read };
  Kind kind = Kind::key;
  KeyWord key = 0;          // for key
  std::uint64_t count = 0;  // milliseconds for wait_ms, polls for polls
  friend bool operator==(const ScriptItem&, const ScriptItem&) = default;
};

using KeyScript = std::vector<ScriptItem>;

// The largest number {wait MS} and {polls N} take.
inline constexpr std::uint64_t KEY_SCRIPT_MAX_COUNT = 4294967295;

// Parses a script; on a malformed one returns nullopt and says why in `error`,
// in one line that names the offending part and its position (counted in
// bytes from 1), e.g. `unknown key name "{entr}" at position 5`. The line does
// not name the setting: read_settings puts "PC_KEYS: " in front.
std::optional<KeyScript> parse_key_script(std::string_view text, std::string& error);

// A line typed as a user types it at a prompt: held until the program first
// reads a key, then its characters (CP437; printable ASCII as the US layout
// types it, 80h-FFh as an Alt+keypad entry gives it, scan code 0) and Enter.
KeyScript typed_at_first_key_read(std::string_view line);

}  // namespace pc
