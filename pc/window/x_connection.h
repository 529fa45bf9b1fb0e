// The X server's socket behind an SDL window, for waits that watch it
// together with other descriptors. Apart from the rest: Xlib's headers
// define names (KeyPress, None) that the window's own code uses.
#pragma once

struct SDL_Window;

namespace pc::window {

// The descriptor of the window's X connection; -1 when the window is not on X11.
int x_connection(SDL_Window* window);

}  // namespace pc::window
