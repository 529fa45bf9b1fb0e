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

#include "pc/host/keys/key_press.h"
#include "pc/machine/machine.h"

namespace pc::window {

// The shift state at the press, as the BIOS would see it.
ShiftState shift_state(Uint16 sdl_modifiers);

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
