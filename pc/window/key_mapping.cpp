// SDL keys -> BIOS key words.
//
// The table gives, per physical key, the key word the keyboard BIOS stores in
// each shift state: normal, Shift, Ctrl, Alt (0: the BIOS stores nothing).
// These are the BIOS key words of a US keyboard, one row a key, as listed in
// tests/pc/window/bios-key-codes.txt (its test checks this table against it);
// the grey keys of the enhanced keyboard have the keypad's scan codes with
// character 00h, and the scan codes an enhanced BIOS gives them with Alt.
#include "pc/window/key_mapping.h"

#include <array>

#include "pc/screen/cp437.h"
#include "pc/screen/utf8.h"

namespace pc::window {
namespace {

enum class Group {
  typing,   // types a character: taken from the text input when no Ctrl or Alt is held
  control,  // Esc, Backspace, Tab, Enter, F1-F12: always from the press
  keypad,   // Num Lock (or Shift) chooses the digit or the cursor key
  grey,     // the cursor block beside the main keys: character 00h
};

struct KeyRow {
  SDL_Scancode scancode;
  Group group;
  KeyWord normal, shift, ctrl, alt;
};

// clang-format off
constexpr std::array KEY_TABLE = {
  //        SDL scancode                 group           normal  shift   ctrl    alt
  KeyRow{SDL_SCANCODE_ESCAPE,         Group::control, 0x011B, 0x011B, 0x011B, 0x01F0},
  KeyRow{SDL_SCANCODE_1,              Group::typing,  0x0231, 0x0221, 0x0000, 0x7800},
  KeyRow{SDL_SCANCODE_2,              Group::typing,  0x0332, 0x0340, 0x0300, 0x7900},
  KeyRow{SDL_SCANCODE_3,              Group::typing,  0x0433, 0x0423, 0x0000, 0x7A00},
  KeyRow{SDL_SCANCODE_4,              Group::typing,  0x0534, 0x0524, 0x0000, 0x7B00},
  KeyRow{SDL_SCANCODE_5,              Group::typing,  0x0635, 0x0625, 0x0000, 0x7C00},
  KeyRow{SDL_SCANCODE_6,              Group::typing,  0x0736, 0x075E, 0x071E, 0x7D00},
  KeyRow{SDL_SCANCODE_7,              Group::typing,  0x0837, 0x0826, 0x0000, 0x7E00},
  KeyRow{SDL_SCANCODE_8,              Group::typing,  0x0938, 0x092A, 0x0000, 0x7F00},
  KeyRow{SDL_SCANCODE_9,              Group::typing,  0x0A39, 0x0A28, 0x0000, 0x8000},
  KeyRow{SDL_SCANCODE_0,              Group::typing,  0x0B30, 0x0B29, 0x0000, 0x8100},
  KeyRow{SDL_SCANCODE_MINUS,          Group::typing,  0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
  KeyRow{SDL_SCANCODE_EQUALS,         Group::typing,  0x0D3D, 0x0D2B, 0x0000, 0x8300},
  KeyRow{SDL_SCANCODE_BACKSPACE,      Group::control, 0x0E08, 0x0E08, 0x0E7F, 0x0EF0},
  KeyRow{SDL_SCANCODE_TAB,            Group::control, 0x0F09, 0x0F00, 0x9400, 0x0000},
  KeyRow{SDL_SCANCODE_Q,              Group::typing,  0x1071, 0x1051, 0x1011, 0x1000},
  KeyRow{SDL_SCANCODE_W,              Group::typing,  0x1177, 0x1157, 0x1117, 0x1100},
  KeyRow{SDL_SCANCODE_E,              Group::typing,  0x1265, 0x1245, 0x1205, 0x1200},
  KeyRow{SDL_SCANCODE_R,              Group::typing,  0x1372, 0x1352, 0x1312, 0x1300},
  KeyRow{SDL_SCANCODE_T,              Group::typing,  0x1474, 0x1454, 0x1414, 0x1400},
  KeyRow{SDL_SCANCODE_Y,              Group::typing,  0x1579, 0x1559, 0x1519, 0x1500},
  KeyRow{SDL_SCANCODE_U,              Group::typing,  0x1675, 0x1655, 0x1615, 0x1600},
  KeyRow{SDL_SCANCODE_I,              Group::typing,  0x1769, 0x1749, 0x1709, 0x1700},
  KeyRow{SDL_SCANCODE_O,              Group::typing,  0x186F, 0x184F, 0x180F, 0x1800},
  KeyRow{SDL_SCANCODE_P,              Group::typing,  0x1970, 0x1950, 0x1910, 0x1900},
  KeyRow{SDL_SCANCODE_LEFTBRACKET,    Group::typing,  0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0},
  KeyRow{SDL_SCANCODE_RIGHTBRACKET,   Group::typing,  0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0},
  KeyRow{SDL_SCANCODE_RETURN,         Group::control, 0x1C0D, 0x1C0D, 0x1C0A, 0x0000},
  KeyRow{SDL_SCANCODE_A,              Group::typing,  0x1E61, 0x1E41, 0x1E01, 0x1E00},
  KeyRow{SDL_SCANCODE_S,              Group::typing,  0x1F73, 0x1F53, 0x1F13, 0x1F00},
  KeyRow{SDL_SCANCODE_D,              Group::typing,  0x2064, 0x2044, 0x2004, 0x2000},
  KeyRow{SDL_SCANCODE_F,              Group::typing,  0x2166, 0x2146, 0x2106, 0x2100},
  KeyRow{SDL_SCANCODE_G,              Group::typing,  0x2267, 0x2247, 0x2207, 0x2200},
  KeyRow{SDL_SCANCODE_H,              Group::typing,  0x2368, 0x2348, 0x2308, 0x2300},
  KeyRow{SDL_SCANCODE_J,              Group::typing,  0x246A, 0x244A, 0x240A, 0x2400},
  KeyRow{SDL_SCANCODE_K,              Group::typing,  0x256B, 0x254B, 0x250B, 0x2500},
  KeyRow{SDL_SCANCODE_L,              Group::typing,  0x266C, 0x264C, 0x260C, 0x2600},
  KeyRow{SDL_SCANCODE_SEMICOLON,      Group::typing,  0x273B, 0x273A, 0x0000, 0x27F0},
  KeyRow{SDL_SCANCODE_APOSTROPHE,     Group::typing,  0x2827, 0x2822, 0x0000, 0x28F0},
  KeyRow{SDL_SCANCODE_GRAVE,          Group::typing,  0x2960, 0x297E, 0x0000, 0x29F0},
  KeyRow{SDL_SCANCODE_BACKSLASH,      Group::typing,  0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0},
  KeyRow{SDL_SCANCODE_NONUSHASH,      Group::typing,  0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0},
  KeyRow{SDL_SCANCODE_Z,              Group::typing,  0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
  KeyRow{SDL_SCANCODE_X,              Group::typing,  0x2D78, 0x2D58, 0x2D18, 0x2D00},
  KeyRow{SDL_SCANCODE_C,              Group::typing,  0x2E63, 0x2E43, 0x2E03, 0x2E00},
  KeyRow{SDL_SCANCODE_V,              Group::typing,  0x2F76, 0x2F56, 0x2F16, 0x2F00},
  KeyRow{SDL_SCANCODE_B,              Group::typing,  0x3062, 0x3042, 0x3002, 0x3000},
  KeyRow{SDL_SCANCODE_N,              Group::typing,  0x316E, 0x314E, 0x310E, 0x3100},
  KeyRow{SDL_SCANCODE_M,              Group::typing,  0x326D, 0x324D, 0x320D, 0x3200},
  KeyRow{SDL_SCANCODE_COMMA,          Group::typing,  0x332C, 0x333C, 0x0000, 0x33F0},
  KeyRow{SDL_SCANCODE_PERIOD,         Group::typing,  0x342E, 0x343E, 0x0000, 0x34F0},
  KeyRow{SDL_SCANCODE_SLASH,          Group::typing,  0x352F, 0x353F, 0x0000, 0x35F0},
  KeyRow{SDL_SCANCODE_KP_MULTIPLY,    Group::keypad,  0x372A, 0x372A, 0x9600, 0x37F0},
  KeyRow{SDL_SCANCODE_SPACE,          Group::typing,  0x3920, 0x3920, 0x3920, 0x3920},
  KeyRow{SDL_SCANCODE_F1,             Group::control, 0x3B00, 0x5400, 0x5E00, 0x6800},
  KeyRow{SDL_SCANCODE_F2,             Group::control, 0x3C00, 0x5500, 0x5F00, 0x6900},
  KeyRow{SDL_SCANCODE_F3,             Group::control, 0x3D00, 0x5600, 0x6000, 0x6A00},
  KeyRow{SDL_SCANCODE_F4,             Group::control, 0x3E00, 0x5700, 0x6100, 0x6B00},
  KeyRow{SDL_SCANCODE_F5,             Group::control, 0x3F00, 0x5800, 0x6200, 0x6C00},
  KeyRow{SDL_SCANCODE_F6,             Group::control, 0x4000, 0x5900, 0x6300, 0x6D00},
  KeyRow{SDL_SCANCODE_F7,             Group::control, 0x4100, 0x5A00, 0x6400, 0x6E00},
  KeyRow{SDL_SCANCODE_F8,             Group::control, 0x4200, 0x5B00, 0x6500, 0x6F00},
  KeyRow{SDL_SCANCODE_F9,             Group::control, 0x4300, 0x5C00, 0x6600, 0x7000},
  KeyRow{SDL_SCANCODE_F10,            Group::control, 0x4400, 0x5D00, 0x6700, 0x7100},
  // Keypad: the normal column is Num Lock off, the shift column Num Lock on.
  // With Alt the BIOS collects the digits of a character code, stored on release.
  KeyRow{SDL_SCANCODE_KP_7,           Group::keypad,  0x4700, 0x4737, 0x7700, 0x0000},
  KeyRow{SDL_SCANCODE_KP_8,           Group::keypad,  0x4800, 0x4838, 0x8D00, 0x0000},
  KeyRow{SDL_SCANCODE_KP_9,           Group::keypad,  0x4900, 0x4939, 0x8400, 0x0000},
  KeyRow{SDL_SCANCODE_KP_MINUS,       Group::keypad,  0x4A2D, 0x4A2D, 0x8E00, 0x4AF0},
  KeyRow{SDL_SCANCODE_KP_4,           Group::keypad,  0x4B00, 0x4B34, 0x7300, 0x0000},
  KeyRow{SDL_SCANCODE_KP_5,           Group::keypad,  0x4CF0, 0x4C35, 0x8F00, 0x0000},
  KeyRow{SDL_SCANCODE_KP_6,           Group::keypad,  0x4D00, 0x4D36, 0x7400, 0x0000},
  KeyRow{SDL_SCANCODE_KP_PLUS,        Group::keypad,  0x4E2B, 0x4E2B, 0x9000, 0x4EF0},
  KeyRow{SDL_SCANCODE_KP_1,           Group::keypad,  0x4F00, 0x4F31, 0x7500, 0x0000},
  KeyRow{SDL_SCANCODE_KP_2,           Group::keypad,  0x5000, 0x5032, 0x9100, 0x0000},
  KeyRow{SDL_SCANCODE_KP_3,           Group::keypad,  0x5100, 0x5133, 0x7600, 0x0000},
  KeyRow{SDL_SCANCODE_KP_0,           Group::keypad,  0x5200, 0x5230, 0x9200, 0x0000},
  KeyRow{SDL_SCANCODE_KP_PERIOD,      Group::keypad,  0x5300, 0x532E, 0x9300, 0x0000},
  // The enhanced keyboard's keypad Enter and "/" give what Enter and "/" give.
  KeyRow{SDL_SCANCODE_KP_ENTER,       Group::keypad,  0x1C0D, 0x1C0D, 0x1C0A, 0x0000},
  KeyRow{SDL_SCANCODE_KP_DIVIDE,      Group::keypad,  0x352F, 0x352F, 0x9500, 0xA400},
  KeyRow{SDL_SCANCODE_NONUSBACKSLASH, Group::typing,  0x565C, 0x567C, 0x0000, 0x0000},
  KeyRow{SDL_SCANCODE_F11,            Group::control, 0x8500, 0x8700, 0x8900, 0x8B00},
  KeyRow{SDL_SCANCODE_F12,            Group::control, 0x8600, 0x8800, 0x8A00, 0x8C00},
  KeyRow{SDL_SCANCODE_INTERNATIONAL1, Group::typing,  0x7330, 0x7340, 0x0000, 0x73F0},
  // Grey keys: the keypad's scan codes with character 00h in every state.
  KeyRow{SDL_SCANCODE_HOME,           Group::grey,    0x4700, 0x4700, 0x7700, 0x9700},
  KeyRow{SDL_SCANCODE_UP,             Group::grey,    0x4800, 0x4800, 0x8D00, 0x9800},
  KeyRow{SDL_SCANCODE_PAGEUP,         Group::grey,    0x4900, 0x4900, 0x8400, 0x9900},
  KeyRow{SDL_SCANCODE_LEFT,           Group::grey,    0x4B00, 0x4B00, 0x7300, 0x9B00},
  KeyRow{SDL_SCANCODE_RIGHT,          Group::grey,    0x4D00, 0x4D00, 0x7400, 0x9D00},
  KeyRow{SDL_SCANCODE_END,            Group::grey,    0x4F00, 0x4F00, 0x7500, 0x9F00},
  KeyRow{SDL_SCANCODE_DOWN,           Group::grey,    0x5000, 0x5000, 0x9100, 0xA000},
  KeyRow{SDL_SCANCODE_PAGEDOWN,       Group::grey,    0x5100, 0x5100, 0x7600, 0xA100},
  KeyRow{SDL_SCANCODE_INSERT,         Group::grey,    0x5200, 0x5200, 0x9200, 0xA200},
  KeyRow{SDL_SCANCODE_DELETE,         Group::grey,    0x5300, 0x5300, 0x9300, 0xA300},
};
// clang-format on

const KeyRow* find_row(SDL_Scancode scancode) {
  for (const KeyRow& row : KEY_TABLE) {
    if (row.scancode == scancode) return &row;
  }
  return nullptr;
}

// With Ctrl or Alt a letter key counts as the letter the host layout prints
// on it (Ctrl+Z is Ctrl+Z on a German keyboard too).
SDL_Scancode letter_position(SDL_Scancode scancode, SDL_Keycode keycode) {
  if (keycode >= SDLK_a && keycode <= SDLK_z) {
    return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (keycode - SDLK_a));
  }
  return scancode;
}

bool is_enter(SDL_Scancode scancode) {
  return scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
}

}  // namespace

ShiftState shift_state(Uint16 sdl_modifiers) {
  ShiftState state;
  state.shift = (sdl_modifiers & KMOD_SHIFT) != 0;
  state.ctrl = (sdl_modifiers & KMOD_CTRL) != 0;
  state.alt = (sdl_modifiers & KMOD_LALT) != 0;
  state.alt_graph = (sdl_modifiers & (KMOD_RALT | KMOD_MODE)) != 0;
  state.num_lock = (sdl_modifiers & KMOD_NUM) != 0;
  return state;
}

KeyPress key_press(SDL_Scancode scancode, SDL_Keycode keycode, ShiftState state) {
  using Kind = KeyPress::Kind;
  if (state.ctrl || state.alt) scancode = letter_position(scancode, keycode);

  // The front end's own keys and the three ways to Ctrl-Break.
  if (state.ctrl &&
      (scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_SCROLLLOCK || scancode == SDL_SCANCODE_C)) {
    return {Kind::ctrl_break, 0};
  }
  if ((state.alt || state.alt_graph) && is_enter(scancode)) return {Kind::full_screen, 0};
  if (state.ctrl && scancode == SDL_SCANCODE_F5) return {Kind::screenshot, 0};

  const KeyRow* row = find_row(scancode);
  if (row == nullptr) {
    // A key SDL has no position for (xdotool's spare key codes, dead keys):
    // its text, if any, arrives as text input.
    bool modified = state.ctrl || state.alt;
    return {modified || scancode != SDL_SCANCODE_UNKNOWN ? Kind::none : Kind::text, 0};
  }
  if (row->group == Group::typing && !state.ctrl && !state.alt) return {Kind::text, 0};

  // The BIOS looks at Alt first, then Ctrl, then Shift.
  bool alt = state.alt || state.alt_graph;
  KeyWord key = 0;
  if (alt) {
    key = row->alt;
  } else if (state.ctrl) {
    key = row->ctrl;
  } else if (row->group == Group::keypad) {
    key = state.shift != state.num_lock ? row->shift : row->normal;
  } else {
    key = state.shift ? row->shift : row->normal;
  }
  if (key == 0) return {Kind::none, 0};
  return {Kind::bios_key, key};
}

std::optional<KeyWord> us_text_key(char32_t character) {
  if (character < 0x20 || character > 0x7E) return std::nullopt;
  for (const KeyRow& row : KEY_TABLE) {
    if (row.group != Group::typing) continue;
    if (key_character(row.normal) == character) return row.normal;
    if (key_character(row.shift) == character) return row.shift;
  }
  return std::nullopt;
}

std::vector<KeyWord> text_input_keys(std::string_view text, std::uint8_t press_scan) {
  std::vector<KeyWord> keys;
  for (const char32_t character : utf8_decode_lenient(text)) {
    if (std::optional<KeyWord> key = us_text_key(character)) {
      keys.push_back(*key);
    } else if (std::optional<std::uint8_t> code = unicode_to_cp437(character); code && *code >= 0x80) {
      keys.push_back(key_word(press_scan, *code));
    }
  }
  return keys;
}

std::uint8_t bios_scan_code(SDL_Scancode scancode) {
  const KeyRow* row = find_row(scancode);
  return row == nullptr ? 0 : key_scan(row->normal);
}

}  // namespace pc::window
