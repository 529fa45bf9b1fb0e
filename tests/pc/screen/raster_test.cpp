// The screen rasteriser: character cells dot by dot, the ninth column, colours
// through the attribute palette and the DAC, blinking, the cursor, 80x50, mode 13h.
#include "pc/screen/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "pc/vga/default_palettes.h"

namespace pc {
namespace {

// A fresh machine in mode 03h's colours, the cursor hidden unless a test shows it.
Machine text_machine() {
  Machine m;
  std::copy(MODE03_DEFAULT_DAC.begin(), MODE03_DEFAULT_DAC.end(), m.dac.begin());
  m.attribute_palette = MODE03_ATTRIBUTE_PALETTE;
  m.cursor_shape = 0x2607;
  return m;
}

void put_cell(Machine& m, int column, int row, std::uint8_t character, std::uint8_t attribute) {
  const int offset = 2 * (row * m.columns + column);
  m.text_memory.at(static_cast<std::size_t>(offset)) = character;
  m.text_memory.at(static_cast<std::size_t>(offset) + 1) = attribute;
}

Rgb888 pixel(const RgbImage& image, int x, int y) {
  const int index = y * image.width + x;
  return image.pixels.at(static_cast<std::size_t>(index));
}

RgbImage draw(const Machine& m, BlinkPhase phase = {true, true}) {
  RgbImage image;
  rasterise(m, VGA_FONTS, phase, image);
  return image;
}

constexpr Rgb888 rgb(int r6, int g6, int b6) {
  return to_rgb888(
      Rgb666{static_cast<std::uint8_t>(r6), static_cast<std::uint8_t>(g6), static_cast<std::uint8_t>(b6)});
}
const Rgb888 BLACK = rgb(0, 0, 0);
const Rgb888 BLUE = rgb(0, 0, 42);
const Rgb888 BROWN = rgb(42, 21, 0);
const Rgb888 LIGHT_GREY = rgb(42, 42, 42);
const Rgb888 LIGHT_BLUE = rgb(21, 21, 63);
const Rgb888 LIGHT_RED = rgb(63, 21, 21);
const Rgb888 YELLOW = rgb(63, 63, 21);
const Rgb888 WHITE = rgb(63, 63, 63);

// Every dot of a cell against its glyph: dots 0-7 the glyph row, dot 8 the
// eighth dot for C0h-DFh and background otherwise.
void expect_cell(const RgbImage& image, const VgaFonts& f, int font_height, int column, int row,
                 std::uint8_t character, Rgb888 foreground, Rgb888 background, bool ninth_copies) {
  const int cell_height = font_height;
  for (int line = 0; line < cell_height; ++line) {
    const std::uint8_t bits = font_height == 16 ? f.glyphs_8x16[character][static_cast<std::size_t>(line)]
                                                : f.glyphs_8x8[character][static_cast<std::size_t>(line)];
    for (int dot = 0; dot < 9; ++dot) {
      const bool on = dot < 8 ? (bits & (0x80 >> dot)) != 0 : ninth_copies && (bits & 0x01) != 0;
      ASSERT_EQ(pixel(image, column * 9 + dot, row * cell_height + line), on ? foreground : background)
          << "character " << int{character} << " line " << line << " dot " << dot;
    }
  }
}

TEST(Raster, ScreenSizes) {
  Machine m = text_machine();
  EXPECT_EQ(screen_width(m), 720);
  EXPECT_EQ(screen_height(m), 400);
  RgbImage image{3, 3, std::vector<Rgb888>(9)};
  rasterise(m, VGA_FONTS, {}, image);
  EXPECT_EQ(image.width, 720);
  EXPECT_EQ(image.height, 400);
  EXPECT_EQ(image.pixels.size(), 720u * 400u);
  m.mode = 0x13;
  EXPECT_EQ(screen_width(m), 320);
  EXPECT_EQ(screen_height(m), 200);
  rasterise(m, VGA_FONTS, {}, image);
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 200);
  EXPECT_EQ(image.pixels.size(), 320u * 200u);
}

TEST(Raster, CellsAndTheNinthColumn) {
  const struct {
    std::uint8_t character;
    std::uint8_t attribute;
    int column;
    int row;
    Rgb888 foreground;
    Rgb888 background;
    bool ninth_copies;
  } cells[] = {
      {0xDB, 0x1E, 0, 0, YELLOW, BLUE, true},             // █ fills all nine dots
      {0xC4, 0x07, 1, 0, LIGHT_GREY, BLACK, true},        // ─ joins its neighbours
      {0x41, 0x07, 2, 0, LIGHT_GREY, BLACK, false},       // A
      {0xBF, 0x0F, 79, 0, WHITE, BLACK, false},           // ┐ the last before C0h: blank ninth
      {0xC0, 0x0F, 0, 24, WHITE, BLACK, true},            // └ the first line-graphics code
      {0xDF, 0x4E, 40, 12, YELLOW, rgb(42, 0, 0), true},  // ▀ the last
      {0xE0, 0x06, 79, 24, BROWN, BLACK, false},          // α the first after
      {0xCD, 0x1F, 10, 5, WHITE, BLUE, true},             // ═
      {0xB3, 0x70, 11, 5, BLACK, LIGHT_GREY, false},      // │ outside C0h-DFh
  };
  Machine m = text_machine();
  for (const auto& cell : cells) put_cell(m, cell.column, cell.row, cell.character, cell.attribute);
  const RgbImage image = draw(m);
  for (const auto& cell : cells) {
    expect_cell(image, VGA_FONTS, 16, cell.column, cell.row, cell.character, cell.foreground, cell.background,
                cell.ninth_copies);
  }
  // The one rule spelled out: ─'s line goes on through the ninth dot, A's ninth dot is blank.
  int line = 0;
  while (VGA_FONTS.glyphs_8x16[0xC4][static_cast<std::size_t>(line)] != 0xFF) ++line;
  EXPECT_EQ(pixel(image, 1 * 9 + 8, line), LIGHT_GREY);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(pixel(image, 2 * 9 + 8, y), BLACK);
  // Empty cells (character 00h, attribute 00h) are black.
  EXPECT_EQ(pixel(image, 5 * 9, 100), BLACK);
}

TEST(Raster, ColoursGoThroughTheAttributePaletteAndTheDac) {
  Machine m = text_machine();
  put_cell(m, 0, 0, 0xDB, 0x0E);  // all foreground
  put_cell(m, 1, 0, 0x20, 0x30);  // all background
  put_cell(m, 2, 0, 0xDB, 0x06);  // colour 6, brown through palette register 6 -> DAC 20
  EXPECT_EQ(pixel(draw(m), 9 * 2 + 4, 8), BROWN);
  m.attribute_palette[0x0E] = 0x05;
  m.dac[5] = {10, 20, 30};
  m.attribute_palette[0x03] = 0x2A;
  m.dac[0x2A] = {63, 0, 1};
  const RgbImage image = draw(m);
  EXPECT_EQ(pixel(image, 4, 8), (Rgb888{level_8bit(10), level_8bit(20), level_8bit(30)}));
  EXPECT_EQ(pixel(image, 4, 8), (Rgb888{40, 81, 121}));
  EXPECT_EQ(pixel(image, 9 + 4, 8), (Rgb888{255, 0, 4}));
  // Only 6 bits of a palette register count.
  m.attribute_palette[0x0E] = 0xC5;
  EXPECT_EQ(pixel(draw(m), 4, 8), (Rgb888{40, 81, 121}));
}

TEST(Raster, BlinkHidesTheForegroundInTheOffPhase) {
  Machine m = text_machine();
  put_cell(m, 0, 0, 0xDB, 0x9E);  // blinking yellow on blue
  put_cell(m, 1, 0, 0xDB, 0x1E);  // the same, not blinking
  const RgbImage on = draw(m, {true, true});
  const RgbImage off = draw(m, {true, false});
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 9; ++x) {
      ASSERT_EQ(pixel(on, x, y), YELLOW);
      ASSERT_EQ(pixel(off, x, y), BLUE);  // background of 8 colours: bit 7 is the blink
      ASSERT_EQ(pixel(off, 9 + x, y), YELLOW);
    }
  }
  // Without blink, bit 7 is a bright background and nothing blinks.
  m.blink_enabled = false;
  put_cell(m, 2, 0, 0x20, 0x9E);
  const RgbImage bright = draw(m, {true, false});
  EXPECT_EQ(pixel(bright, 4, 4), YELLOW);
  EXPECT_EQ(pixel(bright, 18 + 4, 4), LIGHT_BLUE);
}

