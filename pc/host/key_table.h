// The BIOS key words a US PC keyboard gives, per physical key and shift
// state, apart from any host toolkit: the window (pc/window/key_mapping.h, SDL) and the
// page (pc/browser/dom_keys.h, the DOM's key codes) name the same physical
// keys by the same numbers and read this one table.
//
// A key that types a character with no Ctrl or Alt held takes its key word
// from the character the host's layout gives it (us_text_key); everything
// else (Enter, Esc, Backspace, Tab, the keypad, grey keys, F1-F12, Ctrl and
// Alt combinations) comes from the press itself (key_press).
//
// Its names are in pc::window, as the window front end, which had them
// first, gave them.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/machine/machine.h"

namespace pc::window {

// Physical keys by their USB HID usage (keyboard page 07h): the numbers of
// SDL's scan codes, and of the keys the DOM's KeyboardEvent.code names.
enum class PhysicalKey : std::uint16_t {
  unknown = 0x00,
  a = 0x04,
  b = 0x05,
  c = 0x06,
  d = 0x07,
  e = 0x08,
  f = 0x09,
  g = 0x0A,
  h = 0x0B,
  i = 0x0C,
  j = 0x0D,
  k = 0x0E,
  l = 0x0F,
  m = 0x10,
  n = 0x11,
  o = 0x12,
  p = 0x13,
  q = 0x14,
  r = 0x15,
  s = 0x16,
  t = 0x17,
  u = 0x18,
  v = 0x19,
  w = 0x1A,
  x = 0x1B,
  y = 0x1C,
  z = 0x1D,
  key_1 = 0x1E,
  key_2 = 0x1F,
  key_3 = 0x20,
  key_4 = 0x21,
  key_5 = 0x22,
  key_6 = 0x23,
  key_7 = 0x24,
  key_8 = 0x25,
  key_9 = 0x26,
  key_0 = 0x27,
  enter = 0x28,
  escape = 0x29,
  backspace = 0x2A,
  tab = 0x2B,
  space = 0x2C,
  minus = 0x2D,
  equals = 0x2E,
  left_bracket = 0x2F,
  right_bracket = 0x30,
  backslash = 0x31,
  non_us_hash = 0x32,
  semicolon = 0x33,
  apostrophe = 0x34,
  grave = 0x35,
  comma = 0x36,
  period = 0x37,
  slash = 0x38,
  caps_lock = 0x39,
  f1 = 0x3A,
  f2 = 0x3B,
  f3 = 0x3C,
  f4 = 0x3D,
  f5 = 0x3E,
  f6 = 0x3F,
  f7 = 0x40,
  f8 = 0x41,
  f9 = 0x42,
  f10 = 0x43,
  f11 = 0x44,
  f12 = 0x45,
  print_screen = 0x46,
  scroll_lock = 0x47,
  pause = 0x48,
  insert = 0x49,
  home = 0x4A,
  page_up = 0x4B,
  delete_key = 0x4C,
  end = 0x4D,
  page_down = 0x4E,
  right = 0x4F,
  left = 0x50,
  down = 0x51,
  up = 0x52,
  num_lock = 0x53,
  kp_divide = 0x54,
  kp_multiply = 0x55,
  kp_minus = 0x56,
  kp_plus = 0x57,
  kp_enter = 0x58,
  kp_1 = 0x59,
  kp_2 = 0x5A,
  kp_3 = 0x5B,
  kp_4 = 0x5C,
  kp_5 = 0x5D,
  kp_6 = 0x5E,
  kp_7 = 0x5F,
  kp_8 = 0x60,
  kp_9 = 0x61,
  kp_0 = 0x62,
  kp_period = 0x63,
  non_us_backslash = 0x64,
  international_1 = 0x87,
};

// The shift state at the press, as the BIOS would see it.
struct ShiftState {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;        // left Alt
  bool alt_graph = false;  // right Alt: AltGr on most layouts, so it types text
  bool num_lock = false;
};

struct KeyPress {
  enum class Kind {
    none,         // no key word (a lone modifier, a combination the BIOS ignores)
    bios_key,     // `key` goes into the keyboard buffer
    text,         // the character comes with the text the host's layout gives the key
    ctrl_break,   // Ctrl+Break, Ctrl+ScrollLock, Ctrl+C
    screenshot,   // Ctrl+F5
    full_screen,  // Alt+Enter
  };
  Kind kind = Kind::none;
  KeyWord key = 0;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// `host_letter` is the letter ('a'-'z') the host layout prints on the key,
// 0 when it is no letter: Ctrl and Alt with a letter follow the letter, not
// its US position. PhysicalKey::unknown: a key the host gives no position.
KeyPress key_press(PhysicalKey key, char host_letter, ShiftState state);

// The key word the US layout gives a printable ASCII character (20h-7Eh).
std::optional<KeyWord> us_text_key(char32_t character);

// The key word a character typed on the host's layout gives: the US key's
// that types it, else (a character the US layout lacks: ä, é, £) its code
// page 437 code with `scan`, the scan code of the key that typed it; none
// for a character that code page 437 lacks.
std::optional<KeyWord> typed_key(char32_t character, std::uint8_t scan);

// The BIOS scan code of a physical key (set 1, as the key words carry it), 0 when none.
std::uint8_t bios_scan_code(PhysicalKey key);

}  // namespace pc::window
