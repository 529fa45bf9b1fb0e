// The window's choice of desktop where none can be reached: which kinds are
// tried, as the environment names them or SDL_VIDEODRIVER asks, and the one
// line that says why no window opens. (A desktop that can be reached:
// tests/e2e/window.)
#include "pc/window/desktop_choice.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

#include "tests/support/temporary_folder.h"

namespace pc::window {
namespace {

// An X display that no server serves: no socket for it in /tmp/.X11-unix.
std::string unserved_x_display() {
  std::random_device random;
  int number = 300 + static_cast<int>(random() % 600);
  while (::access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) {
    number = 300 + (number - 299) % 600;
  }
  return ":" + std::to_string(number);
}

void set_or_unset(const char* name, const std::string& value) {
  if (value.empty()) {
    ::unsetenv(name);
  } else {
    ::setenv(name, value.c_str(), 1);
  }
}

TEST(DesktopChoice, WithNoDesktopToReachSaysWhatWasTriedAndWhy) {
  const std::string no_display = unserved_x_display();
  struct Case {
    const char* what;
    std::string display;
    std::string video_driver;
    std::string starts;  // the line's start, then its end
    std::string ends;
  };
  const Case cases[] = {
      {"nothing named", "", "", "no graphical display can be opened: DISPLAY is not set, no Wayland display",
       ""},
      {"an X display that is not there", no_display, "",
       "no graphical display can be opened: no X server answers at the display DISPLAY names (DISPLAY=" +
           no_display + ")",
       ", no Wayland display"},
      {"SDL_VIDEODRIVER asks for X11, DISPLAY not set", "", "x11",
       "no graphical display can be opened: DISPLAY is not set", ""},
      {"SDL_VIDEODRIVER asks for Wayland: DISPLAY is passed over, not said to be unset", no_display,
       "wayland", "no graphical display can be opened: no Wayland display", ""},
      {"SDL_VIDEODRIVER asks for neither", no_display, "kmsdrm",
       "no graphical display can be opened: SDL_VIDEODRIVER is \"kmsdrm\", neither x11 nor wayland", ""},
  };
  // No Wayland display: none named, none in the runtime folder.
  const test_support::TemporaryFolder runtime("desktop_choice");
  ::unsetenv("WAYLAND_DISPLAY");
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  for (const Case& c : cases) {
    set_or_unset("DISPLAY", c.display);
    set_or_unset("SDL_VIDEODRIVER", c.video_driver);
    std::string why;
    EXPECT_FALSE(start_desktop_video(why)) << c.what;
    EXPECT_EQ(why.rfind(c.starts, 0), 0U) << c.what << ": " << why;
    EXPECT_GE(why.size(), c.starts.size() + c.ends.size()) << c.what << ": " << why;
    EXPECT_EQ(why.substr(why.size() - c.ends.size()), c.ends) << c.what << ": " << why;
    // In the user's terms: where the display was looked for, not the library's "x11 not available".
    EXPECT_EQ(why.find("not available"), std::string::npos) << c.what << ": " << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << c.what << ": " << why;
    SDL_Quit();
  }
}

}  // namespace
}  // namespace pc::window
