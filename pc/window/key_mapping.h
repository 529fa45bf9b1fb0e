// SDL key presses and text input as the BIOS key words a PC keyboard gives.
//
// A key press (SDL_KEYDOWN) names a physical key by its position on a US
// keyboard (SDL_Scancode). Keys that type a character with no Ctrl or Alt
// held wait for SDL's text input, which follows the press and carries the
// character of the host's layout; that character becomes the key word of the
// US key that types it (character + scan code). Everything else (Enter, Esc,
// Backspace, Tab, the keypad, grey keys, F1-F12, Ctrl and Alt combinations)
// comes from the press itself, through the BIOS table of key words per shift
// state of a US keyboard (pc/machine/key_words.h).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/machine/machine.h"

namespace pc::window {

// The shift state at the press, as the BIOS would see it.
struct ShiftState {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;        // left Alt
  bool alt_graph = false;  // right Alt: AltGr on most layouts, so it types text
  bool num_lock = false;
};
ShiftState shift_state(Uint16 sdl_modifiers);

struct KeyPress {
  enum class Kind {
    none,         // no key word (a lone modifier, a combination the BIOS ignores)
    bios_key,     // `key` goes into the keyboard buffer
    text,         // the character comes with the text input that follows
    ctrl_break,   // Ctrl+Break, Ctrl+ScrollLock, Ctrl+C
    screenshot,   // Ctrl+F5
    full_screen,  // Alt+Enter
  };
  Kind kind = Kind::none;
  KeyWord key = 0;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// `keycode` is the key's symbol in the host layout: Ctrl and Alt with a
// letter follow the letter printed on the key, not its US position.
KeyPress key_press(SDL_Scancode scancode, SDL_Keycode keycode, ShiftState state);

// The key words of the UTF-8 text of a text input event: a printable ASCII
// character is its US key; another character of code page 437 (ä, é, £, which
// the US layout lacks) its code with `press_scan`, the scan code of the key
// that typed it. Other characters, and malformed UTF-8, type nothing.
std::vector<KeyWord> text_input_keys(std::string_view text, std::uint8_t press_scan);

// The BIOS scan code of a physical key (set 1, as the key words carry it), 0 when none.
std::uint8_t bios_scan_code(SDL_Scancode scancode);

}  // namespace pc::window
