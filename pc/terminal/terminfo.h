// Whether the terminal promises background-colour erase (terminfo's "bce"):
// that the blanks an erase leaves (ED, EL, ECH, and the rows a scroll brings)
// take the current background colour, not the terminal's default one.
//
// Read from the compiled terminfo entry of TERM, looked for where ncurses
// looks: $TERMINFO, ~/.terminfo, the folders of $TERMINFO_DIRS (an empty one
// for the system's), /etc/terminfo, /lib/terminfo, /usr/share/terminfo, each
// under the name's first letter or its hexadecimal code ("x/xterm",
// "78/xterm"). A TERM with a '/' or that starts with '.' names no entry.
#pragma once

#include <optional>
#include <string_view>

#include "pc/host/run/settings.h"

namespace pc::terminal {

// The "bce" flag of a compiled terminfo entry (either the 16-bit or the
// 32-bit number format); nothing when the bytes are no terminfo entry.
std::optional<bool> back_colour_erase_of(std::string_view entry);

// The flag of TERM's entry; nothing when TERM is not set or has no entry.
std::optional<bool> terminfo_back_colour_erase(EnvironmentLookup environment);

}  // namespace pc::terminal
