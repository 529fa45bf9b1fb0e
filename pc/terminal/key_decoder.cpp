#include "pc/terminal/key_decoder.h"

#include <array>
#include <cstdint>
#include <optional>

#include "pc/machine/key_words.h"
#include "pc/screen/cp437.h"
#include "pc/screen/utf8.h"

namespace pc::terminal {
namespace {

constexpr char ESC = '\x1b';
constexpr char BEL = '\x07';

KeyEvent key(KeyWord word) {
  return KeyEvent{KeyEvent::Kind::key, word};
}

KeyEvent key(Key which, HeldShifts held = {}) {
  return key(key_word_of(which, held));
}

KeyEvent esc_key() {
  return key(Key::escape);
}

constexpr std::array<Key, 12> FUNCTION_KEYS{Key::f1, Key::f2, Key::f3, Key::f4,  Key::f5,  Key::f6,
                                            Key::f7, Key::f8, Key::f9, Key::f10, Key::f11, Key::f12};

// xterm's modifier parameter m: m - 1 = Shift 1 + Alt 2 + Ctrl 4 (+ Meta 8).
HeldShifts modifiers_of(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return HeldShifts{.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & 2) != 0};
}

// A grey key takes Ctrl (Shift gives its plain word, as on an enhanced
// keyboard); with Alt it gives its plain word.
KeyEvent grey(Key which, int modifier) {
  return key(which, {.ctrl = modifiers_of(modifier).ctrl});
}

// The F keys take Shift, Ctrl and Alt.
KeyEvent function_key(int number, int modifier) {
  return key(FUNCTION_KEYS[static_cast<std::size_t>(number - 1)], modifiers_of(modifier));
}

// The control characters that are a key by themselves: the key and the
// shift that type them (01h-1Ah are Ctrl and a letter, 03h Ctrl-Break).
struct ControlKey {
  std::uint8_t byte;
  Key key;
  bool ctrl;
};
constexpr ControlKey CONTROL_KEYS[] = {
    {0x00, Key::digit_2, true},        // NUL: Ctrl+2 (Ctrl+@)
    {0x08, Key::backspace, false},     // BS
    {0x7F, Key::backspace, false},     // DEL: what most terminals send for Backspace
    {0x09, Key::tab, false},           // HT
    {0x0A, Key::enter, true},          // LF: Ctrl+Enter
    {0x0D, Key::enter, false},         // CR
    {0x1C, Key::backslash, true},      // Ctrl+Backslash
    {0x1D, Key::bracket_right, true},  // Ctrl+]
    {0x1E, Key::digit_6, true},        // Ctrl+6
    {0x1F, Key::minus, true},          // Ctrl+-
};

// A control character (00h-1Fh, 7Fh) typed alone.
std::optional<KeyEvent> control_key(std::uint8_t byte) {
  if (byte == 0x03) return KeyEvent{KeyEvent::Kind::ctrl_break, 0};
  for (const ControlKey& control : CONTROL_KEYS) {
    if (control.byte == byte) return key(control.key, {.ctrl = control.ctrl});
  }
  if (byte >= 0x01 && byte <= 0x1A) return key(*key_that_types(U'a' + byte - 1), {.ctrl = true});
  return std::nullopt;
}

// ESC followed by a letter or a digit: Alt and that key.
std::optional<KeyEvent> alt_key(char character) {
  if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
  if ((character >= 'a' && character <= 'z') || (character >= '0' && character <= '9')) {
    return key(*key_that_types(static_cast<char32_t>(character)), {.alt = true});
  }
  return std::nullopt;
}

// The key of SS3 <final> (ESC O <final>): cursor keys in application mode, F1-F4.
std::optional<KeyEvent> ss3_key(char final_byte, int modifier) {
  switch (final_byte) {
    case 'A':
      return grey(Key::arrow_up, modifier);
    case 'B':
      return grey(Key::arrow_down, modifier);
    case 'C':
      return grey(Key::arrow_right, modifier);
    case 'D':
      return grey(Key::arrow_left, modifier);
    case 'H':
      return grey(Key::home, modifier);
    case 'F':
      return grey(Key::end, modifier);
    case 'P':
      return function_key(1, modifier);
    case 'Q':
      return function_key(2, modifier);
    case 'R':
      return function_key(3, modifier);
    case 'S':
      return function_key(4, modifier);
    case 'M':
      return key(Key::numpad_enter);  // in application mode
    default:
      return std::nullopt;
  }
}

// The key of CSI <number> ; <modifier> ~ (VT220 editing and function keys):
// 1-8 the editing keys, 11-15 F1-F5, 17-21 F6-F10, 23-24 F11-F12.
std::optional<KeyEvent> tilde_key(int number, int modifier) {
  if (number >= 11 && number <= 15) return function_key(number - 10, modifier);
  if (number >= 17 && number <= 21) return function_key(number - 11, modifier);
  if (number >= 23 && number <= 24) return function_key(number - 12, modifier);
  switch (number) {
    case 1:
    case 7:
      return grey(Key::home, modifier);
    case 2:
      return grey(Key::insert, modifier);
    case 3:
      return grey(Key::del, modifier);
    case 4:
    case 8:
      return grey(Key::end, modifier);
    case 5:
      return grey(Key::page_up, modifier);
    case 6:
      return grey(Key::page_down, modifier);
    default:
      return std::nullopt;
  }
}

// ESC P (DCS), ESC _ (APC), ESC ] (OSC) and ESC ^ (PM) open strings.
constexpr bool opens_string(char introducer) {
  return introducer == 'P' || introducer == '_' || introducer == ']' || introducer == '^';
}

constexpr bool is_control(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

// A sequence that breaks the grammar of every terminal's sequence: it was
// typed. Esc is the Esc key, and the bytes after it are decoded again.
std::size_t typed_escape(std::vector<KeyEvent>& keys) {
  keys.push_back(esc_key());
  return 1;
}

// CSI P...P I...I F: parameter bytes 30h-3Fh, intermediate bytes 20h-2Fh, a final byte 40h-7Eh.
std::size_t decode_csi(std::string_view input, std::size_t at, std::vector<KeyEvent>& keys) {
  std::size_t i = at + 2;
  // The Linux console's F1-F5: CSI [ A .. CSI [ E.
  if (i < input.size() && input[i] == '[') {
    if (i + 1 >= input.size()) return 0;
    const char final_byte = input[i + 1];
    if (final_byte < 'A' || final_byte > 'E') return typed_escape(keys);
    keys.push_back(function_key(final_byte - 'A' + 1, 1));
    return i + 2 - at;
  }
  const bool private_marker = i < input.size() && input[i] >= '<' && input[i] <= '?';
  int parameters[2] = {0, 1};
  int count = 0;
  bool in_number = false;
  bool subparameter = false;
  for (; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (byte >= 0x40 && byte <= 0x7E) break;
    if (byte < 0x20 || byte > 0x3F || i - at > LONGEST_SEQUENCE) return typed_escape(keys);
    if (byte >= '0' && byte <= '9') {
      if (!subparameter && count < 2) {
        if (!in_number) parameters[count] = 0;
        parameters[count] = parameters[count] * 10 + (byte - '0');
        if (parameters[count] > 9999) parameters[count] = 9999;
      }
      in_number = true;
    } else if (byte == ';') {
      ++count;
      in_number = false;
      subparameter = false;
    } else if (byte == ':') {
      subparameter = true;
    }
  }
  if (i >= input.size()) return 0;
  const char final_byte = input[i];
  const std::size_t length = i + 1 - at;
  if (private_marker) {
    // An answer to a query; DA1's (CSI ? ... c, no intermediate) is told apart.
    const auto before_final = static_cast<unsigned char>(input[i - 1]);
    const bool intermediate = before_final >= 0x20 && before_final <= 0x2F;
    if (input[at + 2] == '?' && final_byte == 'c' && !intermediate) {
      keys.push_back(KeyEvent{KeyEvent::Kind::device_attributes, 0});
    }
    return length;
  }
  const int number = parameters[0];
  const int modifier = count >= 1 ? parameters[1] : 1;
  std::optional<KeyEvent> decoded;
  switch (final_byte) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F':
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      decoded = ss3_key(final_byte, modifier);
      break;
    case 'Z':
      decoded = key(Key::tab, {.shift = true});
      break;
    case '~':
      decoded = tilde_key(number, modifier);
      break;
    default:
      break;  // window reports (t), mouse, focus and the rest: no key
  }
  if (decoded) keys.push_back(*decoded);
  return length;
}

// One UTF-8 character from `at`: its CP437 code as a key; 0 when cut short.
// A malformed part (a stray byte, an overlong form, a byte that does not
// continue the character) is dropped, and the byte after it decoded anew.
std::size_t decode_utf8(std::string_view input, std::size_t at, std::vector<KeyEvent>& keys) {
  const Utf8Decoded decoded = utf8_decode(input, at);
  if (decoded.status == Utf8Status::truncated) return 0;
  if (decoded.status == Utf8Status::character) {
    if (auto code = unicode_to_cp437(decoded.character); code && *code >= 0x80) {
      keys.push_back(key(key_word(0, *code)));
    }
  }
  return decoded.length;
}

}  // namespace

