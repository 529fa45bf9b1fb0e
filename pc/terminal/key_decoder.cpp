#include "pc/terminal/key_decoder.h"

#include <array>
#include <cstdint>
#include <optional>

#include "pc/host/key_script.h"
#include "pc/machine/key_words.h"
#include "pc/screen/cp437.h"
#include "pc/screen/utf8.h"

namespace pc::terminal {
namespace {

constexpr char ESC = '\x1b';
constexpr KeyWord ESC_KEY = 0x011B;
constexpr char BEL = '\x07';
constexpr KeyEvent ESC_EVENT{KeyEvent::Kind::key, ESC_KEY};

// The grey keys: their word alone and with Ctrl.
struct GreyKey {
  KeyWord normal;
  KeyWord ctrl;
};
constexpr GreyKey UP{0x4800, 0x8D00};
constexpr GreyKey DOWN{0x5000, 0x9100};
constexpr GreyKey RIGHT{0x4D00, 0x7400};
constexpr GreyKey LEFT{0x4B00, 0x7300};
constexpr GreyKey HOME{0x4700, 0x7700};
constexpr GreyKey END{0x4F00, 0x7500};
constexpr GreyKey PAGE_UP{0x4900, 0x8400};
constexpr GreyKey PAGE_DOWN{0x5100, 0x7600};
constexpr GreyKey INSERT{0x5200, 0x9200};
constexpr GreyKey DELETE{0x5300, 0x9300};

// F1-F12: scan codes alone, with Shift, Ctrl and Alt (character 00h).
struct FunctionKey {
  std::uint8_t normal, shift, ctrl, alt;
};
constexpr std::array<FunctionKey, 12> FUNCTION_KEYS{{
    {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69},  // F2
    {0x3D, 0x56, 0x60, 0x6A},  // F3
    {0x3E, 0x57, 0x61, 0x6B},  // F4
    {0x3F, 0x58, 0x62, 0x6C},  // F5
    {0x40, 0x59, 0x63, 0x6D},  // F6
    {0x41, 0x5A, 0x64, 0x6E},  // F7
    {0x42, 0x5B, 0x65, 0x6F},  // F8
    {0x43, 0x5C, 0x66, 0x70},  // F9
    {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
}};

// xterm's modifier parameter m: m - 1 = Shift 1 + Alt 2 + Ctrl 4 (+ Meta 8).
struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};
Modifiers modifiers_of(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return Modifiers{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

KeyEvent key(KeyWord word) {
  return KeyEvent{KeyEvent::Kind::key, word};
}

// Shift on a grey key gives its plain word, as on an enhanced keyboard.
KeyEvent grey(const GreyKey& which, int modifier) {
  return key(modifiers_of(modifier).ctrl ? which.ctrl : which.normal);
}

KeyEvent function_key(int number, int modifier) {
  const FunctionKey& f = FUNCTION_KEYS[static_cast<std::size_t>(number - 1)];
  const Modifiers held = modifiers_of(modifier);
  const std::uint8_t scan = held.alt ? f.alt : held.ctrl ? f.ctrl : held.shift ? f.shift : f.normal;
  return key(key_word(scan, 0));
}

// A control character (00h-1Fh, 7Fh) typed alone.
std::optional<KeyEvent> control_key(std::uint8_t byte) {
  switch (byte) {
    case 0x00:
      return key(0x0300);  // Ctrl+2 (Ctrl+@)
    case 0x03:
      return KeyEvent{KeyEvent::Kind::ctrl_break, 0};
    case 0x08:
    case 0x7F:
      return key(0x0E08);  // Backspace
    case 0x09:
      return key(0x0F09);  // Tab
    case 0x0A:
      return key(0x1C0A);  // Ctrl+Enter
    case 0x0D:
      return key(0x1C0D);  // Enter
    case 0x1C:
      return key(0x2B1C);  // Ctrl+Backslash
    case 0x1D:
      return key(0x1B1D);  // Ctrl+]
    case 0x1E:
      return key(0x071E);  // Ctrl+6
    case 0x1F:
      return key(0x0C1F);  // Ctrl+-
    default:
      break;
  }
  if (byte >= 0x01 && byte <= 0x1A) {
    const auto letter = us_layout_key(static_cast<char>('a' + byte - 1));
    return key(key_word(key_scan(*letter), byte));
  }
  return std::nullopt;
}

// ESC followed by a letter or a digit: Alt and that key.
std::optional<KeyEvent> alt_key(char character) {
  if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
  if (character >= 'a' && character <= 'z') return key(key_word(key_scan(*us_layout_key(character)), 0));
  // Alt+1..Alt+9, Alt+0: scan codes 78h-81h.
  if (character >= '1' && character <= '9')
    return key(key_word(static_cast<std::uint8_t>(0x78 + character - '1'), 0));
  if (character == '0') return key(0x8100);
  return std::nullopt;
}

// The key of SS3 <final> (ESC O <final>): cursor keys in application mode, F1-F4.
std::optional<KeyEvent> ss3_key(char final_byte, int modifier) {
  switch (final_byte) {
    case 'A':
      return grey(UP, modifier);
    case 'B':
      return grey(DOWN, modifier);
    case 'C':
      return grey(RIGHT, modifier);
    case 'D':
      return grey(LEFT, modifier);
    case 'H':
      return grey(HOME, modifier);
    case 'F':
      return grey(END, modifier);
    case 'P':
      return function_key(1, modifier);
    case 'Q':
      return function_key(2, modifier);
    case 'R':
      return function_key(3, modifier);
    case 'S':
      return function_key(4, modifier);
    case 'M':
      return key(0x1C0D);  // keypad Enter in application mode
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
      return grey(HOME, modifier);
    case 2:
      return grey(INSERT, modifier);
    case 3:
      return grey(DELETE, modifier);
    case 4:
    case 8:
      return grey(END, modifier);
    case 5:
      return grey(PAGE_UP, modifier);
    case 6:
      return grey(PAGE_DOWN, modifier);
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
  keys.push_back(ESC_EVENT);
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
  if (private_marker) return length;  // an answer to a query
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
      decoded = key(0x0F00);
      break;  // Shift+Tab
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
    keys.push_back(key(*us_layout_key(static_cast<char>(byte))));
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
    keys.push_back(ESC_EVENT);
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
    keys.push_back(ESC_EVENT);
    for (std::size_t at = 1; at < rest.size(); ++at) push(rest[at], keys);
  }
}

}  // namespace pc::terminal
