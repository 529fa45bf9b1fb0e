// Key scripts: text to BIOS key words and hold-back events.
//
// The key words are those a US-layout keyboard gives through int 16h, from
// the one table of them (pc/machine/key_words.h): a printable character is
// the key that types it unshifted or shifted, a {name} the key of that name
// alone, {ctrl-a}..{ctrl-z} the letter's key with Ctrl.
#include "pc/host/keys/key_script.h"

#include <cctype>
#include <cstdio>

#include "pc/machine/key_words.h"

namespace pc {
namespace {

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
  if (const std::optional<Key> key = key_named(name)) return key_item(key_word_of(*key, {}));
  if (name.size() == 6 && name.starts_with("ctrl-") && name[5] >= 'a' && name[5] <= 'z') {
    return key_item(key_word_of(*key_that_types(name[5]), {.ctrl = true}));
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

std::optional<KeyScript> parse_key_script(std::string_view text, std::string& error) {
  KeyScript script;
  std::size_t at = 0;
  while (at < text.size()) {
    const char character = text[at];
    if (!printable(character)) {
      error = byte_error(character, at);
      return std::nullopt;
    }
    if (character == '}') {
      // "}}" types one; a lone one is taken for a brace left open before it.
      if (at + 1 == text.size() || text[at + 1] != '}') {
        error = "stray \"}\"" + position_text(at) + " (a \"}\" is typed as \"}}\")";
        return std::nullopt;
      }
      script.push_back(key_item(*us_layout_key('}')));
      at += 2;
      continue;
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

KeyScript typed_at_first_key_read(std::string_view line) {
  KeyScript script{{ScriptItem::Kind::first_key_read, 0, 0}};
  for (const char character : line) {
    // A CP437 character no US key types comes as an Alt+keypad entry gives it: scan code 0.
    const std::optional<KeyWord> key = us_layout_key(character);
    script.push_back(key_item(key ? *key : key_word(0, static_cast<std::uint8_t>(character))));
  }
  script.push_back(key_item(key_word_of(Key::enter, {})));
  return script;
}

}  // namespace pc