std::size_t KeyDecoder::decode_one(std::string_view input, std::size_t at,
                                   std::vector<KeyEvent>& keys) const {
  const auto byte = static_cast<unsigned char>(input[at]);
  if (byte == ESC) {
    if (at + 1 >= input.size()) return 0;
    const char next = input[at + 1];
    switch (next) {
      case '[':
        return decode_csi(input, at, keys);
      case 'O': {
        if (at + 2 >= input.size()) return 0;
        const auto final_byte = static_cast<unsigned char>(input[at + 2]);
        if (final_byte < 0x40 || final_byte > 0x7E) return typed_escape(keys);
        if (auto decoded = ss3_key(input[at + 2], 1)) keys.push_back(*decoded);
        return 3;
      }
      default:
        break;
    }
    if (auto alt = alt_key(next)) {
      keys.push_back(*alt);
      return 2;
    }
    return typed_escape(keys);
  }
  if (is_control(byte)) {
    if (auto control = control_key(byte)) keys.push_back(*control);
    return 1;
  }
  if (byte < 0x80) {
    keys.push_back(key(*us_layout_key(byte)));
    return 1;
  }
  return decode_utf8(input, at, keys);
}

void KeyDecoder::feed(std::string_view bytes, std::vector<KeyEvent>& keys) {
  for (const char byte : bytes) push(byte, keys);
}

