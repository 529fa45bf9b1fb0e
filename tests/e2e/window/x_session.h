// End-to-end tests of the window front end under a real X server.
//
// Each test starts its own Xvfb (a free display number, chosen by the server
// through -displayfd), runs a built program in a window on it, types with
// xdotool (XTEST, as a keyboard would), reads the window's pixels with
// XGetImage and closes the window the way a window manager does
// (WM_DELETE_WINDOW).
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "pc/screen/raster.h"
#include "pc/screen/scaling.h"

namespace window_e2e {

// A small window manager that knows full-screen windows (EWMH): Debian's evilwm.
inline constexpr const char* WINDOW_MANAGER = "evilwm";

// The tool a test needs that is not installed ("Xvfb", "xdotool"), or empty.
std::string missing_tool();

class VirtualDisplay {
 public:
  VirtualDisplay();  // starts Xvfb :N -screen 0 1280x1024x24
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  [[nodiscard]] bool started() const { return x_ != nullptr; }
  [[nodiscard]] const std::string& name() const { return name_; }  // ":N"
  [[nodiscard]] Display* x() const { return x_; }

  // Runs xdotool with these arguments on this display; true when it succeeded.
  bool xdotool(const std::string& arguments) const;
  // Types letters, digits and . / - _ space, one key each.
  bool type(const std::string& text) const;

  // Kills the X server (by the process id it was started with), as a
  // display that goes away; this side's own connection is closed first.
  void kill_server();

  // A window manager, for what only one does (full screen): false when
  // WINDOW_MANAGER is not installed or did not take over.
  bool start_window_manager();

 private:
  pid_t server_ = -1;
  pid_t window_manager_ = -1;
  std::string name_;
  Display* x_ = nullptr;
};

// A built program running in a window.
class WindowProgram {
 public:
  // Starts PC_BUILD_DIR/<name> (or `name` itself, a path from /) with PC_DISPLAY=window on `display` (no
  // display at all when `display` is empty), the given settings, in
  // `directory`, standard output and error into files there.
  WindowProgram(const std::string& name, const std::string& display, const std::string& directory,
                const std::map<std::string, std::string>& settings);
  ~WindowProgram();
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  // The exit status once it ended within `timeout`, else nullopt (it keeps running).
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  [[nodiscard]] bool running();
  [[nodiscard]] std::string standard_output() const;
  [[nodiscard]] std::string standard_error() const;
  // CPU time of all its threads so far.
  [[nodiscard]] std::chrono::nanoseconds cpu_time() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string directory_;
};

// The program's window (a viewable top-level window of that title), or 0.
Window find_window(Display* x, const std::string& title, std::chrono::milliseconds timeout);
pc::Size window_size(Display* x, Window window);
// The window's title (WM_NAME), or empty.
std::string window_title(Display* x, Window window);
// Waits until the window's title is `title`; true when it came within `timeout`.
bool wait_for_title(Display* x, Window window, const std::string& title, std::chrono::milliseconds timeout);
// The window's pixels as the X server shows them (all, or `area` of them).
pc::RgbImage capture(Display* x, Window window, pc::Rect area = {});
void focus(Display* x, Window window);
void resize(Display* x, Window window, pc::Size size);
// What a window manager sends when the user closes the window.
void request_close(Display* x, Window window);
// Destroys the window from this connection, as `xdotool windowclose` does:
// the program's own requests on it fail from then on.
void destroy_window(Display* x, Window window);

std::optional<pc::RgbImage> read_png(const std::string& path);
bool save_png(const std::string& path, const pc::RgbImage& image);

// The share of pixels in `area` of `shown` that differ from `expected`
// (picture-sized, placed at the area's corner) by more than `tolerance` in a
// colour component.
double mismatch(const pc::RgbImage& shown, pc::Rect area, const pc::RgbImage& expected, int tolerance = 2);
// The share of pixels in `area` that are not black.
double not_black(const pc::RgbImage& shown, pc::Rect area);

// Waits until the window shows `screen` (one pixel a dot, as in a dump's
// screen.png) scaled into its letterbox; returns the last mismatch.
double wait_for_screen(Display* x, Window window, const pc::RgbImage& screen,
                       std::chrono::milliseconds timeout, const std::string& save_as_on_failure);

std::string read_file(const std::string& path);

}  // namespace window_e2e
