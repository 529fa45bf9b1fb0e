// X clients for the end-to-end tests of the terminal front end: an Xvfb of
// the test's own (its display number picked by Xvfb itself, -displayfd),
// programs started in it, and its screen read back (xwd, then ImageMagick's
// convert) as RGB pixels; and pictures as the window scales them.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "pc/screen/raster.h"

namespace terminal_e2e {

// Starts `arguments` with `extra_environment` added to this process's.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extra_environment,
            posix_spawn_file_actions_t* actions = nullptr);
// SIGTERM to a process this test started, then waits for it.
void stop(pid_t pid);

// Why a test of a terminal in its own Xvfb cannot run here: the first of
// Xvfb, xterm and the screenshot and key tools that is missing, with the
// Debian packages to install; empty when all are there.
std::string missing_x_terminal_tools();

class OwnXvfb {
 public:
  OwnXvfb(int width, int height);
  ~OwnXvfb();
  OwnXvfb(const OwnXvfb&) = delete;
  OwnXvfb& operator=(const OwnXvfb&) = delete;
  // ":N", empty when it did not start.
  [[nodiscard]] const std::string& display() const { return display_; }

 private:
  void start();

  int width_;
  int height_;
  pid_t pid_ = -1;
  std::string display_;
};

struct Image {
  int width = 0;
  int height = 0;
  std::string rgb;  // 3 bytes a pixel
  [[nodiscard]] pc::Rgb888 at(int x, int y) const {
    const auto* pixel =
        reinterpret_cast<const std::uint8_t*>(rgb.data()) + 3 * static_cast<std::size_t>(y * width + x);
    return pc::Rgb888{pixel[0], pixel[1], pixel[2]};
  }
};

// `input` (an ImageMagick name: "xwd:file", a PNG's path) as RGB through the file `output`.
Image convert_to_rgb(const std::string& input, const std::string& output, int width, int height);
// `picture` (320x200) as the window scales it to `width` x `height`: the
// whole-number enlargement, the remainder smoothed (pc/screen/scaling.h).
Image window_scaled(const Image& picture, int width, int height);
// The whole screen of `display` (`width` x `height`), its files in `work`;
// empty when it could not be taken.
Image screenshot(const std::string& display, const std::string& work, int width, int height);

}  // namespace terminal_e2e
