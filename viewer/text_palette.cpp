// The 16 text colours as DAC registers.
//
// In the colour text modes the attribute controller routes each text colour
// 0-15 through its palette registers to one DAC register; TEXT_DAC_INDEX is
// that routing as the BIOS sets it up. Every read and write goes through the
// display layer's port sequences (3C7h/3C8h + three 3C9h accesses), so each
// one shows in the trace as a dac-read or dac-write line.
//
// Components are passed on as read and written as computed: nothing masks
// them or tests their range. While a fade runs, its state lives in the DAC
// registers themselves; the only copy in memory is SavedPalette.
#include "viewer/text_palette.h"

#include "console/console.h"

// clang-format off
const std::array<std::uint8_t, 16> TEXT_DAC_INDEX{
//  0  1  2  3  4  5   6  7   8   9  10  11  12  13  14  15   text colour
    0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63,   // DAC register
};
// clang-format on

std::array<DacColour, 16> SavedPalette{};

namespace {

constexpr std::uint32_t RESTORE_PAUSE_MS = 20;
constexpr std::uint32_t FADE_STEP_MS = 30;
constexpr int FADE_STEPS = 64;
constexpr std::uint8_t TEXT_COLOURS = 16;

// The register of a text colour. For a colour above 15 (no caller passes
// one) only its low four bits count, as only four bits of
// an attribute reach the attribute controller's palette. So the lookup never
// leaves the table, and colour 16 + c stands for colour c.
std::uint8_t dac_index(std::uint8_t colour) {
  return TEXT_DAC_INDEX[colour & 0x0F];
}

}  // namespace

DacColour dac_get(std::uint8_t colour) {
  return dac_read_register(dac_index(colour));
}

void dac_put(std::uint8_t colour, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  dac_write_register(dac_index(colour), red, green, blue);
}

void palette_save() {
  for (std::uint8_t colour = 0; colour < TEXT_COLOURS; ++colour) SavedPalette[colour] = dac_get(colour);
}

void palette_restore() {
  pause_ms(RESTORE_PAUSE_MS);
  for (std::uint8_t colour = 0; colour < TEXT_COLOURS; ++colour) {
    const DacColour& saved = SavedPalette[colour];
    dac_put(colour, saved.red, saved.green, saved.blue);
  }
}

void palette_black() {
  for (std::uint8_t colour = 0; colour < TEXT_COLOURS; ++colour) dac_put(colour, 0, 0, 0);
}

namespace {

std::uint8_t one_towards_black(std::uint8_t component) {
  return component > 0 ? static_cast<std::uint8_t>(component - 1) : component;
}

// Unsigned 8-bit comparison: below the saved value, so never past 255.
std::uint8_t one_towards(std::uint8_t component, std::uint8_t saved) {
  return component < saved ? static_cast<std::uint8_t>(component + 1) : component;
}

}  // namespace

// Every step pauses first, then reads, changes and writes each colour in
// turn; all 64 steps run even when the colours arrived long before.
void fade_out() {
  for (int step = 1; step <= FADE_STEPS; ++step) {
    pause_ms(FADE_STEP_MS);
    for (std::uint8_t colour = 0; colour < TEXT_COLOURS; ++colour) {
      const DacColour now = dac_get(colour);
      dac_put(colour, one_towards_black(now.red), one_towards_black(now.green), one_towards_black(now.blue));
    }
  }
}

void fade_in() {
  for (int step = 1; step <= FADE_STEPS; ++step) {
    pause_ms(FADE_STEP_MS);
    for (std::uint8_t colour = 0; colour < TEXT_COLOURS; ++colour) {
      const DacColour now = dac_get(colour);
      const DacColour& saved = SavedPalette[colour];
      dac_put(colour, one_towards(now.red, saved.red), one_towards(now.green, saved.green),
              one_towards(now.blue, saved.blue));
    }
  }
}
