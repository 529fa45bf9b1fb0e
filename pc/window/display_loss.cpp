#include "pc/window/display_loss.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include "pc/host/front_end/front_end.h"
#include "pc/host/run/exit_status.h"
#include "pc/window/desktop_choice.h"

namespace pc::window {
namespace {

bool DisplayLost = false;

// Xlib calls this from inside whichever of its calls found the connection
// broken; it must not return (Xlib would exit), nor call Xlib again.
int x_connection_broken(Display*) {
  stop_for_lost_display();
}

// A request the server refused. SDL takes the errors it expects with handlers
// of its own around the requests that may fail, so one that reaches this
// handler means the window is gone from under the program (destroyed by
// another client, as `xdotool windowclose` does: BadWindow, BadDrawable) or
// the connection is no longer usable. Xlib's default handler would print the
// request and exit; the run ends as for a lost display instead, without
// another call into Xlib (it is inside one).
int x_request_failed(Display*, XErrorEvent*) {
  stop_for_lost_display();
}

}  // namespace

void watch_for_display_loss() {
  if (!video_on_x11()) return;
  XSetIOErrorHandler(x_connection_broken);
  XSetErrorHandler(x_request_failed);
}

bool display_lost() {
  return DisplayLost;
}

bool wayland_connection_broken(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return false;
  if (info.subsystem != SDL_SYSWM_WAYLAND) return false;
  // SDL loads the Wayland client library itself; ask the one already loaded.
  void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return false;
  using GetError = int (*)(wl_display*);
  auto get_error = reinterpret_cast<GetError>(dlsym(library, "wl_display_get_error"));
  const bool broken = get_error != nullptr && get_error(info.info.wl.display) != 0;
  dlclose(library);
  return broken;
}

void stop_for_lost_display() {
  DisplayLost = true;
  end_run(EXIT_NO_DISPLAY, "the display closed");
}

}  // namespace pc::window