TEST(Raster, CursorLines) {
  const struct {
    std::uint16_t shape;
    int font_height;
    int first;
    int last;
  } cases[] = {
      {0x0607, 16, 13, 14},                        // the BIOS default, as CRTC 0Ah/0Bh = 0Dh/0Eh
      {0x0506, 16, 11, 12}, {0x2607, 16, -1, -1},  // bit 5 hides it
      {0x0607, 8, 6, 7},                           // 8x8: as given
      {0x0506, 8, 5, 6},    {0x2607, 8, -1, -1},  {0x0007, 16, 0, 14},  // a block from the top
      {0x0D0E, 16, 13, 14},                                             // already in 16-line terms
      {0x000F, 16, 0, 15},  {0x0E1F, 16, 14, 15},                       // clipped to the font
      {0x0700, 16, -1, -1},                                             // start after end
      {0x0706, 8, -1, -1},  {0x0A0C, 8, -1, -1},                        // below the font
      {0x050F, 8, 5, 7},
  };
  for (const auto& c : cases) {
    const CursorLines lines = cursor_lines(c.shape, c.font_height);
    EXPECT_EQ(lines.first, c.first) << std::hex << c.shape << " in " << std::dec << c.font_height;
    EXPECT_EQ(lines.last, c.last) << std::hex << c.shape << " in " << std::dec << c.font_height;
  }
}

