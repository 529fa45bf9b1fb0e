// The page's key presses (the DOM's keydown events) as the BIOS key words a
// US PC keyboard gives, through the one table of keys and key words
// (pc/machine/key_words.h), as the window's SDL keys are
// (pc/window/key_mapping.h).
//
// A keydown names the physical key by its position on a US keyboard
// (KeyboardEvent.code: "KeyA", "Digit1", "Numpad7", "ArrowUp") and, for a
// key that types, the text of the host's layout (KeyboardEvent.key when it is
// one character). A typing key with no Ctrl or Alt held gives the key word of
// the US key that types its character (or, for a character the US layout
// lacks, its code page 437 code with the key's scan code); every other press
// comes from the table by its position and shift state.
#pragma once

#include <string_view>

#include "pc/host/keys/key_press.h"
#include "pc/machine/machine.h"

namespace pc::browser {

// What a keydown gives. `typed` is the UTF-8 of the character the host's
// layout gives the key (KeyboardEvent.key when it is one character), empty
// when it gives none ("Shift", "Dead", "Enter").
KeyPress dom_key_press(std::string_view code, std::string_view typed, ShiftState shifts);

}  // namespace pc::browser
