// SDL key presses and text input as the BIOS key words a PC keyboard gives.
//
// A key press (SDL_KEYDOWN) names a physical key by its position on a US
// keyboard (SDL_Scancode: the USB usage key_table.h numbers keys by). Keys
// that type a character with no Ctrl or Alt held wait for SDL's text input,
// which follows the press and carries the character of the host's layout;
// that character becomes the key word of the US key that types it
// (us_text_key). Everything else comes from the press itself, through the
// BIOS table of key words per shift state of a US keyboard (pc/host/key_table.h).
#pragma once

#include <SDL.h>

#include <cstdint>

#include "pc/host/key_table.h"

namespace pc::window {

ShiftState shift_state(Uint16 sdl_modifiers);

// `keycode` is the key's symbol in the host layout: Ctrl and Alt with a
// letter follow the letter printed on the key, not its US position.
KeyPress key_press(SDL_Scancode scancode, SDL_Keycode keycode, ShiftState state);

// The BIOS scan code of a physical key (set 1, as the key words carry it), 0 when none.
std::uint8_t bios_scan_code(SDL_Scancode scancode);

}  // namespace pc::window
