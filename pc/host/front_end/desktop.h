// How the environment names a graphical desktop: asked by the program before
// it loads the window module, and by the window front end for each kind of
// desktop it tries. Naming one says nothing of whether it can be reached.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace pc {

inline bool names_x11_display() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

inline bool names_wayland_display() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display != nullptr && *display != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");  // where the default wayland-0 lives
  return runtime != nullptr && *runtime != '\0' &&
         ::access((std::string(runtime) + "/wayland-0").c_str(), F_OK) == 0;
}

// DISPLAY, WAYLAND_DISPLAY, or a wayland-0 socket in XDG_RUNTIME_DIR.
inline bool desktop_named() {
  return names_x11_display() || names_wayland_display();
}

}  // namespace pc
