// A key pressed on the host, as a front end hands it on: the shift keys held
// at the press, and what the press means to the machine (a BIOS key word,
// Ctrl-Break) or to the front end itself (its screenshot and full-screen
// keys). The window's SDL keys (pc/window/key_mapping.h) and the page's DOM
// keys (pc/browser/dom_keys.h) both come to these, through the one table of
// keys and key words (pc/machine/key_words.h).
#pragma once

#include "pc/machine/machine.h"

namespace pc {

struct ShiftState {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;        // left Alt
  bool alt_graph = false;  // right Alt: AltGr on most layouts, so it types text, no combination
  bool num_lock = false;
};

struct KeyPress {
  enum class Kind {
    none,         // no key word (a lone modifier, a dead key, a combination the BIOS ignores)
    bios_key,     // `key` goes into the keyboard buffer
    text,         // the character comes with the text input that follows (the window's)
    ctrl_break,   // Ctrl+Break, Ctrl+ScrollLock, Ctrl+C
    screenshot,   // Ctrl+F5
    full_screen,  // Alt+Enter
  };
  Kind kind = Kind::none;
  KeyWord key = 0;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

}  // namespace pc
