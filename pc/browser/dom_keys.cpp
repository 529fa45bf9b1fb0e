// KeyboardEvent.code and .key -> BIOS key words, through the one key table.
#include "pc/browser/dom_keys.h"

#include <optional>
#include <string>

#include "pc/machine/key_words.h"
#include "pc/screen/cp437.h"
#include "pc/screen/utf8.h"

namespace pc::browser {
namespace {

using Kind = KeyPress::Kind;

// The one character of `typed`, 0 when it is none or more.
char32_t one_character(std::string_view typed) {
  const std::u32string characters = utf8_decode_lenient(typed);
  return characters.size() == 1 ? characters.front() : U'\0';
}

// With Ctrl or Alt a letter key counts as the letter the host layout prints
// on it (Ctrl+Z is Ctrl+Z on a German keyboard too).
std::optional<Key> letter_key(char32_t character) {
  if (character >= U'A' && character <= U'Z') character += U'a' - U'A';
  if (character < U'a' || character > U'z') return std::nullopt;
  return key_that_types(character);
}

// The key word of a character the host's layout typed on the key with `scan`.
KeyPress typed_key(char32_t character, std::uint8_t scan) {
  if (std::optional<KeyWord> key = us_layout_key(character)) return {Kind::bios_key, *key};
  if (std::optional<std::uint8_t> code = unicode_to_cp437(character); code && *code >= 0x80) {
    return {Kind::bios_key, key_word(scan, *code)};
  }
  return {Kind::none, 0};
}

}  // namespace

KeyPress dom_key_press(std::string_view code, std::string_view typed, ShiftState shifts) {
  const char32_t character = one_character(typed);
  std::optional<Key> key = key_with_code(code);
  if (shifts.ctrl || shifts.alt) {
    if (std::optional<Key> letter = letter_key(character)) key = letter;
  }

  // The page's own keys and the three ways to Ctrl-Break; Pause and
  // ScrollLock give no key word of their own.
  if (shifts.ctrl && (code == "Pause" || code == "ScrollLock" || key == Key::c)) return {Kind::ctrl_break, 0};
  if ((shifts.alt || shifts.alt_graph) && (key == Key::enter || key == Key::numpad_enter)) {
    return {Kind::full_screen, 0};
  }
  if (shifts.ctrl && key == Key::f5) return {Kind::screenshot, 0};

  const bool modified = shifts.ctrl || shifts.alt;
  if (!key) {
    // A key with no code the table knows (a synthetic event, a key of
    // another keyboard): its character, if any, as typed.
    return modified || character == U'\0' ? KeyPress{} : typed_key(character, 0);
  }
  const KeyRow& row = key_row(*key);
  if (row.group == KeyGroup::typing && !modified) {
    return character == U'\0' ? KeyPress{} : typed_key(character, key_scan(row.plain));
  }

  // Num Lock or Shift gives the keypad's digits, both together its cursor keys.
  const bool shift = row.group == KeyGroup::keypad ? shifts.shift != shifts.num_lock : shifts.shift;
  const KeyWord word =
      key_word_of(*key, {.shift = shift, .ctrl = shifts.ctrl, .alt = shifts.alt || shifts.alt_graph});
  if (word == 0) return {Kind::none, 0};
  return {Kind::bios_key, word};
}

}  // namespace pc::browser
