// Display hardware access beside the console: BIOS mode and cursor shape,
// the DAC registers, and copies into text memory.
#pragma once

#include <cstdint>

// A constant block of text-screen cells in the layout of colour text memory:
// character, attribute, 80 cells a row, row 1 first.
struct ScreenImage {
  const std::uint8_t* bytes;
  std::uint16_t size;
};

// One VGA colour register: red, green, blue (the DAC keeps 6 bits of each).
struct DacColour {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

void set_display_mode(std::uint8_t mode);
void set_cursor_shape(std::uint16_t shape);
DacColour dac_read_register(std::uint8_t index);
void dac_write_register(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void copy_to_text_memory(const ScreenImage& image, std::uint16_t count);

// The graphics window at A000h (65,536 bytes; offset 320 * y + x in mode 13h).
std::uint8_t* graphics_memory();
