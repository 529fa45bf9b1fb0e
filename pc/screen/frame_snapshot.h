// What the last frame showed, kept to tell whether a new frame would differ.
//
// A frame depends on the visible part of a memory window, the DAC, the
// attribute palette and blink setting, the mode, font height, cursor and the
// blink phase. The window and the page draw a new frame only when one of
// them changed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/machine/machine.h"
#include "pc/screen/raster.h"

namespace pc {

class FrameSnapshot {
 public:
  enum class Change {
    none,         // the frame would be the last one again
    blink_phase,  // only what blinks differs: the screen is as it was
    picture,      // the screen itself changed (memory, colours, mode, cursor)
  };
  // How a frame of `machine` at `phase` would differ from the one
  // remembered; remembers it.
  Change take(const Machine& machine, BlinkPhase phase);
  // The phase of the frame taken last, with what does not show taken as off:
  // the same picture always has the same phase, whatever the clock says.
  [[nodiscard]] BlinkPhase shown_phase() const { return {phase_.cursor_on, phase_.characters_on}; }
  // Forgets the frame, so the next take() reports a picture change.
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
    std::array<std::uint8_t, 16> attribute_palette{};
    std::array<Rgb666, DAC_REGISTERS> dac{};
    friend bool operator==(const Registers&, const Registers&) = default;
  };
  // The phase as far as it shows: only a shown cursor and blinking cells have one.
  struct ShownPhase {
    bool cursor_on = false;
    bool characters_on = false;
    friend bool operator==(const ShownPhase&, const ShownPhase&) = default;
  };
  static Registers registers_of(const Machine& machine);
  static ShownPhase shown_phase(const Machine& machine, BlinkPhase phase);

  bool valid_ = false;
  Registers registers_;
  ShownPhase phase_;
  std::vector<std::uint8_t> memory_;
};

// The bytes of the memory window the screen shows: the text cells of the
// visible rows, or the 64,000 pixels of mode 13h.
std::size_t visible_memory_bytes(const Machine& machine);
const std::uint8_t* visible_memory(const Machine& machine);

// True when the cursor or a character with attribute bit 7 blinks on the
// screen, so that the picture changes with the blink phase alone.
bool something_blinks(const Machine& machine);

}  // namespace pc
