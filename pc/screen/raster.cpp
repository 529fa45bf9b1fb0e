// The screen rasteriser.
//
// It runs every frame in the window (70 a second), so it is written for speed:
// the 16 text colours (and in mode 13h the 256 DAC colours) are converted to
// 8-bit RGB once a frame into a small table instead of once a pixel, and each
// scan line is written left to right straight into the image's row, a cell's
// glyph row at a time, with no per-pixel function calls or bounds checks.
#include "pc/screen/raster.h"

#include <algorithm>
#include <cstddef>

#include "pc/vga/attribute.h"

namespace pc {
namespace {

constexpr int TEXT_WIDTH = 720;  // 80 cells of 9 dots
constexpr int TEXT_HEIGHT = 400;
constexpr int CELL_DOTS = 9;
constexpr int GRAPHICS_WIDTH = 320;
constexpr int GRAPHICS_HEIGHT = 200;

template <std::size_t GLYPH_LINES>
void draw_text(const Machine& machine, const std::array<std::array<std::uint8_t, GLYPH_LINES>, 256>& glyphs,
               BlinkPhase phase, RgbImage& image) {
  const std::array<Rgb888, 16> colours = text_colours(machine);
  // The overscan (border) register is 0: what no cell covers shows DAC register 0.
  const Rgb888 border = to_rgb888(machine.dac[0]);

  const int columns = machine.columns;
  const int rows = std::max<int>(machine.rows, 1);
  // 40-column modes draw each dot twice across, as a VGA does in them.
  const int dot_width = columns <= 40 ? 2 : 1;
  const int drawn_columns = std::min(columns, TEXT_WIDTH / (CELL_DOTS * dot_width));
  const int cell_height = std::max(TEXT_HEIGHT / rows, 1);
  const int drawn_rows = std::min(rows, TEXT_HEIGHT / cell_height);

  const CursorLines cursor = cursor_lines(machine.cursor_shape, machine.font_height);
  const bool cursor_shown = phase.cursor_on && cursor.first >= 0 && machine.cursor_column < drawn_columns &&
                            machine.cursor_row < drawn_rows;
  const bool blink = machine.blink_enabled;
  const bool hide_blinking = blink && !phase.characters_on;

  for (int row = 0; row < drawn_rows; ++row) {
    const std::size_t row_offset = 2 * static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
    for (int line = 0; line < cell_height; ++line) {
      Rgb888* out = image.pixels.data() + static_cast<std::size_t>(row * cell_height + line) * TEXT_WIDTH;
      const bool cursor_line =
          cursor_shown && row == machine.cursor_row && line >= cursor.first && line <= cursor.last;
      for (int column = 0; column < drawn_columns; ++column) {
        const std::size_t offset = row_offset + 2 * static_cast<std::size_t>(column);
        std::uint8_t character = 0;
        std::uint8_t attribute = 0;
        if (offset + 1 < TEXT_WINDOW_BYTES) {
          character = machine.text_memory[offset];
          attribute = machine.text_memory[offset + 1];
        }
        const Rgb888 foreground = colours[foreground_colour(attribute)];
        const Rgb888 background = colours[background_colour(attribute, blink)];
        // Nine dots, bit 8 the leftmost: the glyph row, then the ninth dot,
        // which repeats the eighth for the line-drawing characters C0h-DFh.
        unsigned dots = 0;
        if (static_cast<std::size_t>(line) < GLYPH_LINES &&
            !(hide_blinking && attribute_blinks(attribute, blink))) {
          const unsigned glyph_row = glyphs[character][static_cast<std::size_t>(line)];
          dots = glyph_row << 1 | ((character & 0xE0) == 0xC0 ? glyph_row & 1 : 0);
        }
        // The cursor covers all nine dots of its scan lines, in the cell's foreground colour.
        if (cursor_line && column == machine.cursor_column) dots = 0x1FF;
        if (dot_width == 1) {
          for (int dot = CELL_DOTS - 1; dot >= 0; --dot)
            *out++ = (dots >> dot & 1) != 0 ? foreground : background;
        } else {
          for (int dot = CELL_DOTS - 1; dot >= 0; --dot) {
            const Rgb888 pixel = (dots >> dot & 1) != 0 ? foreground : background;
            *out++ = pixel;
            *out++ = pixel;
          }
        }
      }
      std::fill(out,
                image.pixels.data() + static_cast<std::size_t>(row * cell_height + line + 1) * TEXT_WIDTH,
                border);
    }
  }
  std::fill(image.pixels.begin() + static_cast<std::ptrdiff_t>(drawn_rows * cell_height) * TEXT_WIDTH,
            image.pixels.end(), border);
}

// Mode 13h: one byte a pixel, the DAC register directly.
void draw_graphics(const Machine& machine, RgbImage& image) {
  std::array<Rgb888, DAC_REGISTERS> colours;
  for (std::size_t index = 0; index < colours.size(); ++index) colours[index] = to_rgb888(machine.dac[index]);
  const std::uint8_t* memory = machine.graphics_memory.data();
  Rgb888* out = image.pixels.data();
  for (std::size_t pixel = 0; pixel < image.pixels.size(); ++pixel) out[pixel] = colours[memory[pixel]];
}

}  // namespace

BlinkPhase blink_phase_at(std::uint64_t elapsed_ms) {
  // 70 frames a second; split the seconds off first so the product cannot overflow.
  const std::uint64_t frame = elapsed_ms / 1000 * 70 + elapsed_ms % 1000 * 70 / 1000;
  return {frame / 8 % 2 == 0, frame / 16 % 2 == 0};
}

CursorLines cursor_lines(std::uint16_t shape, int font_height) {
  if ((shape & 0x2000) != 0 || font_height <= 0) return {};
  int first = shape >> 8 & 0x1F;
  int last = shape & 0x1F;
  // The VGA BIOS's cursor emulation: a CGA-style shape (lines 0-7 of an 8-line
  // cell) set with a taller font is scaled to it, so the default 0607h shows on
  // lines 13-14 of the 16-line font (CRTC 0Ah/0Bh = 0Dh/0Eh), 0506h on 11-12.
  // A shape starting at line 0 keeps starting at the top.
  if (font_height > 8 && first <= 7 && last <= 7) {
    first = first == 0 ? 0 : 2 * first + 1;
    last = 2 * last;
  }
  if (first > last || first >= font_height) return {};
  return {first, std::min(last, font_height - 1)};
}

int screen_width(const Machine& machine) {
  return in_text_mode(machine) ? TEXT_WIDTH : GRAPHICS_WIDTH;
}
int screen_height(const Machine& machine) {
  return in_text_mode(machine) ? TEXT_HEIGHT : GRAPHICS_HEIGHT;
}

void rasterise(const Machine& machine, const VgaFonts& fonts, BlinkPhase phase, RgbImage& image) {
  image.width = screen_width(machine);
  image.height = screen_height(machine);
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  if (!in_text_mode(machine)) {
    draw_graphics(machine, image);
  } else if (machine.font_height <= 8) {
    draw_text(machine, fonts.glyphs_8x8, phase, image);
  } else {
    draw_text(machine, fonts.glyphs_8x16, phase, image);
  }
}

}  // namespace pc
