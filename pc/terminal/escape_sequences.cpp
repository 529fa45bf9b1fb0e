#include "pc/terminal/escape_sequences.h"

#include "pc/terminal/decimal.h"

namespace pc::terminal {
namespace {

constexpr std::string_view CSI = "\x1b[";
constexpr std::string_view DCS = "\x1bP";
constexpr std::string_view APC = "\x1b_";
constexpr std::string_view ST = "\x1b\\";
constexpr char CAN = '\x18';
constexpr char BEL = '\a';

void append_parameter(std::string& out, int value) {
  append_number(out, static_cast<unsigned>(value));
}

// CSI Pn <final>
void append_csi(std::string& out, int value, char final_byte) {
  out += CSI;
  append_parameter(out, value);
  out += final_byte;
}

// CSI Pn ; Pn <final>
void append_csi(std::string& out, int first, int second, char final_byte) {
  out += CSI;
  append_parameter(out, first);
  out += ';';
  append_parameter(out, second);
  out += final_byte;
}

// CSI ? Pm <final>
void append_private_mode(std::string& out, PrivateMode mode, char final_byte) {
  out += CSI;
  out += '?';
  append_number(out, static_cast<unsigned>(mode));
  out += final_byte;
}

// CSI <selector> ; 2 ; Pr ; Pg ; Pb m
void append_rgb(std::string& out, std::string_view selector, Rgb888 colour) {
  out += CSI;
  out += selector;
  out += ";2;";
  append_number(out, colour.red);
  out += ';';
  append_number(out, colour.green);
  out += ';';
  append_number(out, colour.blue);
  out += 'm';
}

// CSI <selector> ; 5 ; Ps m
void append_indexed(std::string& out, std::string_view selector, std::uint8_t index) {
  out += CSI;
  out += selector;
  out += ";5;";
  append_number(out, index);
  out += 'm';
}

}  // namespace

void append_mode_set(std::string& out, PrivateMode mode) {
  append_private_mode(out, mode, 'h');
}

void append_mode_reset(std::string& out, PrivateMode mode) {
  append_private_mode(out, mode, 'l');
}

void append_numeric_keypad(std::string& out) {
  out += ESCAPE;
  out += '>';
}

void append_cursor_home(std::string& out) {
  out += CSI;
  out += 'H';
}

void append_cursor_to_row(std::string& out, int row) {
  append_csi(out, row, 'H');
}

void append_cursor_position(std::string& out, int row, int column) {
  append_csi(out, row, column, 'H');
}

void append_cursor_forward(std::string& out, int columns) {
  if (columns == 1) {
    out += CSI;
    out += 'C';
  } else {
    append_csi(out, columns, 'C');
  }
}

void append_cursor_shape(std::string& out, CursorShape shape) {
  out += CSI;
  append_number(out, static_cast<unsigned>(shape));
  out += " q";
}

void append_default_colours(std::string& out) {
  append_csi(out, 0, 'm');
}

void append_foreground_rgb(std::string& out, Rgb888 colour) {
  append_rgb(out, "38", colour);
}

void append_background_rgb(std::string& out, Rgb888 colour) {
  append_rgb(out, "48", colour);
}

void append_foreground_256(std::string& out, std::uint8_t index) {
  append_indexed(out, "38", index);
}

void append_background_256(std::string& out, std::uint8_t index) {
  append_indexed(out, "48", index);
}

void append_erase_display(std::string& out) {
  append_csi(out, 2, 'J');
}

void append_erase_line(std::string& out) {
  append_csi(out, 2, 'K');
}

void append_erase_characters(std::string& out, int count) {
  append_csi(out, count, 'X');
}

void append_delete_lines(std::string& out, int count) {
  append_csi(out, count, 'M');
}

void append_scroll_region(std::string& out, int top, int bottom) {
  append_csi(out, top, bottom, 'r');
}

void append_whole_screen_scroll_region(std::string& out) {
  out += CSI;
  out += 'r';
}

void append_resize_request(std::string& out, int rows, int columns) {
  out += CSI;
  out += "8;";
  append_parameter(out, rows);
  out += ';';
  append_parameter(out, columns);
  out += 't';
}

void append_device_attributes_query(std::string& out) {
  out += CSI;
  out += 'c';
}

void append_colour_registers_query(std::string& out) {
  out += CSI;
  out += "?1;1;0S";
}

void append_sixel_geometry_query(std::string& out, bool largest) {
  out += CSI;
  out += largest ? "?2;4;0S" : "?2;1;0S";
}

void append_colour_registers_request(std::string& out, int count) {
  out += CSI;
  out += "?1;3;";
  append_parameter(out, count);
  out += 'S';
}

void append_cell_size_query(std::string& out) {
  append_csi(out, 16, 't');
}

void append_bell(std::string& out) {
  out += BEL;
}

void append_string_terminator(std::string& out) {
  out += ST;
}

void append_string_cancel(std::string& out) {
  out += CAN;
  out += ST;
}

void append_sixel_start(std::string& out) {
  out += DCS;
  out += "0;1;0q";
}

void append_kitty_command(std::string& out, std::string_view control, std::string_view payload) {
  out += APC;
  out += 'G';
  out += control;
  if (!payload.empty()) {
    out += ';';
    out += payload;
  }
  out += ST;
}

void append_tmux_passthrough(std::string& out, std::string_view sequences) {
  // tmux never sees a string sequence bare, which it would take for a title,
  // nor two in one passthrough.
  for (std::size_t at = 0; at < sequences.size();) {
    const std::size_t terminator = sequences.find(ST, at);
    const std::size_t end = terminator == std::string_view::npos ? sequences.size() : terminator + ST.size();
    out += DCS;
    out += "tmux;";
    for (const char byte : sequences.substr(at, end - at)) {
      if (byte == ESCAPE) out += ESCAPE;
      out += byte;
    }
    out += ST;
    at = end;
  }
}

}  // namespace pc::terminal