void KeyDecoder::push(char byte, std::vector<KeyEvent>& keys) {
  if (in_string_) {
    push_string_byte(byte, keys);
    return;
  }
  const auto value = static_cast<unsigned char>(byte);
  if (pending_.empty()) {
    // Most bytes are a key by themselves; Esc and UTF-8 lead bytes wait for more.
    if (byte == ESC || (value >= 0xC0 && value <= 0xF7)) {
      pending_ += byte;
    } else {
      decode_one(std::string_view(&byte, 1), 0, keys);
    }
    return;
  }
  pending_ += byte;
  if (pending_.size() == 2 && pending_[0] == ESC && opens_string(byte)) {
    in_string_ = true;
    return;
  }
  const std::size_t taken = decode_one(pending_, 0, keys);
  if (taken == 0) return;  // not finished
  if (taken == pending_.size()) {
    pending_.clear();
    return;
  }
  // The item ended before the last bytes: they are decoded anew.
  const std::string rest = pending_.substr(taken);
  pending_.clear();
  for (const char next : rest) push(next, keys);
}

// A terminal's answer in a string has printable characters (UTF-8 too) up to
// its terminator, ST (ESC \) or BEL, and is dropped whole. A control
// character, an Esc that starts no ST or a string too long to be an answer
// show that it was typed: its bytes are keys.
void KeyDecoder::push_string_byte(char byte, std::vector<KeyEvent>& keys) {
  if (string_escape_) {
    string_escape_ = false;
    if (byte == '\\') {
      end_string();
      return;
    }
    pending_ += byte;
    release_string(keys);
    return;
  }
  if (byte == BEL) {
    end_string();
    return;
  }
  pending_ += byte;
  if (byte == ESC) {
    string_escape_ = true;
  } else if (is_control(static_cast<unsigned char>(byte)) || pending_.size() > LONGEST_ANSWER_STRING) {
    release_string(keys);
  }
}

void KeyDecoder::end_string() {
  pending_.clear();
  in_string_ = false;
  string_escape_ = false;
}

// ESC and the introducer are Alt and that key (Alt+P) or Esc and that key;
// the string's bytes are then decoded as any others.
void KeyDecoder::release_string(std::vector<KeyEvent>& keys) {
  const std::string bytes = std::move(pending_);
  end_string();
  if (auto alt = alt_key(bytes[1])) {
    keys.push_back(*alt);
  } else {
    keys.push_back(esc_key());
    push(bytes[1], keys);
  }
  for (std::size_t at = 2; at < bytes.size(); ++at) push(bytes[at], keys);
}

void KeyDecoder::expire(std::vector<KeyEvent>& keys) {
  // Each round leaves at most what the bytes after an Esc start anew.
  while (!pending_.empty()) {
    if (in_string_) {
      release_string(keys);
      continue;
    }
    const std::string rest = std::move(pending_);
    pending_.clear();
    if (rest[0] != ESC) continue;  // a UTF-8 character cut short: no key
    keys.push_back(esc_key());
    for (std::size_t at = 1; at < rest.size(); ++at) push(rest[at], keys);
  }
}

}  // namespace pc::terminal
