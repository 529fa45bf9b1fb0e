// Mode 13h in the terminal: the 320x200 picture through the DAC, in one of
// three forms (the third in block_picture.h).
//
//   sixel    DCS P1 ; P2 ; P3 q " 1 ; 1 ; width ; height  # reg ; 2 ; r ; g ; b ...  ST
//            one colour register per DAC register the picture uses (r, g, b in
//            percent), numbered from 0; where the terminal has fewer registers
//            than that, the colours are merged into as many as it has (median
//            cut, weighted by how many pixels have each). Drawn from the cell
//            that holds the picture's top left corner: the margin above and left
//            of the picture in that cell is left unpainted (P2 = 1), so the
//            black cell under it shows
//   kitty    APC G a=T,f=24,s=width,v=height,o=z,X=,Y=,... ; base64 ST in chunks
//            of 4096: the picture already scaled, as 24-bit RGB, zlib-compressed,
//            shown at its own pixel size from a cell and pixel offsets in it
//   blocks   Block Elements symbols, one and two colours a cell, chosen to match
//            the picture averaged into the cell, fitted to the terminal in 4:3
//
// Sixel and kitty pictures fill the largest 4:3 area of the terminal's pixels
// (columns and rows times the cell size), centred; a sixel picture also fits
// the largest sixel image the terminal allows (its margin in the first cell
// and its last band of six rows counted). Scaling is nearest
// neighbour, each column and row of the picture repeated a whole number of
// times, the longer repeats spread evenly (each pixel takes the dot under its
// centre). A whole multiple of 320x240 is taken instead where it still fills
// at least 90% of that area, so that every dot is the same size. A sixel
// picture keeps one band of six pixel rows free below it: terminals move the
// cursor under the last band, which would scroll the screen.
// In sixel, the registers the picture's own colours leave over (up to 1024,
// as xterm has) go to the commonest colours of the picture as the window
// smooths it (scaling.h: whole-number enlargement, the remainder blended);
// the pixels of those colours show smoothed, the others the dot under their
// centre, so the dots' spread stays as even.
// Pure: bytes or cells out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/machine/machine.h"
#include "pc/terminal/text_frame.h"

namespace pc::terminal {

inline constexpr int PICTURE_WIDTH = 320;
inline constexpr int PICTURE_HEIGHT = 200;

// The picture as the program left it: the first 64,000 bytes of the graphics
// window at A000h, one DAC index a pixel, and the DAC.
struct Picture {
  const std::uint8_t* pixels = nullptr;
  const std::array<Rgb666, DAC_REGISTERS>* dac = nullptr;
};

// Where the picture is shown, in the terminal's pixels from its top left corner.
struct PicturePlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // The cell (from 0) that holds the top left corner, and the corner within it.
  int column = 0;
  int row = 0;
  int x_in_cell = 0;
  int y_in_cell = 0;
  // The first cell row (from 0) below the picture.
  int row_below = 0;
  friend bool operator==(const PicturePlacement&, const PicturePlacement&) = default;
};

enum class PixelForm { sixel, kitty };

// The largest sixel image a terminal draws, in pixels; 0 for no limit.
struct PixelLimit {
  int width = 0;
  int height = 0;
};

// The picture's place in a terminal of `columns` x `rows` cells of
// `cell_width` x `cell_height` pixels; `limit` bounds a sixel picture.
PicturePlacement place_picture(PixelForm form, int columns, int rows, int cell_width, int cell_height,
                               PixelLimit limit = {});

// The sixel picture, drawn from the cursor (the placement's cell) with at
// most `registers` colour registers.
void append_sixel(const Picture& picture, const PicturePlacement& place, int registers, std::string& out);

// The kitty picture, shown from the cursor (the placement's cell), which stays.
void append_kitty(const Picture& picture, const PicturePlacement& place, std::string& out);
// Deletes the picture's placement (APC G a=d,d=i,i=1,q=2 ST).
void append_kitty_delete(std::string& out);

}  // namespace pc::terminal
