// The page's key presses (the DOM's keydown events) as the BIOS key words a
// US PC keyboard gives, through the key table the window reads too
// (pc/host/key_table.h).
//
// A keydown names the physical key by its position on a US keyboard
// (KeyboardEvent.code: "KeyA", "Digit1", "Numpad7", "ArrowUp") and, for a
// key that types, the character of the host's layout (KeyboardEvent.key when
// it is one character). As in the window, a typing key with no Ctrl or Alt
// held gives the key word of the US key that types its character; every other
// press comes from the table by its position and shift state.
#pragma once

#include <string_view>

#include "pc/host/key_table.h"

namespace pc::browser {

// The physical key a KeyboardEvent.code names; unknown for a name the table has no key for.
window::PhysicalKey physical_key(std::string_view code);

// What a keydown gives: a BIOS key word, Ctrl-Break, the front end's own
// keys (screenshot, full screen), or nothing. `typed` is the character the
// host's layout gives the key (KeyboardEvent.key when it is one character),
// 0 when it gives none ("Shift", "Dead", "Enter").
window::KeyPress dom_key_press(std::string_view code, char32_t typed, window::ShiftState state);

}  // namespace pc::browser