TEST(Raster, TheCursorIsDrawnInTheCellsForegroundAcrossNineDots) {
  Machine m = text_machine();
  m.cursor_shape = 0x0607;
  m.cursor_column = 5;
  m.cursor_row = 3;
  put_cell(m, 5, 3, 0x20, 0x1C);  // light red on blue, blank
  const RgbImage on = draw(m, {true, true});
  const RgbImage off = draw(m, {false, true});
  for (int line = 0; line < 16; ++line) {
    for (int dot = 0; dot < 9; ++dot) {
      const int x = 5 * 9 + dot;
      const int y = 3 * 16 + line;
      ASSERT_EQ(pixel(on, x, y), line == 13 || line == 14 ? LIGHT_RED : BLUE) << line << " " << dot;
      ASSERT_EQ(pixel(off, x, y), BLUE);
    }
  }
  // Hidden by bit 5.
  m.cursor_shape = 0x2607;
  EXPECT_EQ(pixel(draw(m, {true, true}), 5 * 9, 3 * 16 + 13), BLUE);
  // Off the screen: nothing drawn, nothing broken.
  m.cursor_shape = 0x0607;
  m.cursor_column = 80;
  EXPECT_EQ(draw(m, {true, true}).pixels, off.pixels);
}

TEST(Raster, EightyByFiftyWithThe8x8Font) {
  Machine m = text_machine();
  m.rows = 50;
  m.font_height = 8;
  m.cursor_shape = 0x0607;
  m.cursor_column = 0;
  m.cursor_row = 49;
  put_cell(m, 79, 49, 0x41, 0x1F);
  put_cell(m, 78, 49, 0xC4, 0x0A);
  put_cell(m, 3, 20, 0x9B, 0x07);  // ¢, one of the glyphs patched into the 8x8 font
  put_cell(m, 0, 49, 0x20, 0x0E);
  const RgbImage image = draw(m);
  expect_cell(image, VGA_FONTS, 8, 79, 49, 0x41, WHITE, BLUE, false);
  expect_cell(image, VGA_FONTS, 8, 78, 49, 0xC4, rgb(21, 63, 21), BLACK, true);
  expect_cell(image, VGA_FONTS, 8, 3, 20, 0x9B, LIGHT_GREY, BLACK, false);
  // The cursor on lines 6-7 of the 8-line cell at the bottom left.
  for (int line = 0; line < 8; ++line) {
    EXPECT_EQ(pixel(image, 4, 49 * 8 + line), line >= 6 ? YELLOW : BLACK) << line;
  }
}

TEST(Raster, FortyColumnsDrawEachDotTwice) {
  Machine m = text_machine();
  m.mode = 0x01;
  m.columns = 40;
  put_cell(m, 39, 0, 0xDB, 0x0F);
  put_cell(m, 38, 0, 0x20, 0x40);
  const RgbImage image = draw(m);
  for (int x = 39 * 18; x < 720; ++x) EXPECT_EQ(pixel(image, x, 0), WHITE) << x;
  EXPECT_EQ(pixel(image, 38 * 18, 0), rgb(42, 0, 0));
  EXPECT_EQ(pixel(image, 39 * 18 - 1, 15), rgb(42, 0, 0));
}

