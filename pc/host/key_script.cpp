// Key scripts: text to BIOS key words and hold-back events.
//
// The key words are those a US-layout keyboard gives through int 16h (listed
// in tests/pc/window/bios-key-codes.txt): the scan code of the key in the high
// byte, the character in the low byte. A printable character is its key
// unshifted or shifted, so its key word is the key's scan code plus the
// character itself; Ctrl with a letter gives the letter's scan code plus 01h-1Ah.
#include "pc/host/key_script.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace pc {
namespace {

// The keys that type printable characters: scan code, unshifted, shifted.
struct CharacterKey {
  std::uint8_t scan;
  char normal;
  char shifted;
};

// clang-format off
constexpr std::array<CharacterKey, 48> CHARACTER_KEYS{{
    {0x02, '1', '!'},  {0x03, '2', '@'},  {0x04, '3', '#'},  {0x05, '4', '$'},
    {0x06, '5', '%'},  {0x07, '6', '^'},  {0x08, '7', '&'},  {0x09, '8', '*'},
    {0x0A, '9', '('},  {0x0B, '0', ')'},  {0x0C, '-', '_'},  {0x0D, '=', '+'},
    {0x10, 'q', 'Q'},  {0x11, 'w', 'W'},  {0x12, 'e', 'E'},  {0x13, 'r', 'R'},
    {0x14, 't', 'T'},  {0x15, 'y', 'Y'},  {0x16, 'u', 'U'},  {0x17, 'i', 'I'},
    {0x18, 'o', 'O'},  {0x19, 'p', 'P'},  {0x1A, '[', '{'},  {0x1B, ']', '}'},
    {0x1E, 'a', 'A'},  {0x1F, 's', 'S'},  {0x20, 'd', 'D'},  {0x21, 'f', 'F'},
    {0x22, 'g', 'G'},  {0x23, 'h', 'H'},  {0x24, 'j', 'J'},  {0x25, 'k', 'K'},
    {0x26, 'l', 'L'},  {0x27, ';', ':'},  {0x28, '\'', '"'}, {0x29, '`', '~'},
    {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'},  {0x2D, 'x', 'X'},  {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'},  {0x30, 'b', 'B'},  {0x31, 'n', 'N'},  {0x32, 'm', 'M'},
    {0x33, ',', '<'},  {0x34, '.', '>'},  {0x35, '/', '?'},  {0x39, ' ', ' '},
}};

struct NamedKey {
  std::string_view name;
  KeyWord key;
};

constexpr std::array<NamedKey, 27> NAMED_KEYS{{
    {"enter", 0x1C0D}, {"esc",  0x011B}, {"bs",    0x0E08}, {"tab",  0x0F09},
    {"space", 0x3920},
    {"f1",    0x3B00}, {"f2",   0x3C00}, {"f3",    0x3D00}, {"f4",   0x3E00},
    {"f5",    0x3F00}, {"f6",   0x4000}, {"f7",    0x4100}, {"f8",   0x4200},
    {"f9",    0x4300}, {"f10",  0x4400}, {"f11",   0x8500}, {"f12",  0x8600},
    {"up",    0x4800}, {"down", 0x5000}, {"left",  0x4B00}, {"right", 0x4D00},
    {"home",  0x4700}, {"end",  0x4F00}, {"ins",   0x5200}, {"del",  0x5300},
    {"pgup",  0x4900}, {"pgdn", 0x5100},
}};
// clang-format on

bool printable(char character) {
  return character >= 0x20 && character <= 0x7E;
}

std::string position_text(std::size_t index) {
  return " at position " + std::to_string(index + 1);
}

std::string byte_error(char byte, std::size_t index) {
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(static_cast<unsigned char>(byte)));
  return "byte " + std::string(hex) + "h" + position_text(index) +
         " is not printable ASCII (20h-7Eh); name such keys in braces, e.g. {enter}";
}

ScriptItem key_item(KeyWord key) {
  return {ScriptItem::Kind::key, key, 0};
}

