#include "pc/terminal/escape_sequences.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pc::terminal {
namespace {

struct Case {
  const char* sequence;
  void (*append)(std::string& out);
  std::string_view expected;
};

// Each sequence as the terminal must get it: a wrong parameter or final byte
// is a different command, or none, to the terminal.
const Case CASES[] = {
    {"DECSET synchronized output",
     [](std::string& out) { append_mode_set(out, PrivateMode::synchronized_output); }, "\x1b[?2026h"},
    {"DECRST autowrap", [](std::string& out) { append_mode_reset(out, PrivateMode::autowrap); }, "\x1b[?7l"},
    {"DECRST cursor keys",
     [](std::string& out) { append_mode_reset(out, PrivateMode::application_cursor_keys); }, "\x1b[?1l"},
    {"DECSET cursor shown", [](std::string& out) { append_mode_set(out, PrivateMode::cursor_shown); },
     "\x1b[?25h"},
    {"DECRST sixel cursor",
     [](std::string& out) { append_mode_reset(out, PrivateMode::sixel_cursor_beside); }, "\x1b[?8452l"},
    {"DECRST mouse",
     [](std::string& out) {
       append_mode_reset(out, PrivateMode::mouse_clicks);
       append_mode_reset(out, PrivateMode::mouse_drags);
       append_mode_reset(out, PrivateMode::mouse_motion);
       append_mode_reset(out, PrivateMode::mouse_sgr);
     },
     "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l"},
    {"DECKPNM", append_numeric_keypad, "\x1b>"},
    {"CUP home", append_cursor_home, "\x1b[H"},
    {"CUP row", [](std::string& out) { append_cursor_to_row(out, 15); }, "\x1b[15H"},
    {"CUP", [](std::string& out) { append_cursor_position(out, 11, 1); }, "\x1b[11;1H"},
    {"CUF 1", [](std::string& out) { append_cursor_forward(out, 1); }, "\x1b[C"},
    {"CUF", [](std::string& out) { append_cursor_forward(out, 49); }, "\x1b[49C"},
    {"DECSCUSR default", [](std::string& out) { append_cursor_shape(out, CursorShape::terminal_default); },
     "\x1b[0 q"},
    {"DECSCUSR block", [](std::string& out) { append_cursor_shape(out, CursorShape::blinking_block); },
     "\x1b[1 q"},
    {"DECSCUSR underline",
     [](std::string& out) { append_cursor_shape(out, CursorShape::blinking_underline); }, "\x1b[3 q"},
    {"SGR 0", append_default_colours, "\x1b[0m"},
    {"SGR 38;2",
     [](std::string& out) {
       append_foreground_rgb(out, Rgb888{170, 0, 255});
     },
     "\x1b[38;2;170;0;255m"},
    {"SGR 48;2",
     [](std::string& out) {
       append_background_rgb(out, Rgb888{0, 5, 40});
     },
     "\x1b[48;2;0;5;40m"},
    {"SGR 38;5", [](std::string& out) { append_foreground_256(out, 124); }, "\x1b[38;5;124m"},
    {"SGR 48;5", [](std::string& out) { append_background_256(out, 16); }, "\x1b[48;5;16m"},
    {"ED", append_erase_display, "\x1b[2J"},
    {"EL", append_erase_line, "\x1b[2K"},
    {"ECH", [](std::string& out) { append_erase_characters(out, 100); }, "\x1b[100X"},
    {"DL", [](std::string& out) { append_delete_lines(out, 2); }, "\x1b[2M"},
    {"DECSTBM", [](std::string& out) { append_scroll_region(out, 28, 32); }, "\x1b[28;32r"},
    {"DECSTBM whole", append_whole_screen_scroll_region, "\x1b[r"},
    {"XTWINOPS resize", [](std::string& out) { append_resize_request(out, 50, 80); }, "\x1b[8;50;80t"},
    {"DA1", append_device_attributes_query, "\x1b[c"},
    {"XTSMGRAPHICS read", append_colour_registers_query, "\x1b[?1;1;0S"},
    {"XTSMGRAPHICS geometry", [](std::string& out) { append_sixel_geometry_query(out, false); },
     "\x1b[?2;1;0S"},
    {"XTSMGRAPHICS largest geometry", [](std::string& out) { append_sixel_geometry_query(out, true); },
     "\x1b[?2;4;0S"},
    {"XTSMGRAPHICS set", [](std::string& out) { append_colour_registers_request(out, 256); },
     "\x1b[?1;3;256S"},
    {"XTWINOPS cell size", append_cell_size_query, "\x1b[16t"},
    {"BEL", append_bell, "\a"},
    {"ST", append_string_terminator, "\x1b\\"},
    {"CAN ST", append_string_cancel, "\x18\x1b\\"},
    {"sixel start", append_sixel_start, "\x1bP0;1;0q"},
    {"kitty", [](std::string& out) { append_kitty_command(out, "a=T,m=1", "AAAA"); },
     "\x1b_Ga=T,m=1;AAAA\x1b\\"},
    {"kitty without payload", [](std::string& out) { append_kitty_command(out, "a=d,d=i,i=1", ""); },
     "\x1b_Ga=d,d=i,i=1\x1b\\"},
    {"tmux passthrough", [](std::string& out) { append_tmux_passthrough(out, "\x1bPq#0\x1b\\"); },
     "\x1bPtmux;\x1b\x1bPq#0\x1b\x1b\\\x1b\\"},
    // Each string by itself: tmux passes one a passthrough through.
    {"tmux passthrough of several",
     [](std::string& out) {
       append_tmux_passthrough(out, "\x1b[?8452h\x1bPq\x1b\\\x1b_Ga\x1b\\\x1b[?8452l");
     },
     "\x1bPtmux;\x1b\x1b[?8452h\x1b\x1bPq\x1b\x1b\\\x1b\\"
     "\x1bPtmux;\x1b\x1b_Ga\x1b\x1b\\\x1b\\"
     "\x1bPtmux;\x1b\x1b[?8452l\x1b\\"},
};

TEST(EscapeSequences, EachAsTheTerminalMustGetIt) {
  for (const Case& c : CASES) {
    std::string out = "before";
    c.append(out);
    EXPECT_EQ(out, "before" + std::string(c.expected)) << c.sequence;
  }
}

}  // namespace
}  // namespace pc::terminal