TEST(Raster, LinesNoRowCoversShowTheBorder) {
  Machine m = text_machine();
  m.rows = 43;  // 400 / 43 = 9 lines a row, 387 lines drawn
  m.font_height = 8;
  m.dac[0] = {0, 0, 10};
  put_cell(m, 0, 42, 0xDB, 0x0F);
  const RgbImage image = draw(m);
  EXPECT_EQ(pixel(image, 0, 42 * 9), WHITE);
  EXPECT_EQ(pixel(image, 0, 42 * 9 + 7), WHITE);
  EXPECT_EQ(pixel(image, 0, 42 * 9 + 8), rgb(0, 0, 10));  // the ninth line: past the glyph, background 0
  for (int y = 387; y < 400; ++y) EXPECT_EQ(pixel(image, 0, y), rgb(0, 0, 10)) << y;
}

TEST(Raster, Mode13hPixelsAreDacRegisters) {
  Machine m;
  m.mode = 0x13;
  std::copy(MODE13_DEFAULT_DAC.begin(), MODE13_DEFAULT_DAC.end(), m.dac.begin());
  m.attribute_palette = MODE13_ATTRIBUTE_PALETTE;
  m.attribute_palette[1] = 0x3F;  // not used in 256-colour mode
  m.dac[200] = {1, 2, 3};
  m.dac[255] = {63, 0, 63};
  m.graphics_memory[0] = 1;
  m.graphics_memory[319] = 200;
  m.graphics_memory[320 * 199 + 319] = 255;
  m.graphics_memory[320 * 100 + 160] = 15;
  const RgbImage image = draw(m);
  EXPECT_EQ(pixel(image, 0, 0), to_rgb888(m.dac[1]));
  EXPECT_EQ(pixel(image, 0, 0), rgb(0, 0, 42));
  EXPECT_EQ(pixel(image, 319, 0), (Rgb888{4, 8, 12}));
  EXPECT_EQ(pixel(image, 319, 199), (Rgb888{255, 0, 255}));
  EXPECT_EQ(pixel(image, 160, 100), WHITE);
  EXPECT_EQ(pixel(image, 1, 0), BLACK);
}

TEST(Raster, LevelsSixBitsToEight) {
  EXPECT_EQ(level_8bit(0), 0);
  EXPECT_EQ(level_8bit(21), 85);
  EXPECT_EQ(level_8bit(42), 170);
  EXPECT_EQ(level_8bit(63), 255);
}

TEST(Raster, BlinkPhasesAt70Hz) {
  // Frame n starts at n * 1000 / 70 ms; the cursor turns off at frame 8, characters at frame 16.
  EXPECT_TRUE(blink_phase_at(0).cursor_on);
  EXPECT_TRUE(blink_phase_at(0).characters_on);
  EXPECT_TRUE(blink_phase_at(114).cursor_on);   // frame 7
  EXPECT_FALSE(blink_phase_at(115).cursor_on);  // frame 8
  EXPECT_TRUE(blink_phase_at(115).characters_on);
  EXPECT_FALSE(blink_phase_at(228).cursor_on);  // frame 15
  EXPECT_TRUE(blink_phase_at(229).cursor_on);   // frame 16
  EXPECT_TRUE(blink_phase_at(228).characters_on);
  EXPECT_FALSE(blink_phase_at(229).characters_on);
  EXPECT_FALSE(blink_phase_at(457).characters_on);  // frame 31
  EXPECT_TRUE(blink_phase_at(458).characters_on);   // frame 32
  // Over a long run, half on and half off.
  int cursor_on = 0;
  int characters_on = 0;
  for (std::uint64_t ms = 0; ms < 32000; ++ms) {
    cursor_on += blink_phase_at(ms).cursor_on;
    characters_on += blink_phase_at(ms).characters_on;
  }
  EXPECT_NEAR(cursor_on, 16000, 200);
  EXPECT_NEAR(characters_on, 16000, 300);
  // No overflow at the end of time.
  blink_phase_at(std::numeric_limits<std::uint64_t>::max());
}

TEST(Raster, OutOfRangeStateDrawsWithoutReadingPastMemory) {
  Machine m = text_machine();
  m.columns = 255;
  m.rows = 255;
  m.font_height = 16;
  m.cursor_shape = 0x0607;
  m.cursor_column = 254;
  m.cursor_row = 254;
  std::fill(m.text_memory.begin(), m.text_memory.end(), 0xDB);
  RgbImage image = draw(m);
  EXPECT_EQ(image.pixels.size(), 720u * 400u);
  m.rows = 0;
  m.columns = 0;
  image = draw(m);
  EXPECT_EQ(pixel(image, 0, 0), BLACK);
}

