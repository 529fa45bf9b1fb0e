// The keys of a US PC keyboard and the BIOS key words each gives: one table.
//
// Every source of keys names a physical key by its identity here: the window
// maps SDL scancodes to it, the terminal escape sequences, a browser the DOM's
// KeyboardEvent.code, a key script its names ({f1}, {up}). The key word the
// keyboard BIOS stores for that key in each shift state then comes from the
// one table (key_words.cpp), checked against the reference table of BIOS key
// codes, tests/pc/machine/bios-key-codes.txt.
//
// It sits beside the KeyWord type in pc/machine because the key script
// (pc/host) and the front ends (above pc/host) both map to it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "pc/machine/machine.h"

namespace pc {

// A physical key, in the table's order: the keys of the PC/XT keyboard by
// scan code, then those the enhanced keyboard added (keypad Enter and "/",
// the grey cursor block).
// clang-format off
enum class Key : std::uint8_t {
  escape,
  digit_1, digit_2, digit_3, digit_4, digit_5, digit_6, digit_7, digit_8, digit_9, digit_0,
  minus, equal, backspace, tab,
  q, w, e, r, t, y, u, i, o, p, bracket_left, bracket_right, enter,
  a, s, d, f, g, h, j, k, l, semicolon, quote, backquote, backslash,
  z, x, c, v, b, n, m, comma, period, slash,
  numpad_multiply, space,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10,
  numpad_7, numpad_8, numpad_9, numpad_subtract, numpad_4, numpad_5, numpad_6, numpad_add,
  numpad_1, numpad_2, numpad_3, numpad_0, numpad_decimal,
  intl_backslash, f11, f12, intl_ro,
  numpad_enter, numpad_divide,
  home, arrow_up, page_up, arrow_left, arrow_right, end, arrow_down, page_down, insert, del,
};
// clang-format on

// How a key types, which a front end looks at before the key word.
enum class KeyGroup : std::uint8_t {
  typing,   // types a character (letters, digits, punctuation, space)
  control,  // Esc, Backspace, Tab, Enter, F1-F12
  keypad,   // the numeric keypad: Num Lock (or Shift) chooses the digit or the cursor key;
            // its plain column is Num Lock off, its Shift column Num Lock on
  grey,     // the cursor block beside the main keys: character 00h in every state
};

struct KeyRow {
  Key key;
  KeyGroup group;
  std::string_view script_name;  // its {name} in a key script; empty where the script types its characters
  std::string_view code;         // the W3C UI Events KeyboardEvent.code of the physical key
  // The key words the BIOS stores (scan code high, character low; character
  // 00h for extended keys), 0 where it stores nothing. With Alt the keypad
  // digits collect a character code, stored when Alt is released: nothing at
  // the press.
  KeyWord plain, shift, ctrl, alt;
};

// The shift keys held, as the BIOS looks at them: Alt first, then Ctrl, then Shift.
struct HeldShifts {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// Every row, in the order of Key.
std::span<const KeyRow> key_rows();
const KeyRow& key_row(Key key);

// The word of `key` with `held`; 0 when the BIOS stores nothing.
KeyWord key_word_of(Key key, HeldShifts held);

// The key a key script names {name} (lower case), the key of a KeyboardEvent.code.
std::optional<Key> key_named(std::string_view script_name);
std::optional<Key> key_with_code(std::string_view code);

// The typing key of the US layout that types `character` unshifted or with
// Shift (printable ASCII, 20h-7Eh), and the key word it gives.
std::optional<Key> key_that_types(char32_t character);
std::optional<KeyWord> us_layout_key(char32_t character);

}  // namespace pc
