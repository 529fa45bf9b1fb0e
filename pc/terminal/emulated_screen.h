// The emulated screen as the terminal front end draws it, read from the machine.
//
// Text modes: the cells of the text window at B800h (offset 0, the mode's
// columns and rows), each colour taken through the attribute palette and the
// DAC at this moment, so a fade in the DAC shows as a fade. With blink on,
// attribute bit 7 makes the foreground blink (shown in the background colour in
// the off phase) and bit 6-4 are the background; with blink off, bits 7-4 are.
// The cursor is the BIOS cursor, hidden when its shape hides it, a block when
// it covers half the cell or more, else an underline.
#pragma once

#include "pc/machine/machine.h"
#include "pc/screen/raster.h"
#include "pc/terminal/text_frame.h"

namespace pc::terminal {

// Fills `frame` with the text screen; returns true when a blinking character
// is on it (the frame then changes with the blink phase).
bool read_text_screen(const Machine& machine, BlinkPhase phase, TextFrame& frame);

// The cursor form of a BIOS cursor shape in a font of `font_height` lines.
CursorForm cursor_form(std::uint16_t shape, int font_height);

// The time in milliseconds from `elapsed_ms` to the next change of the
// characters' blink phase.
std::uint64_t ms_to_next_blink_change(std::uint64_t elapsed_ms);

}  // namespace pc::terminal