// A text screen of that layout, the cursor shown on lines 13-14 (in the
// 16-line font) of row 2, column 4.
Machine laid_out_screen(int columns, int rows, int font_height) {
  Machine m = text_machine();
  m.columns = static_cast<std::uint8_t>(columns);
  m.rows = static_cast<std::uint8_t>(rows);
  m.font_height = static_cast<std::uint8_t>(font_height);
  m.cursor_shape = 0x0607;
  m.cursor_column = 3;
  m.cursor_row = 1;
  return m;
}

// The dump's line-at-a-time DAC numbers, through the DAC, are rasterise's
// pixels: every character, attribute and blink state, the cursor, each text
// layout and its border, mode 13h, in both blink phases.
TEST(Raster, DacLinesThroughTheDacAreTheRasterisedPixels) {
  const auto text_screen = [](int columns, int rows, int font_height) {
    Machine m = laid_out_screen(columns, rows, font_height);
    for (std::size_t i = 0; i < m.text_memory.size(); ++i)
      m.text_memory[i] = static_cast<std::uint8_t>(i * 7 / 2);
    m.attribute_palette[5] = 0x3A;  // a colour through a changed palette register
    m.dac[0] = {0, 0, 10};          // the border
    m.dac[0x3A] = {1, 2, 3};
    return m;
  };
  const struct {
    const char* name;
    Machine machine;
  } screens[] = {
      {"80x25", text_screen(80, 25, 16)},
      {"80x50", text_screen(80, 50, 8)},
      {"40x25", text_screen(40, 25, 16)},
      {"43 rows and a border", text_screen(80, 43, 8)},
      {"blink off",
       [&] {
         Machine m = text_screen(80, 25, 16);
         m.blink_enabled = false;
         return m;
       }()},
      {"mode 13h",
       [] {
         Machine m;
         m.mode = 0x13;
         for (std::size_t i = 0; i < m.dac.size(); ++i)
           m.dac[i] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i / 4), 7};
         for (std::size_t i = 0; i < m.graphics_memory.size(); ++i)
           m.graphics_memory[i] = static_cast<std::uint8_t>(i * 13 / 5);
         return m;
       }()},
  };
  for (const auto& screen : screens) {
    for (const BlinkPhase phase : {BlinkPhase{true, true}, BlinkPhase{false, false}}) {
      const RgbImage image = draw(screen.machine, phase);
      const std::array<Rgb888, DAC_REGISTERS> colours = dac_colours(screen.machine);
      std::vector<std::uint8_t> line(static_cast<std::size_t>(screen_width(screen.machine)));
      ASSERT_EQ(static_cast<int>(line.size()), image.width) << screen.name;
      int differing = 0;
      for (int y = 0; y < image.height; ++y) {
        rasterise_dac_line(screen.machine, VGA_FONTS, phase, y, line.data());
        for (int x = 0; x < image.width; ++x)
          differing += colours[line[static_cast<std::size_t>(x)]] != pixel(image, x, y);
      }
      EXPECT_EQ(differing, 0) << screen.name << (phase.cursor_on ? " shown" : " hidden");
    }
  }
}

// Lines in other numbers are the DAC lines with each register renumbered:
// the text colours and the border of a text screen, every pixel of mode 13h.
TEST(Raster, NumberedLinesAreTheDacLinesRenumbered) {
  std::array<std::uint8_t, DAC_REGISTERS> numbers{};
  for (std::size_t r = 0; r < numbers.size(); ++r) numbers[r] = static_cast<std::uint8_t>((r * 7 + 3) % 256);
  Machine text = text_machine();
  text.rows = 43;  // a border below the last row
  text.font_height = 8;
  for (std::size_t i = 0; i < text.text_memory.size(); ++i)
    text.text_memory[i] = static_cast<std::uint8_t>(i * 5 / 2);
  Machine graphics;
  graphics.mode = 0x13;
  for (std::size_t i = 0; i < graphics.graphics_memory.size(); ++i)
    graphics.graphics_memory[i] = static_cast<std::uint8_t>(i * 13 / 5);
  for (const Machine* machine : {&text, &graphics}) {
    const auto width = static_cast<std::size_t>(screen_width(*machine));
    std::vector<std::uint8_t> dac_line(width);
    std::vector<std::uint8_t> numbered_line(width);
    int differing = 0;
    for (int y = 0; y < screen_height(*machine); ++y) {
      rasterise_dac_line(*machine, VGA_FONTS, BlinkPhase{true, true}, y, dac_line.data());
      rasterise_numbered_line(*machine, VGA_FONTS, BlinkPhase{true, true}, numbers, y, numbered_line.data());
      for (std::size_t x = 0; x < width; ++x) differing += numbered_line[x] != numbers[dac_line[x]];
    }
    EXPECT_EQ(differing, 0) << (machine == &text ? "text" : "mode 13h");
  }
}