std::optional<ScriptItem> named_key(std::string_view name) {
  for (const NamedKey& named : NAMED_KEYS) {
    if (named.name == name) return key_item(named.key);
  }
  if (name.size() == 6 && name.starts_with("ctrl-") && name[5] >= 'a' && name[5] <= 'z') {
    const KeyWord letter = *us_layout_key(name[5]);
    return key_item(key_word(key_scan(letter), static_cast<std::uint8_t>(name[5] - 'a' + 1)));
  }
  if (name == "break") return ScriptItem{ScriptItem::Kind::ctrl_break, 0, 0};
  return std::nullopt;
}

// The number of {wait MS} or {polls N}: decimal digits, 0 to KEY_SCRIPT_MAX_COUNT.
std::optional<std::uint64_t> parse_count(std::string_view digits, std::string& problem) {
  if (digits.empty()) {
    problem = "missing number";
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9') {
      problem = "bad number (decimal digits only)";
      return std::nullopt;
    }
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    if (value > KEY_SCRIPT_MAX_COUNT) {
      problem = "number too large (at most " + std::to_string(KEY_SCRIPT_MAX_COUNT) + ")";
      return std::nullopt;
    }
  }
  return value;
}

// One brace: `brace` is the whole text from "{" to "}", `index` where it starts.
std::optional<ScriptItem> brace_item(std::string_view brace, std::size_t index, std::string& error) {
  std::string name(brace.substr(1, brace.size() - 2));
  for (char& character : name)
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  const auto quoted = [&] { return " \"" + std::string(brace) + "\"" + position_text(index); };

  if (name.empty()) {
    error = "empty braces" + quoted();
    return std::nullopt;
  }
  if (std::optional<ScriptItem> key = named_key(name)) return key;

  // An event: its name, one space, its number.
  const std::string_view text(name);
  const std::size_t space = text.find(' ');
  const std::string_view event = text.substr(0, space);
  if (event == "wait" || event == "polls") {
    std::string problem;
    const std::optional<std::uint64_t> count =
        parse_count(space == std::string_view::npos ? std::string_view() : text.substr(space + 1), problem);
    if (!count) {
      error = problem + " in" + quoted();
      return std::nullopt;
    }
    return ScriptItem{event == "wait" ? ScriptItem::Kind::wait_ms : ScriptItem::Kind::polls, 0, *count};
  }
  error = "unknown key name" + quoted();
  return std::nullopt;
}

}  // namespace

std::optional<KeyWord> us_layout_key(char character) {
  for (const CharacterKey& key : CHARACTER_KEYS) {
    if (character == key.normal || character == key.shifted) {
      return key_word(key.scan, static_cast<std::uint8_t>(character));
    }
  }
  return std::nullopt;
}

std::optional<KeyScript> parse_key_script(std::string_view text, std::string& error) {
  KeyScript script;
  std::size_t at = 0;
  while (at < text.size()) {
    const char character = text[at];
    if (!printable(character)) {
      error = byte_error(character, at);
      return std::nullopt;
    }
    if (character != '{') {
      script.push_back(key_item(*us_layout_key(character)));
      ++at;
      continue;
    }
    if (at + 1 < text.size() && text[at + 1] == '{') {
      script.push_back(key_item(*us_layout_key('{')));
      at += 2;
      continue;
    }
    std::size_t end = at + 1;
    while (end < text.size() && text[end] != '}' && text[end] != '{') {
      if (!printable(text[end])) {
        error = byte_error(text[end], end);
        return std::nullopt;
      }
      ++end;
    }
    if (end == text.size() || text[end] == '{') {
      error = "unclosed brace \"" + std::string(text.substr(at, end - at)) + "\"" + position_text(at);
      return std::nullopt;
    }
    std::optional<ScriptItem> item = brace_item(text.substr(at, end + 1 - at), at, error);
    if (!item) return std::nullopt;
    script.push_back(*item);
    at = end + 1;
  }
  return script;
}

}  // namespace pc
