// What the last frame showed, kept to tell whether a new frame would differ.
//
// A frame depends on the visible part of a memory window, the DAC, the
// attribute palette and blink setting, the mode, font height, cursor and the
// blink phase. The window draws a new frame only when one of them changed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "pc/raster.h"

namespace pc::window {

class FrameSnapshot {
 public:
  // True when a frame of `machine` at `phase` would differ from the one
  // remembered; remembers it.
  bool take(const Machine& machine, BlinkPhase phase);
  // Forgets the frame, so the next take() reports a change.
  void forget() { valid_ = false; }

 private:
  struct Registers {
    std::uint8_t mode = 0;
    std::uint8_t columns = 0;
    std::uint8_t rows = 0;
    std::uint8_t font_height = 0;
    std::uint8_t cursor_column = 0;
    std::uint8_t cursor_row = 0;
    std::uint16_t cursor_shape = 0;
    bool blink_enabled = false;
    bool cursor_on = false;
    bool characters_on = false;
    std::array<std::uint8_t, 16> attribute_palette{};
    std::array<Rgb666, DAC_REGISTERS> dac{};
    friend bool operator==(const Registers&, const Registers&) = default;
  };
  static Registers registers_of(const Machine& machine, BlinkPhase phase);

  bool valid_ = false;
  Registers registers_;
  std::vector<std::uint8_t> memory_;
};

// The bytes of the memory window the screen shows: the text cells of the
// visible rows, or the 64,000 pixels of mode 13h.
std::size_t visible_memory_bytes(const Machine& machine);
const std::uint8_t* visible_memory(const Machine& machine);

// True when the cursor or a character with attribute bit 7 blinks on the
// screen, so that the picture changes with the blink phase alone.
bool something_blinks(const Machine& machine);

}  // namespace pc::window