// A line marked as repeating the one above is drawn as that one is: on every
// text layout and its border, with blinking cells in both phases and the
// cursor's first and last lines; and the repeats of plain screens are found
// (a blank screen's every line but each row's first, the cursor's edges
// apart), none in mode 13h.
TEST(Raster, LinesMarkedAsRepeatingDrawAsTheLineAbove) {
  const auto text_screen = [](int columns, int rows, int font_height, bool blank) {
    Machine m = laid_out_screen(columns, rows, font_height);
    // Text: a word of letters at the start of two rows in three, in
    // attributes of every kind (blinking ones too); the rest blank.
    for (std::size_t i = 0; i < m.text_memory.size(); i += 2) {
      const std::size_t row = i / 2 / static_cast<std::size_t>(columns);
      const std::size_t column = i / 2 % static_cast<std::size_t>(columns);
      const bool letter = !blank && row % 3 != 2 && column < 10;
      m.text_memory[i] = letter ? static_cast<std::uint8_t>('A' + (row + column) % 26) : 0x20;
      m.text_memory[i + 1] = blank ? 0x07 : static_cast<std::uint8_t>(i * 7 / 4);
    }
    return m;
  };
  Machine graphics;
  graphics.mode = 0x13;
  Machine hidden_cursor = text_screen(80, 25, 16, true);
  hidden_cursor.cursor_shape = 0x2607;
  Machine cursor_from_the_top = text_screen(80, 25, 16, false);
  cursor_from_the_top.cursor_shape = 0x000F;
  const struct {
    const char* name;
    Machine machine;
    int repeating;  // lines marked in the first phase; -1: not counted
  } screens[] = {
      {"blank, the cursor hidden", hidden_cursor, 400 - 25},
      {"blank, the cursor on lines 13-14 of row 2", text_screen(80, 25, 16, true), 400 - 25 - 2},
      {"80x25", text_screen(80, 25, 16, false), -1},
      {"80x50", text_screen(80, 50, 8, false), -1},
      {"40x25", text_screen(40, 25, 16, false), -1},
      {"43 rows of 9 lines and a border of 13", text_screen(80, 43, 8, true), 43 * 8 - 2 + 12},
      {"the cursor from the top line", cursor_from_the_top, -1},
      {"mode 13h", graphics, 0},
  };
  for (const auto& screen : screens) {
    for (const BlinkPhase phase : {BlinkPhase{true, true}, BlinkPhase{false, false}}) {
      const std::vector<bool> repeats = lines_repeating_above(screen.machine, VGA_FONTS, phase);
      ASSERT_EQ(static_cast<int>(repeats.size()), screen_height(screen.machine)) << screen.name;
      const auto width = static_cast<std::size_t>(screen_width(screen.machine));
      std::vector<std::uint8_t> above(width);
      std::vector<std::uint8_t> line(width);
      int repeating = 0;
      int differing = 0;
      for (int y = 0; y < screen_height(screen.machine); ++y) {
        std::swap(above, line);
        rasterise_dac_line(screen.machine, VGA_FONTS, phase, y, line.data());
        if (!repeats[static_cast<std::size_t>(y)]) continue;
        ++repeating;
        differing += y == 0 || line != above;
      }
      EXPECT_EQ(differing, 0) << screen.name << (phase.cursor_on ? " shown" : " hidden");
      if (phase.cursor_on && screen.repeating >= 0) {
        EXPECT_EQ(repeating, screen.repeating) << screen.name;
      }
      if (screen.repeating < 0) {
        EXPECT_GT(repeating, 0) << screen.name;
      }
    }
  }
}

}  // namespace
}  // namespace pc
