// Mode 13h in the terminal: the 320x200 picture through the DAC, in one of
// three forms.
//
//   sixel    DCS P1 ; P2 ; P3 q " 1 ; 1 ; width ; height  # reg ; 2 ; r ; g ; b ...  ST
//            one colour register per DAC register the picture uses (r, g, b in
//            percent), the picture scaled to `width` x `height` dots, 4:3
//   kitty    APC G a=T,f=24,s=320,v=200,o=z,... ; base64 ST in chunks of 4096:
//            the picture as 24-bit RGB, zlib-compressed, which the terminal
//            scales over the cells given (c=, r=)
//   blocks   U+2580 upper half block, foreground the upper pixel, background the
//            lower one: two pixels a cell, the picture averaged down (or repeated
//            up) to fit the terminal in 4:3
// Pure: bytes or cells out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/machine.h"
#include "pc/terminal/screen_writer.h"

namespace pc::terminal {

inline constexpr int PICTURE_WIDTH = 320;
inline constexpr int PICTURE_HEIGHT = 200;

// The picture as the program left it: the first 64,000 bytes of the graphics
// window at A000h, one DAC index a pixel, and the DAC.
struct Picture {
  const std::uint8_t* pixels = nullptr;
  const std::array<Rgb666, DAC_REGISTERS>* dac = nullptr;
};

// How big the picture is shown: cells it covers and, for sixel, dots.
struct PicturePlacement {
  int columns = 0;
  int rows = 0;
  int width = 0;  // dots
  int height = 0;
};

// The biggest 4:3 picture in `columns` x `rows` cells of `cell_width` x
// `cell_height` dots each, with whole multiples of 320 dots across when it is
// at least that wide, and at most 2 times that.
PicturePlacement place_picture(int columns, int rows, int cell_width, int cell_height);

// The half-block picture filling the most of `columns` x `rows` cells in 4:3,
// for cells `cell_aspect` times taller than wide (2 for most fonts).
void half_block_frame(const Picture& picture, int columns, int rows, double cell_aspect, TextFrame& frame);

void append_sixel(const Picture& picture, int width, int height, std::string& out);

// The picture shown over `columns` x `rows` cells from the cursor, which stays.
void append_kitty(const Picture& picture, int columns, int rows, std::string& out);
// Deletes the picture's placement (APC G a=d,d=i,i=1 ST).
void append_kitty_delete(std::string& out);

// The sequence wrapped for tmux's passthrough: DCS tmux; ... ST, each ESC doubled.
void append_tmux_passthrough(std::string_view sequence, std::string& out);

}  // namespace pc::terminal
