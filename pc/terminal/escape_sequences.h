// Every escape sequence the terminal front end sends, one procedure each,
// appended to the bytes on their way to the terminal. Numbers are decimal
// parameters; rows and columns count from 1, as the terminal counts.
//
// The sequences are those of the VT100 family as xterm extends them:
//   CSI  ESC [     control sequence
//   DCS  ESC P     device control string, ended by ST
//   APC  ESC _     application program command, ended by ST
//   ST   ESC \     string terminator
// Foreground and background colours go out as separate SGR sequences: some
// terminals mishandle both in one.
//
// Pure: no terminal is touched. The key decoder (key_decoder.h) and the
// answer reader (capabilities.h) read what the terminal sends by their own
// grammar; ESCAPE is the one byte they share with this file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/vga/colour.h"

namespace pc::terminal {

inline constexpr char ESCAPE = '\x1b';

// DEC private modes, set by CSI ? Pm h and reset by CSI ? Pm l.
enum class PrivateMode : unsigned {
  application_cursor_keys = 1,  // DECCKM: the arrow keys as SS3 A-D
  autowrap = 7,                 // DECAWM: writing in the last column wraps to the next line
  cursor_shown = 25,            // DECTCEM
  mouse_clicks = 1000,          // mouse reports of buttons pressed and released
  mouse_drags = 1002,           // ... and of motion with a button down
  mouse_motion = 1003,          // ... and of any motion
  mouse_sgr = 1006,             // mouse reports in the SGR form
  synchronized_output = 2026,   // the terminal shows nothing of a frame until it is whole
  sixel_cursor_beside = 8452,   // the cursor beside a sixel picture rather than under it
};

// CSI ? Pm h   DEC private mode set (DECSET)
void append_mode_set(std::string& out, PrivateMode mode);
// CSI ? Pm l   DEC private mode reset (DECRST)
void append_mode_reset(std::string& out, PrivateMode mode);
// ESC >        numeric keypad (DECKPNM)
void append_numeric_keypad(std::string& out);

// CSI H        cursor to row 1, column 1 (CUP with both left out)
void append_cursor_home(std::string& out);
// CSI Pr H     cursor to row Pr, column 1 (CUP with the column left out)
void append_cursor_to_row(std::string& out, int row);
// CSI Pr ; Pc H   cursor position (CUP)
void append_cursor_position(std::string& out, int row, int column);
// CSI Pn C     cursor forward Pn columns (CUF), Pn left out for 1
void append_cursor_forward(std::string& out, int columns);

// The cursor's shape, the parameter of DECSCUSR.
enum class CursorShape : unsigned { terminal_default = 0, blinking_block = 1, blinking_underline = 3 };
// CSI Ps SP q  cursor shape (DECSCUSR)
void append_cursor_shape(std::string& out, CursorShape shape);

// CSI 0 m      default colours and attributes (SGR 0)
void append_default_colours(std::string& out);
// CSI 38 ; 2 ; Pr ; Pg ; Pb m   24-bit foreground (SGR 38)
void append_foreground_rgb(std::string& out, Rgb888 colour);
// CSI 48 ; 2 ; Pr ; Pg ; Pb m   24-bit background (SGR 48)
void append_background_rgb(std::string& out, Rgb888 colour);
// CSI 38 ; 5 ; Ps m   foreground from the 256-colour palette (SGR 38)
void append_foreground_256(std::string& out, std::uint8_t index);
// CSI 48 ; 5 ; Ps m   background from the 256-colour palette (SGR 48)
void append_background_256(std::string& out, std::uint8_t index);

// CSI 2 J      erase the whole display (ED), in the current background
void append_erase_display(std::string& out);
// CSI 2 K      erase the cursor's whole line (EL)
void append_erase_line(std::string& out);
// CSI Pn X     erase Pn characters from the cursor (ECH), in the current background
void append_erase_characters(std::string& out, int count);
// CSI Pn M     delete Pn lines at the cursor (DL): the lines below move up
void append_delete_lines(std::string& out, int count);
// CSI Pt ; Pb r   scroll region rows Pt to Pb (DECSTBM); the cursor goes home
void append_scroll_region(std::string& out, int top, int bottom);
// CSI r        scroll region the whole screen (DECSTBM with both left out)
void append_whole_screen_scroll_region(std::string& out);

// CSI 8 ; Ph ; Pw t   ask for a terminal of Ph rows and Pw columns (XTWINOPS 8)
void append_resize_request(std::string& out, int rows, int columns);

// CSI c        primary device attributes (DA1) -> CSI ? Pm... c
void append_device_attributes_query(std::string& out);
// CSI ? 1 ; 1 ; 0 S   number of sixel colour registers (XTSMGRAPHICS) -> CSI ? 1 ; 0 ; Pv S
// (xterm answers a read only with the third number there)
void append_colour_registers_query(std::string& out);
// CSI ? 2 ; 1 ; 0 S   the current sixel geometry (XTSMGRAPHICS) -> CSI ? 2 ; 0 ; Pw ; Ph S
// CSI ? 2 ; 4 ; 0 S   the largest sixel geometry the terminal allows, `largest`
void append_sixel_geometry_query(std::string& out, bool largest);
// CSI ? 1 ; 3 ; Pv S   the number of sixel colour registers set to Pv (XTSMGRAPHICS)
void append_colour_registers_request(std::string& out, int count);
// CSI 16 t     cell size in pixels (XTWINOPS 16) -> CSI 6 ; Ph ; Pw t
void append_cell_size_query(std::string& out);

// BEL          the bell
void append_bell(std::string& out);
// ESC \        string terminator (ST), the end of a DCS or APC
void append_string_terminator(std::string& out);
// CAN ESC \    a DCS or APC cut short ended (CAN), then ST for terminals that wait for one
void append_string_cancel(std::string& out);
// DCS 0 ; 1 ; 0 q   sixel picture start; pixels no colour register paints stay as
//                   they are (P2 = 1). The sixel data and ST follow (pixel_output.h).
void append_sixel_start(std::string& out);
// APC G Pcontrol ; Ppayload ST   kitty graphics command; no ';' when the payload is empty
void append_kitty_command(std::string& out, std::string_view control, std::string_view payload);
// DCS tmux ; Ps ST   Ps passed through tmux to its terminal, each ESC in it
//                    doubled; each string sequence of `sequences` (up to and
//                    with its ST) wrapped by itself, and what follows the last
void append_tmux_passthrough(std::string& out, std::string_view sequences);

}  // namespace pc::terminal
