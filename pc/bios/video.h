// BIOS video services (interrupt 10h) of a VGA BIOS, as the programs use them.
//
// Positions are the BIOS's own: column and row from 0. Every call gives the
// front end its turn (service_turn, host/services/services.h), so what it changed is shown in time.
#pragma once

#include <cstdint>

namespace pc {

// Function 00h: set mode 03h (80x25 colour text) or 13h (320x200, 256 colours).
// Loads the mode's default DAC and attribute palette, blink on, cursor 0607h
// at 0,0; clears the mode's memory window unless bit 7 of `mode` is set.
// Other modes are taken as 03h.
void bios_set_mode(std::uint8_t mode);

// The state the BIOS leaves at power-on: `mode` set (03h or 13h, untraced),
// and in a text mode the screen blank in `attribute`.
void bios_power_on_video(std::uint8_t mode, std::uint8_t attribute);

// Function 0Fh: the current mode.
std::uint8_t bios_video_mode();

// Function 11h, AL=12h: load the 8x8 font in a text mode: 80x50, cursor shape
// 0607h, memory and cursor position unchanged.
void bios_load_8x8_font();

// Function 01h: cursor shape. High byte start line (bit 5 hides the cursor), low byte end line.
void bios_set_cursor_shape(std::uint16_t shape);

// Function 02h: cursor position.
void bios_set_cursor_position(std::uint8_t column, std::uint8_t row);
// The same without the front end's turn, for a console that moves the cursor
// as it writes and gives the turn once the write is done.
void bios_store_cursor_position(std::uint8_t column, std::uint8_t row);

// Function 03h: cursor position.
struct BiosCursor {
  std::uint8_t column;
  std::uint8_t row;
  friend bool operator==(const BiosCursor&, const BiosCursor&) = default;
};
BiosCursor bios_cursor_position();

// The BIOS data area's screen size: columns (40:4Ah) and rows (40:84h + 1).
std::uint8_t bios_columns();
std::uint8_t bios_rows();

// Function 08h: the attribute of the cell under the cursor (text modes; 0 in graphics modes).
std::uint8_t bios_attribute_at_cursor();

// Function 06h: scroll the window (left, top)-(right, bottom) up by `lines`
// rows; the rows that come in are blanks in `attribute`. 0 lines blanks the window.
void bios_scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t left, std::uint8_t top,
                    std::uint8_t right, std::uint8_t bottom);

// Function 0Eh: teletype output of one character at the cursor (carriage
// return, line feed, backspace and bell act; text modes keep the cell's
// attribute; mode 13h draws the 8x8 glyph in colour 7).
void bios_teletype(std::uint8_t character);

// The speaker's beep (what the bell character sounds).
void speaker_beep();

// The text window's contents, for direct writes (segment B800h).
std::uint8_t* text_window();
// The graphics window (segment A000h), 65,536 bytes.
std::uint8_t* graphics_window();

// A block copy into the text window from `offset`, as a program's string move does;
// traced as copy-text. Bytes past the window's end are not written.
void copy_to_text_window(std::uint16_t offset, const std::uint8_t* source, std::uint16_t count);

}  // namespace pc
