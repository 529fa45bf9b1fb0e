// The BIOS key words of a US keyboard, one row a key (key_words.h).
//
// The words are those of the reference table of BIOS key codes
// (tests/pc/machine/bios-key-codes.txt; its test checks these rows against it,
// in its order). The grey keys of the enhanced keyboard have the keypad's
// scan codes with character 00h, and with Alt the scan codes an enhanced BIOS
// gives them; its keypad Enter and "/" give what Enter and "/" give, with
// their own Ctrl and Alt words.
#include "pc/machine/key_words.h"

#include <array>
#include <cstddef>

namespace pc {
namespace {

constexpr KeyWord NONE = 0;  // the BIOS stores nothing

// clang-format off
constexpr std::array KEY_ROWS = std::to_array<KeyRow>({
    // key                 group              script   code              plain   shift   ctrl    alt
    {Key::escape,          KeyGroup::control, "esc",   "Escape",         0x011B, 0x011B, 0x011B, 0x01F0},
    {Key::digit_1,         KeyGroup::typing,  "",      "Digit1",         0x0231, 0x0221,   NONE, 0x7800},
    {Key::digit_2,         KeyGroup::typing,  "",      "Digit2",         0x0332, 0x0340, 0x0300, 0x7900},
    {Key::digit_3,         KeyGroup::typing,  "",      "Digit3",         0x0433, 0x0423,   NONE, 0x7A00},
    {Key::digit_4,         KeyGroup::typing,  "",      "Digit4",         0x0534, 0x0524,   NONE, 0x7B00},
    {Key::digit_5,         KeyGroup::typing,  "",      "Digit5",         0x0635, 0x0625,   NONE, 0x7C00},
    {Key::digit_6,         KeyGroup::typing,  "",      "Digit6",         0x0736, 0x075E, 0x071E, 0x7D00},
    {Key::digit_7,         KeyGroup::typing,  "",      "Digit7",         0x0837, 0x0826,   NONE, 0x7E00},
    {Key::digit_8,         KeyGroup::typing,  "",      "Digit8",         0x0938, 0x092A,   NONE, 0x7F00},
    {Key::digit_9,         KeyGroup::typing,  "",      "Digit9",         0x0A39, 0x0A28,   NONE, 0x8000},
    {Key::digit_0,         KeyGroup::typing,  "",      "Digit0",         0x0B30, 0x0B29,   NONE, 0x8100},
    {Key::minus,           KeyGroup::typing,  "",      "Minus",          0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {Key::equal,           KeyGroup::typing,  "",      "Equal",          0x0D3D, 0x0D2B,   NONE, 0x8300},
    {Key::backspace,       KeyGroup::control, "bs",    "Backspace",      0x0E08, 0x0E08, 0x0E7F, 0x0EF0},
    {Key::tab,             KeyGroup::control, "tab",   "Tab",            0x0F09, 0x0F00, 0x9400,   NONE},
    {Key::q,               KeyGroup::typing,  "",      "KeyQ",           0x1071, 0x1051, 0x1011, 0x1000},
    {Key::w,               KeyGroup::typing,  "",      "KeyW",           0x1177, 0x1157, 0x1117, 0x1100},
    {Key::e,               KeyGroup::typing,  "",      "KeyE",           0x1265, 0x1245, 0x1205, 0x1200},
    {Key::r,               KeyGroup::typing,  "",      "KeyR",           0x1372, 0x1352, 0x1312, 0x1300},
    {Key::t,               KeyGroup::typing,  "",      "KeyT",           0x1474, 0x1454, 0x1414, 0x1400},
    {Key::y,               KeyGroup::typing,  "",      "KeyY",           0x1579, 0x1559, 0x1519, 0x1500},
    {Key::u,               KeyGroup::typing,  "",      "KeyU",           0x1675, 0x1655, 0x1615, 0x1600},
    {Key::i,               KeyGroup::typing,  "",      "KeyI",           0x1769, 0x1749, 0x1709, 0x1700},
    {Key::o,               KeyGroup::typing,  "",      "KeyO",           0x186F, 0x184F, 0x180F, 0x1800},
    {Key::p,               KeyGroup::typing,  "",      "KeyP",           0x1970, 0x1950, 0x1910, 0x1900},
    {Key::bracket_left,    KeyGroup::typing,  "",      "BracketLeft",    0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0},
    {Key::bracket_right,   KeyGroup::typing,  "",      "BracketRight",   0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0},
    {Key::enter,           KeyGroup::control, "enter", "Enter",          0x1C0D, 0x1C0D, 0x1C0A,   NONE},
    {Key::a,               KeyGroup::typing,  "",      "KeyA",           0x1E61, 0x1E41, 0x1E01, 0x1E00},
    {Key::s,               KeyGroup::typing,  "",      "KeyS",           0x1F73, 0x1F53, 0x1F13, 0x1F00},
    {Key::d,               KeyGroup::typing,  "",      "KeyD",           0x2064, 0x2044, 0x2004, 0x2000},
    {Key::f,               KeyGroup::typing,  "",      "KeyF",           0x2166, 0x2146, 0x2106, 0x2100},
    {Key::g,               KeyGroup::typing,  "",      "KeyG",           0x2267, 0x2247, 0x2207, 0x2200},
    {Key::h,               KeyGroup::typing,  "",      "KeyH",           0x2368, 0x2348, 0x2308, 0x2300},
    {Key::j,               KeyGroup::typing,  "",      "KeyJ",           0x246A, 0x244A, 0x240A, 0x2400},
    {Key::k,               KeyGroup::typing,  "",      "KeyK",           0x256B, 0x254B, 0x250B, 0x2500},
    {Key::l,               KeyGroup::typing,  "",      "KeyL",           0x266C, 0x264C, 0x260C, 0x2600},
    {Key::semicolon,       KeyGroup::typing,  "",      "Semicolon",      0x273B, 0x273A,   NONE, 0x27F0},
    {Key::quote,           KeyGroup::typing,  "",      "Quote",          0x2827, 0x2822,   NONE, 0x28F0},
    {Key::backquote,       KeyGroup::typing,  "",      "Backquote",      0x2960, 0x297E,   NONE, 0x29F0},
    {Key::backslash,       KeyGroup::typing,  "",      "Backslash",      0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0},
    {Key::z,               KeyGroup::typing,  "",      "KeyZ",           0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    {Key::x,               KeyGroup::typing,  "",      "KeyX",           0x2D78, 0x2D58, 0x2D18, 0x2D00},
    {Key::c,               KeyGroup::typing,  "",      "KeyC",           0x2E63, 0x2E43, 0x2E03, 0x2E00},
    {Key::v,               KeyGroup::typing,  "",      "KeyV",           0x2F76, 0x2F56, 0x2F16, 0x2F00},
    {Key::b,               KeyGroup::typing,  "",      "KeyB",           0x3062, 0x3042, 0x3002, 0x3000},
    {Key::n,               KeyGroup::typing,  "",      "KeyN",           0x316E, 0x314E, 0x310E, 0x3100},
    {Key::m,               KeyGroup::typing,  "",      "KeyM",           0x326D, 0x324D, 0x320D, 0x3200},
    {Key::comma,           KeyGroup::typing,  "",      "Comma",          0x332C, 0x333C,   NONE, 0x33F0},
    {Key::period,          KeyGroup::typing,  "",      "Period",         0x342E, 0x343E,   NONE, 0x34F0},
    {Key::slash,           KeyGroup::typing,  "",      "Slash",          0x352F, 0x353F,   NONE, 0x35F0},
    {Key::numpad_multiply, KeyGroup::keypad,  "",      "NumpadMultiply", 0x372A, 0x372A, 0x9600, 0x37F0},
    {Key::space,           KeyGroup::typing,  "space", "Space",          0x3920, 0x3920, 0x3920, 0x3920},
    {Key::f1,              KeyGroup::control, "f1",    "F1",             0x3B00, 0x5400, 0x5E00, 0x6800},
    {Key::f2,              KeyGroup::control, "f2",    "F2",             0x3C00, 0x5500, 0x5F00, 0x6900},
    {Key::f3,              KeyGroup::control, "f3",    "F3",             0x3D00, 0x5600, 0x6000, 0x6A00},
    {Key::f4,              KeyGroup::control, "f4",    "F4",             0x3E00, 0x5700, 0x6100, 0x6B00},
    {Key::f5,              KeyGroup::control, "f5",    "F5",             0x3F00, 0x5800, 0x6200, 0x6C00},
    {Key::f6,              KeyGroup::control, "f6",    "F6",             0x4000, 0x5900, 0x6300, 0x6D00},
    {Key::f7,              KeyGroup::control, "f7",    "F7",             0x4100, 0x5A00, 0x6400, 0x6E00},
    {Key::f8,              KeyGroup::control, "f8",    "F8",             0x4200, 0x5B00, 0x6500, 0x6F00},
    {Key::f9,              KeyGroup::control, "f9",    "F9",             0x4300, 0x5C00, 0x6600, 0x7000},
    {Key::f10,             KeyGroup::control, "f10",   "F10",            0x4400, 0x5D00, 0x6700, 0x7100},
    {Key::numpad_7,        KeyGroup::keypad,  "",      "Numpad7",        0x4700, 0x4737, 0x7700,   NONE},
    {Key::numpad_8,        KeyGroup::keypad,  "",      "Numpad8",        0x4800, 0x4838, 0x8D00,   NONE},
    {Key::numpad_9,        KeyGroup::keypad,  "",      "Numpad9",        0x4900, 0x4939, 0x8400,   NONE},
    {Key::numpad_subtract, KeyGroup::keypad,  "",      "NumpadSubtract", 0x4A2D, 0x4A2D, 0x8E00, 0x4AF0},
    {Key::numpad_4,        KeyGroup::keypad,  "",      "Numpad4",        0x4B00, 0x4B34, 0x7300,   NONE},
    {Key::numpad_5,        KeyGroup::keypad,  "",      "Numpad5",        0x4CF0, 0x4C35, 0x8F00,   NONE},
    {Key::numpad_6,        KeyGroup::keypad,  "",      "Numpad6",        0x4D00, 0x4D36, 0x7400,   NONE},
    {Key::numpad_add,      KeyGroup::keypad,  "",      "NumpadAdd",      0x4E2B, 0x4E2B, 0x9000, 0x4EF0},
    {Key::numpad_1,        KeyGroup::keypad,  "",      "Numpad1",        0x4F00, 0x4F31, 0x7500,   NONE},
    {Key::numpad_2,        KeyGroup::keypad,  "",      "Numpad2",        0x5000, 0x5032, 0x9100,   NONE},
    {Key::numpad_3,        KeyGroup::keypad,  "",      "Numpad3",        0x5100, 0x5133, 0x7600,   NONE},
    {Key::numpad_0,        KeyGroup::keypad,  "",      "Numpad0",        0x5200, 0x5230, 0x9200,   NONE},
    {Key::numpad_decimal,  KeyGroup::keypad,  "",      "NumpadDecimal",  0x5300, 0x532E, 0x9300,   NONE},
    {Key::intl_backslash,  KeyGroup::typing,  "",      "IntlBackslash",  0x565C, 0x567C,   NONE,   NONE},
    {Key::f11,             KeyGroup::control, "f11",   "F11",            0x8500, 0x8700, 0x8900, 0x8B00},
    {Key::f12,             KeyGroup::control, "f12",   "F12",            0x8600, 0x8800, 0x8A00, 0x8C00},
    {Key::intl_ro,         KeyGroup::typing,  "",      "IntlRo",         0x7330, 0x7340,   NONE, 0x73F0},
    {Key::numpad_enter,    KeyGroup::keypad,  "",      "NumpadEnter",    0x1C0D, 0x1C0D, 0x1C0A,   NONE},
    {Key::numpad_divide,   KeyGroup::keypad,  "",      "NumpadDivide",   0x352F, 0x352F, 0x9500, 0xA400},
    {Key::home,            KeyGroup::grey,    "home",  "Home",           0x4700, 0x4700, 0x7700, 0x9700},
    {Key::arrow_up,        KeyGroup::grey,    "up",    "ArrowUp",        0x4800, 0x4800, 0x8D00, 0x9800},
    {Key::page_up,         KeyGroup::grey,    "pgup",  "PageUp",         0x4900, 0x4900, 0x8400, 0x9900},
    {Key::arrow_left,      KeyGroup::grey,    "left",  "ArrowLeft",      0x4B00, 0x4B00, 0x7300, 0x9B00},
    {Key::arrow_right,     KeyGroup::grey,    "right", "ArrowRight",     0x4D00, 0x4D00, 0x7400, 0x9D00},
    {Key::end,             KeyGroup::grey,    "end",   "End",            0x4F00, 0x4F00, 0x7500, 0x9F00},
    {Key::arrow_down,      KeyGroup::grey,    "down",  "ArrowDown",      0x5000, 0x5000, 0x9100, 0xA000},
    {Key::page_down,       KeyGroup::grey,    "pgdn",  "PageDown",       0x5100, 0x5100, 0x7600, 0xA100},
    {Key::insert,          KeyGroup::grey,    "ins",   "Insert",         0x5200, 0x5200, 0x9200, 0xA200},
    {Key::del,             KeyGroup::grey,    "del",   "Delete",         0x5300, 0x5300, 0x9300, 0xA300},
});
// clang-format on

constexpr bool rows_in_key_order() {
  for (std::size_t at = 0; at < KEY_ROWS.size(); ++at) {
    if (KEY_ROWS[at].key != static_cast<Key>(at)) return false;
  }
  return KEY_ROWS.back().key == Key::del;
}
static_assert(rows_in_key_order(), "one row a key, in the order of Key");

}  // namespace

std::span<const KeyRow> key_rows() {
  return KEY_ROWS;
}

const KeyRow& key_row(Key key) {
  return KEY_ROWS[static_cast<std::size_t>(key)];
}

KeyWord key_word_of(Key key, HeldShifts held) {
  const KeyRow& row = key_row(key);
  if (held.alt) return row.alt;
  if (held.ctrl) return row.ctrl;
  return held.shift ? row.shift : row.plain;
}

std::optional<Key> key_named(std::string_view script_name) {
  if (script_name.empty()) return std::nullopt;
  for (const KeyRow& row : KEY_ROWS) {
    if (row.script_name == script_name) return row.key;
  }
  return std::nullopt;
}

std::optional<Key> key_with_code(std::string_view code) {
  for (const KeyRow& row : KEY_ROWS) {
    if (row.code == code) return row.key;
  }
  return std::nullopt;
}

// The first such key in the table: a character that two keys type (the
// ISO keyboard's extra key gives "\" too) is the main key's.
std::optional<Key> key_that_types(char32_t character) {
  if (character < 0x20 || character > 0x7E) return std::nullopt;
  for (const KeyRow& row : KEY_ROWS) {
    if (row.group != KeyGroup::typing) continue;
    if (key_character(row.plain) == character || key_character(row.shift) == character) return row.key;
  }
  return std::nullopt;
}

std::optional<KeyWord> us_layout_key(char32_t character) {
  const std::optional<Key> key = key_that_types(character);
  if (!key) return std::nullopt;
  const KeyRow& row = key_row(*key);
  return key_character(row.plain) == character ? row.plain : row.shift;
}

}  // namespace pc
