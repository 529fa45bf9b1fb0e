// The screen rasteriser: the picture a VGA monitor shows, one pixel a dot.
//
// Text modes: 720x400, 9-dot character cells (the ninth column blank, or a
// copy of the eighth for C0h-DFh), 8x16 or 8x8 font, colours through the
// attribute palette and the DAC, attribute bit 7 blinking when blink is on,
// the cursor drawn in its scan lines. Mode 13h: 320x200 through the DAC.
// Used by the dump's screen.png and by the window front end.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/machine/machine.h"
#include "pc/screen/fonts.h"
#include "pc/vga/colour.h"

namespace pc {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb888> pixels;  // row by row
};

// Blink phases: a VGA refreshes at 70 Hz; the cursor blinks every 16 frames
// (8 on, 8 off), characters with attribute bit 7 every 32 (16 on, 16 off).
struct BlinkPhase {
  bool cursor_on = true;
  bool characters_on = true;
};
BlinkPhase blink_phase_at(std::uint64_t elapsed_ms);

// The scan lines the cursor covers in a font of `font_height` lines, after the
// BIOS's cursor emulation; {-1, -1} when the shape hides it.
struct CursorLines {
  int first = -1;
  int last = -1;
};
CursorLines cursor_lines(std::uint16_t shape, int font_height);

// Width and height of the screen as the rasteriser draws it for the current mode.
int screen_width(const Machine& machine);
int screen_height(const Machine& machine);

void rasterise(const Machine& machine, const VgaFonts& fonts, BlinkPhase phase, RgbImage& image);

// Scan line `y` of the same screen as DAC register numbers, screen_width of
// them from `out`; dac_colours gives each number's colour, so that every
// pixel is rasterise's. For pictures kept as indexed colours a line at a
// time, with no whole image (the dump's screen.png).
void rasterise_dac_line(const Machine& machine, const VgaFonts& fonts, BlinkPhase phase, int y,
                        std::uint8_t* out);
// The same line with each DAC register number r given as `numbers[r]`: for
// pictures in a palette of the few registers a screen shows.
void rasterise_numbered_line(const Machine& machine, const VgaFonts& fonts, BlinkPhase phase,
                             const std::array<std::uint8_t, DAC_REGISTERS>& numbers, int y,
                             std::uint8_t* out);
// Which scan lines of the screen rasterise_numbered_line draws in `phase`
// exactly as the line above, in whatever numbers: in a text mode the lines
// of a row on which every cell shows the same glyph row as on the line above
// (or none), the cursor on both or neither, and the border's lines below the
// rows. The first line of each row, and every line in mode 13h, are marked
// false: a line marked true always repeats the one above, one marked false
// may. For a picture drawn a line at a time (the dump's screen.png): a line
// that repeats need not be drawn again.
std::vector<bool> lines_repeating_above(const Machine& machine, const VgaFonts& fonts, BlinkPhase phase);
// The 256 DAC registers as the monitor shows them.
std::array<Rgb888, DAC_REGISTERS> dac_colours(const Machine& machine);

}  // namespace pc
