// The screen rasteriser.
//
// It runs every frame in the window (70 a second), so it is written for speed:
// the 16 text colours (and in mode 13h the 256 DAC colours) are converted to
// 8-bit RGB once a frame into a small table instead of once a pixel, and each
// scan line is written left to right straight into the image's row, a cell's
// glyph row at a time, with no per-pixel function calls or bounds checks.
#include "pc/screen/raster.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "pc/vga/attribute.h"

namespace pc {
namespace {

constexpr int TEXT_WIDTH = 720;  // 80 cells of 9 dots
constexpr int TEXT_HEIGHT = 400;
constexpr int CELL_DOTS = 9;
constexpr int GRAPHICS_WIDTH = 320;
constexpr int GRAPHICS_HEIGHT = 200;

// What every scan line of a text screen shares.
struct TextLayout {
  int columns = 0;
  int dot_width = 1;  // 40-column modes draw each dot twice across, as a VGA does in them
  int drawn_columns = 0;
  int cell_height = 1;
  int drawn_rows = 0;
  CursorLines cursor;
  bool cursor_shown = false;
  bool blink = false;
  bool hide_blinking = false;
};

TextLayout text_layout(const Machine& machine, BlinkPhase phase) {
  TextLayout layout;
  layout.columns = machine.columns;
  const int rows = std::max<int>(machine.rows, 1);
  layout.dot_width = layout.columns <= 40 ? 2 : 1;
  layout.drawn_columns = std::min(layout.columns, TEXT_WIDTH / (CELL_DOTS * layout.dot_width));
  layout.cell_height = std::max(TEXT_HEIGHT / rows, 1);
  layout.drawn_rows = std::min(rows, TEXT_HEIGHT / layout.cell_height);
  layout.cursor = cursor_lines(machine.cursor_shape, machine.font_height);
  layout.cursor_shown = phase.cursor_on && layout.cursor.first >= 0 &&
                        machine.cursor_column < layout.drawn_columns &&
                        machine.cursor_row < layout.drawn_rows;
  layout.blink = machine.blink_enabled;
  layout.hide_blinking = layout.blink && !phase.characters_on;
  return layout;
}

// The colours a screen's pixels are drawn in: the 16 text colours and the
// 256 DAC registers, as RGB or as DAC register numbers.
template <typename Pixel>
struct Colours {
  std::array<Pixel, 16> text;
  const std::array<Pixel, DAC_REGISTERS>* dac;
};

// Each DAC register's number.
constexpr std::array<std::uint8_t, DAC_REGISTERS> DAC_NUMBERS = [] {
  std::array<std::uint8_t, DAC_REGISTERS> numbers{};
  for (std::size_t index = 0; index < numbers.size(); ++index)
    numbers[index] = static_cast<std::uint8_t>(index);
  return numbers;
}();

// Each DAC register r as `numbers[r]`, and the text colours as their registers' numbers.
Colours<std::uint8_t> numbered(const Machine& machine,
                               const std::array<std::uint8_t, DAC_REGISTERS>& numbers) {
  Colours<std::uint8_t> colours{{}, &numbers};
  for (std::size_t colour = 0; colour < colours.text.size(); ++colour)
    colours.text[colour] = numbers[text_colour_register(machine, colour)];
  return colours;
}

// For pixels of a byte: eight dots, bit 7 the leftmost, as eight bytes in
// memory order, FFh where a dot is on.
constexpr std::uint64_t ALL_BYTES = 0x0101010101010101;
constexpr std::array<std::uint64_t, 256> DOT_BYTES = [] {
  std::array<std::uint64_t, 256> words{};
  for (unsigned bits = 0; bits < words.size(); ++bits) {
    std::array<std::uint8_t, 8> bytes{};
    for (unsigned dot = 0; dot < 8; ++dot) bytes[dot] = (bits >> (7 - dot) & 1) != 0 ? 0xFF : 0x00;
#if defined(__cpp_lib_bit_cast)
    words[bits] = std::bit_cast<std::uint64_t>(bytes);
#else
    // A C++ library without bit_cast (the web build's): WebAssembly is
    // little-endian, so memory order is the word's low byte first.
    for (unsigned dot = 0; dot < 8; ++dot) words[bits] |= std::uint64_t{bytes[dot]} << (8 * dot);
#endif
  }
  return words;
}();

// The character and attribute of the cell at `offset` of the text window;
// 0 and 0 past its end.
struct Cell {
  std::uint8_t character = 0;
  std::uint8_t attribute = 0;
};
Cell cell_at(const Machine& machine, std::size_t offset) {
  if (offset + 1 >= TEXT_WINDOW_BYTES) return {};
  return {machine.text_memory[offset], machine.text_memory[offset + 1]};
}

// Scan line `y` of a text screen, TEXT_WIDTH pixels from `out`.
template <std::size_t GLYPH_LINES, typename Pixel>
void draw_text_line(const Machine& machine,
                    const std::array<std::array<std::uint8_t, GLYPH_LINES>, 256>& glyphs,
                    const TextLayout& layout, const Colours<Pixel>& colours, int y, Pixel* out) {
  Pixel* const end = out + TEXT_WIDTH;
  // The overscan (border) register is 0: what no cell covers shows DAC register 0.
  const Pixel border = (*colours.dac)[0];
  const int row = y / layout.cell_height;
  const int line = y % layout.cell_height;
  if (row < layout.drawn_rows) {
    const std::size_t row_offset =
        2 * static_cast<std::size_t>(row) * static_cast<std::size_t>(layout.columns);
    const bool cursor_line = layout.cursor_shown && row == machine.cursor_row &&
                             line >= layout.cursor.first && line <= layout.cursor.last;
    for (int column = 0; column < layout.drawn_columns; ++column) {
      const auto [character, attribute] = cell_at(machine, row_offset + 2 * static_cast<std::size_t>(column));
      const Pixel foreground = colours.text[foreground_colour(attribute)];
      const Pixel background = colours.text[background_colour(attribute, layout.blink)];
      // Nine dots, bit 8 the leftmost: the glyph row, then the ninth dot,
      // which repeats the eighth for the line-drawing characters C0h-DFh.
      unsigned dots = 0;
      if (static_cast<std::size_t>(line) < GLYPH_LINES &&
          !(layout.hide_blinking && attribute_blinks(attribute, layout.blink))) {
        const unsigned glyph_row = glyphs[character][static_cast<std::size_t>(line)];
        dots = glyph_row << 1 | ((character & 0xE0) == 0xC0 ? glyph_row & 1 : 0);
      }
      // The cursor covers all nine dots of its scan lines, in the cell's foreground colour.
      if (cursor_line && column == machine.cursor_column) dots = 0x1FF;
      if constexpr (sizeof(Pixel) == 1) {
        if (layout.dot_width == 1) {  // a byte a dot: the first eight as one word, then the ninth
          const std::uint64_t first_eight = DOT_BYTES[dots >> 1] & (foreground ^ background) * ALL_BYTES;
          const std::uint64_t word = background * ALL_BYTES ^ first_eight;
          std::memcpy(out, &word, sizeof word);
          out[8] = (dots & 1) != 0 ? foreground : background;
          out += CELL_DOTS;
          continue;
        }
      }
      if (layout.dot_width == 1) {
        for (int dot = CELL_DOTS - 1; dot >= 0; --dot)
          *out++ = (dots >> dot & 1) != 0 ? foreground : background;
      } else {
        for (int dot = CELL_DOTS - 1; dot >= 0; --dot) {
          const Pixel pixel = (dots >> dot & 1) != 0 ? foreground : background;
          *out++ = pixel;
          *out++ = pixel;
        }
      }
    }
  }
  std::fill(out, end, border);
}

// Scan line `y` of the screen, screen_width pixels from `out`.
template <typename Pixel>
void draw_line(const Machine& machine, const VgaFonts& fonts, const TextLayout& layout,
               const Colours<Pixel>& colours, int y, Pixel* out) {
  if (!in_text_mode(machine)) {
    // Mode 13h: one byte a pixel, the DAC register directly.
    const std::uint8_t* memory =
        machine.graphics_memory.data() + static_cast<std::size_t>(y) * GRAPHICS_WIDTH;
    for (int x = 0; x < GRAPHICS_WIDTH; ++x) out[x] = (*colours.dac)[memory[x]];
  } else if (machine.font_height <= 8) {
    draw_text_line(machine, fonts.glyphs_8x8, layout, colours, y, out);
  } else {
    draw_text_line(machine, fonts.glyphs_8x16, layout, colours, y, out);
  }
}

// The lines of each text row that repeat the line above (lines_repeating_above),
// as draw_text_line draws them: a cell's dots on line `line` of its row are
// its glyph row there (none past the glyph's lines, or where it blinks out
// of sight), the ninth dot made from the same row, and the cursor's lines
// are all nine dots. Each character's lines that repeat the one above are a
// word's bits, so a row's are the words of its cells put together.
template <std::size_t GLYPH_LINES>
void mark_repeating_lines(const Machine& machine,
                          const std::array<std::array<std::uint8_t, GLYPH_LINES>, 256>& glyphs,
                          const TextLayout& layout, std::vector<bool>& repeats) {
  constexpr int MOST_LINES = 64;  // a word's bits; taller cells are drawn line by line
  const int lines = layout.cell_height;
  const std::size_t drawn_lines =
      static_cast<std::size_t>(layout.drawn_rows) * static_cast<std::size_t>(lines);
  // Below the rows every line is the border's alone.
  for (std::size_t y = drawn_lines + 1; y < repeats.size(); ++y) repeats[y] = true;
  if (lines > MOST_LINES) return;
  const auto glyph_row = [&](std::size_t character, int line) -> unsigned {
    return static_cast<std::size_t>(line) < GLYPH_LINES ? glyphs[character][static_cast<std::size_t>(line)]
                                                        : 0;
  };
  std::array<std::uint64_t, 256> character_repeats{};
  for (std::size_t character = 0; character < character_repeats.size(); ++character) {
    for (int line = 1; line < lines; ++line) {
      if (glyph_row(character, line) == glyph_row(character, line - 1))
        character_repeats[character] |= std::uint64_t{1} << line;
    }
  }
  const std::uint64_t every_line = lines == MOST_LINES ? ~std::uint64_t{0} : (std::uint64_t{1} << lines) - 1;
  for (int row = 0; row < layout.drawn_rows; ++row) {
    std::uint64_t row_repeats = every_line & ~std::uint64_t{1};  // a row's first line: another row above
    const std::size_t row_offset =
        2 * static_cast<std::size_t>(row) * static_cast<std::size_t>(layout.columns);
    for (int column = 0; column < layout.drawn_columns && row_repeats != 0; ++column) {
      const auto [character, attribute] = cell_at(machine, row_offset + 2 * static_cast<std::size_t>(column));
      if (layout.hide_blinking && attribute_blinks(attribute, layout.blink)) continue;  // no dots on any line
      row_repeats &= character_repeats[character];
    }
    if (layout.cursor_shown && row == machine.cursor_row) {
      // Where the cursor's lines begin and end, the line differs from the one above.
      for (const int edge : {layout.cursor.first, layout.cursor.last + 1}) {
        if (edge > 0 && edge < lines) row_repeats &= ~(std::uint64_t{1} << edge);
      }
    }
    for (int line = 1; line < lines; ++line) {
      if ((row_repeats >> line & 1) != 0) repeats[static_cast<std::size_t>(row * lines + line)] = true;
    }
  }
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
  const std::array<Rgb888, DAC_REGISTERS> dac = dac_colours(machine);
  const Colours<Rgb888> colours{text_colours(machine), &dac};
  const TextLayout layout = text_layout(machine, phase);
  for (int y = 0; y < image.height; ++y) {
    draw_line(machine, fonts, layout, colours, y,
              image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width));
  }
}

std::array<Rgb888, DAC_REGISTERS> dac_colours(const Machine& machine) {
  std::array<Rgb888, DAC_REGISTERS> colours;
  for (std::size_t index = 0; index < colours.size(); ++index) colours[index] = to_rgb888(machine.dac[index]);
  return colours;
}

void rasterise_dac_line(const Machine& machine, const VgaFonts& fonts, BlinkPhase phase, int y,
                        std::uint8_t* out) {
  rasterise_numbered_line(machine, fonts, phase, DAC_NUMBERS, y, out);
}

void rasterise_numbered_line(const Machine& machine, const VgaFonts& fonts, BlinkPhase phase,
                             const std::array<std::uint8_t, DAC_REGISTERS>& numbers, int y,
                             std::uint8_t* out) {
  draw_line(machine, fonts, text_layout(machine, phase), numbered(machine, numbers), y, out);
}

std::vector<bool> lines_repeating_above(const Machine& machine, const VgaFonts& fonts, BlinkPhase phase) {
  std::vector<bool> repeats(static_cast<std::size_t>(screen_height(machine)), false);
  if (!in_text_mode(machine)) return repeats;
  const TextLayout layout = text_layout(machine, phase);
  if (machine.font_height <= 8) {
    mark_repeating_lines(machine, fonts.glyphs_8x8, layout, repeats);
  } else {
    mark_repeating_lines(machine, fonts.glyphs_8x16, layout, repeats);
  }
  return repeats;
}

}  // namespace pc
