// The viewer's picture step: mode 13h, the PCX file loaded into the
// PictureBuffer, its run-length-encoded rows decoded into the graphics window.
#pragma once

#include <cstdint>
#include <string>

void show_picture();
void load_picture(std::string path, std::uint8_t* buffer);
void draw_picture(std::uint16_t x, std::uint16_t y, const std::uint8_t* picture);
void decode_row(std::int16_t width, std::uint16_t& source, std::uint16_t row_start,
                const std::uint8_t* picture);
