// A display that goes away (the X server or the Wayland compositor gone, or
// the window destroyed from outside) ends the run at once through the
// machine's way out: one line on standard error, exit status 69, the dump
// and trace written. From then on nothing calls SDL or the display again:
// the window front end asks display_lost() before it touches either, and the
// process ends without SDL's own exit.
#pragma once

#include <SDL.h>

namespace pc::window {

// Takes over the X client library's fatal I/O error (a broken connection)
// and its request errors (the window destroyed by another client), whose
// default handlers would print their own lines and exit through the C
// library: either ends the run as the display lost. Call once the window is
// open (SDL's own handlers take the errors it expects while it opens one).
void watch_for_display_loss();

// True once the display was lost.
bool display_lost();

// SDL reports a broken Wayland connection as a request to quit: true when
// that is what happened to this window's display.
bool wayland_connection_broken(SDL_Window* window);

// Ends the run for the lost display.
[[noreturn]] void stop_for_lost_display();

}  // namespace pc::window
