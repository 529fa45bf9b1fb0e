// Which graphical desktop the window opens on: SDL's video started on the
// first kind of desktop the environment names (pc/host/front_end/desktop.h) that can be
// reached, X11 before Wayland. Only a graphical desktop counts (SDL could also
// take over a Linux console through KMS/DRM), and only one that is named, so
// that no library complains on the way. SDL_VIDEODRIVER, when set, decides
// which one is tried: the others are passed over, named or not.
#pragma once

#include <string>

namespace pc::window {

// True once SDL's video runs on a desktop; else false with the reason for
// each kind of desktop (`no graphical display can be opened: DISPLAY is not
// set, no Wayland display`).
bool start_desktop_video(std::string& why);

// True when SDL's video runs on X11 (where the window's pixels and its waits
// go through the X connection).
bool video_on_x11();

}  // namespace pc::window
