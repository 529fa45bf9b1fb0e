// The viewer's one pass: a faded text introduction, the logo screen, the
// prompt for a picture path, the picture in mode 13h, one key, back to text.
#include "viewer/viewer.h"

#include "console/console.h"
#include "console/display.h"
#include "console/file_services.h"
#include "viewer/logo_screen.h"
#include "viewer/picture.h"
#include "viewer/text_palette.h"

std::string PicturePath;
std::uint8_t* PictureBuffer = nullptr;

namespace {

// Bit 5 of the start line switches the text cursor off.
constexpr std::uint16_t HIDDEN_CURSOR = 0x2607;
// Start line 5, end line 6: the shape the viewer leaves, not the BIOS's 0607h.
constexpr std::uint16_t VIEWER_CURSOR = 0x0506;

constexpr std::size_t PICTURE_PATH_MAX = 255;

// Columns 8-69 of row 10.
const std::string TITLE = "    Picture Show for the VGA : 320 x 200 pixels in 256 colours";
const std::string CREDIT = "                         Coding by : Ve. Rurize";
const std::string PROMPT = "Enter full path and name of .PCX File : ";

void write_line(const std::string& text) {
  put_text(text);
  check_io();
}

void line_end() {
  new_line();
  check_io();
}

}  // namespace

void hide_cursor() {
  set_cursor_shape(HIDDEN_CURSOR);
}

void restore_cursor() {
  set_cursor_shape(VIEWER_CURSOR);
}

void run_viewer() {
  console_start();
  hide_cursor();
  clear_window();
  move_cursor(8, 10);
  set_text_colour(8);

  // A short flash of colours 1 and 2 in dark grey, seen where the cleared
  // screen's background is one of them.
  palette_save();
  palette_restore();
  dac_put(1, 21, 21, 21);
  dac_put(2, 21, 21, 21);
  palette_restore();

  write_line(TITLE);
  for (int i = 0; i < 4; ++i) line_end();
  write_line(CREDIT);
  line_end();
  pause_ms(800);

  fade_out();
  palette_black();
  clear_window();
  fade_in();

  copy_to_text_memory(LOGO_SCREEN, 4000);
  set_text_colour(2);
  move_cursor(2, 24);
  write_line(PROMPT);
  PicturePath = get_line(PICTURE_PATH_MAX);
  check_io();

  PictureBuffer = static_cast<std::uint8_t*>(allocate_block(PICTURE_BUFFER_BYTES));
  show_picture();
  take_key();

  select_text_mode(3);
  restore_cursor();
  end_program(0);
}
