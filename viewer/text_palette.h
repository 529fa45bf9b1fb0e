// The 16 text colours as DAC registers: read, write, save, restore, fades.
#pragma once

#include <array>
#include <cstdint>

#include "console/display.h"

extern const std::array<std::uint8_t, 16> TEXT_DAC_INDEX;
extern std::array<DacColour, 16> SavedPalette;

DacColour dac_get(std::uint8_t colour);
void dac_put(std::uint8_t colour, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void palette_save();
void palette_restore();
void palette_black();
void fade_out();
void fade_in();
