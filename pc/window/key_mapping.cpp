// SDL keys -> the keys of the one table of BIOS key words (pc/machine/key_words.h).
//
// A press names a physical key by its SDL scancode; the window maps it to the
// table's key, and the key's group says what the press gives: typing keys
// wait for their text (unless Ctrl or Alt is held), the others give the
// table's word for the shift state, the keypad's turned by Num Lock.
#include "pc/window/key_mapping.h"

#include <optional>

#include "pc/machine/key_words.h"
#include "pc/screen/cp437.h"
#include "pc/screen/utf8.h"

namespace pc::window {
namespace {

// The physical keys SDL names, as the keys of the table. The ISO keyboard's
// key beside Enter (SDL's "non-US #") is where the US keyboard has "\", and
// gives its words.
struct SdlKey {
  SDL_Scancode scancode;
  Key key;
};

// clang-format off
constexpr SdlKey SDL_KEYS[] = {
    {SDL_SCANCODE_ESCAPE,           Key::escape},
    {SDL_SCANCODE_1,                Key::digit_1},
    {SDL_SCANCODE_2,                Key::digit_2},
    {SDL_SCANCODE_3,                Key::digit_3},
    {SDL_SCANCODE_4,                Key::digit_4},
    {SDL_SCANCODE_5,                Key::digit_5},
    {SDL_SCANCODE_6,                Key::digit_6},
    {SDL_SCANCODE_7,                Key::digit_7},
    {SDL_SCANCODE_8,                Key::digit_8},
    {SDL_SCANCODE_9,                Key::digit_9},
    {SDL_SCANCODE_0,                Key::digit_0},
    {SDL_SCANCODE_MINUS,            Key::minus},
    {SDL_SCANCODE_EQUALS,           Key::equal},
    {SDL_SCANCODE_BACKSPACE,        Key::backspace},
    {SDL_SCANCODE_TAB,              Key::tab},
    {SDL_SCANCODE_Q,                Key::q},
    {SDL_SCANCODE_W,                Key::w},
    {SDL_SCANCODE_E,                Key::e},
    {SDL_SCANCODE_R,                Key::r},
    {SDL_SCANCODE_T,                Key::t},
    {SDL_SCANCODE_Y,                Key::y},
    {SDL_SCANCODE_U,                Key::u},
    {SDL_SCANCODE_I,                Key::i},
    {SDL_SCANCODE_O,                Key::o},
    {SDL_SCANCODE_P,                Key::p},
    {SDL_SCANCODE_LEFTBRACKET,      Key::bracket_left},
    {SDL_SCANCODE_RIGHTBRACKET,     Key::bracket_right},
    {SDL_SCANCODE_RETURN,           Key::enter},
    {SDL_SCANCODE_A,                Key::a},
    {SDL_SCANCODE_S,                Key::s},
    {SDL_SCANCODE_D,                Key::d},
    {SDL_SCANCODE_F,                Key::f},
    {SDL_SCANCODE_G,                Key::g},
    {SDL_SCANCODE_H,                Key::h},
    {SDL_SCANCODE_J,                Key::j},
    {SDL_SCANCODE_K,                Key::k},
    {SDL_SCANCODE_L,                Key::l},
    {SDL_SCANCODE_SEMICOLON,        Key::semicolon},
    {SDL_SCANCODE_APOSTROPHE,       Key::quote},
    {SDL_SCANCODE_GRAVE,            Key::backquote},
    {SDL_SCANCODE_BACKSLASH,        Key::backslash},
    {SDL_SCANCODE_NONUSHASH,        Key::backslash},
    {SDL_SCANCODE_Z,                Key::z},
    {SDL_SCANCODE_X,                Key::x},
    {SDL_SCANCODE_C,                Key::c},
    {SDL_SCANCODE_V,                Key::v},
    {SDL_SCANCODE_B,                Key::b},
    {SDL_SCANCODE_N,                Key::n},
    {SDL_SCANCODE_M,                Key::m},
    {SDL_SCANCODE_COMMA,            Key::comma},
    {SDL_SCANCODE_PERIOD,           Key::period},
    {SDL_SCANCODE_SLASH,            Key::slash},
    {SDL_SCANCODE_KP_MULTIPLY,      Key::numpad_multiply},
    {SDL_SCANCODE_SPACE,            Key::space},
    {SDL_SCANCODE_F1,               Key::f1},
    {SDL_SCANCODE_F2,               Key::f2},
    {SDL_SCANCODE_F3,               Key::f3},
    {SDL_SCANCODE_F4,               Key::f4},
    {SDL_SCANCODE_F5,               Key::f5},
    {SDL_SCANCODE_F6,               Key::f6},
    {SDL_SCANCODE_F7,               Key::f7},
    {SDL_SCANCODE_F8,               Key::f8},
    {SDL_SCANCODE_F9,               Key::f9},
    {SDL_SCANCODE_F10,              Key::f10},
    {SDL_SCANCODE_KP_7,             Key::numpad_7},
    {SDL_SCANCODE_KP_8,             Key::numpad_8},
    {SDL_SCANCODE_KP_9,             Key::numpad_9},
    {SDL_SCANCODE_KP_MINUS,         Key::numpad_subtract},
    {SDL_SCANCODE_KP_4,             Key::numpad_4},
    {SDL_SCANCODE_KP_5,             Key::numpad_5},
    {SDL_SCANCODE_KP_6,             Key::numpad_6},
    {SDL_SCANCODE_KP_PLUS,          Key::numpad_add},
    {SDL_SCANCODE_KP_1,             Key::numpad_1},
    {SDL_SCANCODE_KP_2,             Key::numpad_2},
    {SDL_SCANCODE_KP_3,             Key::numpad_3},
    {SDL_SCANCODE_KP_0,             Key::numpad_0},
    {SDL_SCANCODE_KP_PERIOD,        Key::numpad_decimal},
    {SDL_SCANCODE_NONUSBACKSLASH,   Key::intl_backslash},
    {SDL_SCANCODE_F11,              Key::f11},
    {SDL_SCANCODE_F12,              Key::f12},
    {SDL_SCANCODE_INTERNATIONAL1,   Key::intl_ro},
    {SDL_SCANCODE_KP_ENTER,         Key::numpad_enter},
    {SDL_SCANCODE_KP_DIVIDE,        Key::numpad_divide},
    {SDL_SCANCODE_HOME,             Key::home},
    {SDL_SCANCODE_UP,               Key::arrow_up},
    {SDL_SCANCODE_PAGEUP,           Key::page_up},
    {SDL_SCANCODE_LEFT,             Key::arrow_left},
    {SDL_SCANCODE_RIGHT,            Key::arrow_right},
    {SDL_SCANCODE_END,              Key::end},
    {SDL_SCANCODE_DOWN,             Key::arrow_down},
    {SDL_SCANCODE_PAGEDOWN,         Key::page_down},
    {SDL_SCANCODE_INSERT,           Key::insert},
    {SDL_SCANCODE_DELETE,           Key::del},
};
// clang-format on

const KeyRow* find_row(SDL_Scancode scancode) {
  for (const SdlKey& each : SDL_KEYS) {
    if (each.scancode == scancode) return &key_row(each.key);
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
  if (row->group == KeyGroup::typing && !state.ctrl && !state.alt) return {Kind::text, 0};

  // Num Lock or Shift gives the keypad's digits, both together its cursor keys.
  const bool shift = row->group == KeyGroup::keypad ? state.shift != state.num_lock : state.shift;
  const KeyWord key =
      key_word_of(row->key, {.shift = shift, .ctrl = state.ctrl, .alt = state.alt || state.alt_graph});
  if (key == 0) return {Kind::none, 0};
  return {Kind::bios_key, key};
}

std::vector<KeyWord> text_input_keys(std::string_view text, std::uint8_t press_scan) {
  std::vector<KeyWord> keys;
  for (const char32_t character : utf8_decode_lenient(text)) {
    if (std::optional<KeyWord> key = us_layout_key(character)) {
      keys.push_back(*key);
    } else if (std::optional<std::uint8_t> code = unicode_to_cp437(character); code && *code >= 0x80) {
      keys.push_back(key_word(press_scan, *code));
    }
  }
  return keys;
}

std::uint8_t bios_scan_code(SDL_Scancode scancode) {
  const KeyRow* row = find_row(scancode);
  return row == nullptr ? 0 : key_scan(row->plain);
}

}  // namespace pc::window
