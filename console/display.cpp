// Display hardware beside the console: BIOS video functions, the DAC ports,
// and block copies into text memory.
#include "console/display.h"

#include <algorithm>

#include "pc/bios/io_ports.h"
#include "pc/bios/video.h"
#include "pc/vga/dac.h"

void set_display_mode(std::uint8_t mode) {
  pc::bios_set_mode(mode);
}

void set_cursor_shape(std::uint16_t shape) {
  pc::bios_set_cursor_shape(shape);
}

DacColour dac_read_register(std::uint8_t index) {
  pc::port_out(pc::DAC_READ_INDEX_PORT, index);
  const std::uint8_t red = pc::port_in(pc::DAC_DATA_PORT);
  const std::uint8_t green = pc::port_in(pc::DAC_DATA_PORT);
  const std::uint8_t blue = pc::port_in(pc::DAC_DATA_PORT);
  return {red, green, blue};
}

void dac_write_register(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  pc::port_out(pc::DAC_WRITE_INDEX_PORT, index);
  pc::port_out(pc::DAC_DATA_PORT, red);
  pc::port_out(pc::DAC_DATA_PORT, green);
  pc::port_out(pc::DAC_DATA_PORT, blue);
}

void copy_to_text_memory(const ScreenImage& image, std::uint16_t count) {
  pc::copy_to_text_window(0, image.bytes, std::min(count, image.size));
}

std::uint8_t* graphics_memory() {
  return pc::graphics_window();
}
