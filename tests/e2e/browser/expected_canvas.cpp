// What the page's canvas shows for a screen: expected_canvas SCREEN_PNG WIDTH
// HEIGHT OUT_PNG writes the canvas of WIDTH x HEIGHT pixels that shows
// SCREEN_PNG (a dump's screen.png, one pixel a dot) as the window does: in
// its 4:3 letterbox, scaled by the window's scaler, black around.
// browser_page_test.py compares the canvas of the page with it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/screen/scaling.h"
#include "tests/e2e/window/x_session.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: expected_canvas SCREEN_PNG WIDTH HEIGHT OUT_PNG\n");
    return 64;
  }
  const std::optional<pc::RgbImage> screen = window_e2e::read_png(argv[1]);
  if (!screen) {
    std::fprintf(stderr, "expected_canvas: cannot read %s\n", argv[1]);
    return 66;
  }
  const pc::Size canvas{std::atoi(argv[2]), std::atoi(argv[3])};
  if (canvas.width <= 0 || canvas.height <= 0) {
    std::fprintf(stderr, "expected_canvas: no canvas of %s x %s pixels\n", argv[2], argv[3]);
    return 64;
  }
  const pc::Rect picture = pc::picture_rect(canvas);
  const pc::RgbImage scaled = pc::scale_screen(*screen, {picture.width, picture.height});
  pc::RgbImage out;
  out.width = canvas.width;
  out.height = canvas.height;
  out.pixels.resize(static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      out.pixels[static_cast<std::size_t>(picture.y + y) * static_cast<std::size_t>(canvas.width) +
                 static_cast<std::size_t>(picture.x + x)] =
          scaled.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                        static_cast<std::size_t>(x)];
    }
  }
  if (!window_e2e::save_png(argv[4], out)) {
    std::fprintf(stderr, "expected_canvas: cannot write %s\n", argv[4]);
    return 73;
  }
  return 0;
}
