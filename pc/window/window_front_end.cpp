// The window front end (PC_DISPLAY=window): the VGA picture in an SDL2 window.
//
// Every frame is the shared rasteriser's picture (raster.h) of the machine as
// it is at that moment, scaled into the 4:3 letterbox of the window's surface
// (scaling.h: whole-number enlargement, bilinear remainder). Only the pixels
// that depend on dots that changed since the last frame are computed and sent
// to the display, so a blinking cursor costs a few hundred pixels, not a
// screenful, and while the screen stays as it is each blink phase is
// rasterised once. The Ctrl+F5 screenshot is made by the same scaler.
//
// Its parts: desktop_choice (which desktop SDL's video runs on),
// window_input (keys and text typed into the emulated keyboard), scaling,
// frame_snapshot, screenshot, display_loss and x_connection; this file puts
// them together with the pacing and the drawing.
//
// Pacing, on the program's own thread:
//   - turn() comes when a frame is due (the display's rate, at most 60 a
//     second: the host's turn timer, pc/host/front_end/turn_pacer.h, and no
//     console call in between pays for it); only then does it gather input
//     and draw, and it draws only when the picture would differ from the
//     last one (frame_snapshot.h). A frame takes at
//     most a fifth of the time: when whole screens change faster than a
//     large window can be drawn, frames come less often and the program
//     keeps its pace.
//   - wait_until() sleeps until input, the deadline, the next moment the
//     picture changes by itself (the blink phase, or a frame left over from
//     before the wait), or news from the host (the run's signal pipe, a file
//     a blocked read waits for). On X11 it polls the X connection together
//     with those descriptors, after SDL has taken every event already read;
//     elsewhere (Wayland) it waits in SDL_WaitEventTimeout in slices of
//     20 ms, looking at the descriptors between them. Waiting at a prompt
//     thus wakes only when the cursor blinks (on X11).
//   - Closing the window ends the run at once (end_run, status 255),
//     even mid-pause or in a read that waits; the dump and trace are written.
//
// When the program ends by itself (also by a run-time error or Ctrl-Break),
// an interactive window stays on its last screen, as a monitor did, its
// title giving the exit status, until a key or a close; the cursor and the
// blinking characters go on blinking. Runs steered by a key script or on the
// virtual clock close at once.
#include "pc/window/window_front_end.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/host/front_end/blink_clock.h"
#include "pc/host/front_end/front_end.h"
#include "pc/host/front_end/turn_pacer.h"
#include "pc/host/keys/keyboard.h"
#include "pc/host/run/exit_status.h"
#include "pc/host/run/settings.h"
#include "pc/machine/machine.h"
#include "pc/screen/fonts.h"
#include "pc/screen/frame_snapshot.h"
#include "pc/screen/raster.h"
#include "pc/screen/scaling.h"
#include "pc/screen/screenshot.h"
#include "pc/window/desktop_choice.h"
#include "pc/window/display_loss.h"
#include "pc/window/window_input.h"
#include "pc/window/x_connection.h"

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr int MAXIMUM_FRAME_RATE = 60;
// How often turn() looks at the clock (turn_pacer.h).
constexpr microseconds LOOK_INTERVAL{1000};
// The window's smallest size, and the display assumed when SDL cannot tell.
constexpr Size SMALLEST_WINDOW{320, 240};
constexpr Size UNKNOWN_DISPLAY{1024, 768};
// The longest single sleep, so a missed wake-up cannot hang a wait.
constexpr milliseconds LONGEST_SLEEP{1000};
// Where the display's socket is not known: how long SDL's own wait may keep
// the host's descriptors unwatched.
constexpr milliseconds SLICE{20};

class WindowFrontEnd final : public PacedFrontEnd {
 public:
  WindowFrontEnd(std::string program_name, bool stays_at_end)
      : PacedFrontEnd(LOOK_INTERVAL), program_name_(std::move(program_name)), stays_at_end_(stays_at_end) {}
  ~WindowFrontEnd() override { close(); }

  bool open(std::string& why);

  [[nodiscard]] bool delivers_keys() const override { return true; }

  void wait_until(const Machine& machine, const Keyboard& keyboard, Deadline deadline,
                  int watched_fd) override;
  void leave(const Machine& machine, int exit_code) override;
  void stay_on_last_screen(const Machine& machine) override;

 private:
  Clock::time_point look(const Machine& machine, const Keyboard& keyboard, Clock::time_point now) override;
  bool sleep_until(Clock::time_point wake, int watched_fd);
  void gather_input(const Machine& machine, const Keyboard& keyboard);
  void handle(const Machine& machine, const Keyboard& keyboard, const SDL_Event& event);
  void answer(const Machine& machine, window::OwnKey key);
  void take_screenshot(const Machine& machine);
  void toggle_full_screen();

  BlinkPhase blink_phase(Clock::time_point now) const;
  Clock::time_point next_blink_change(Clock::time_point now) const;
  void frame_if_due(const Machine& machine, Clock::time_point now);
  bool dismisses(const SDL_Event& event, const Machine& machine);
  bool closes_window(const SDL_Event& event);
  void draw(const Machine& machine, BlinkPhase phase, FrameSnapshot::Change change);
  bool prepare_surface();
  [[nodiscard]] Rect changed_dots(const RgbImage& image) const;
  void close();

  std::string program_name_;
  bool stays_at_end_;  // interactive: the window stays on the last screen
  int exit_code_ = 0;

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window's pixels, owned by SDL
  bool surface_stale_ = true;       // the window was resized: fetch it again
  Scaler::PixelLayout layout_;
  Rect picture_;  // the letterbox, in surface pixels
  Scaler scaler_;
  bool video_started_ = false;
  bool warned_ = false;
  int x_connection_ = -1;  // the X server's socket, on X11

  // Pacing.
  BlinkClock blink_;
  Clock::time_point next_frame_{};
  Clock::duration frame_period_{};

  // The last frame. While the screen stays as it is, each blink phase's
  // picture is rasterised once: a blinking cursor then costs no rasterising.
  FrameSnapshot snapshot_;
  std::array<RgbImage, 4> rasters_;  // by cursor phase * 2 + character phase
  std::array<bool, 4> rasterised_{};
  RgbImage shown_image_;        // the dots the surface shows
  bool surface_whole_ = false;  // the surface shows all of shown_image_
  bool needs_present_ = true;   // the display lost the window's contents (expose)

  window::WindowInput input_;
};

bool WindowFrontEnd::open(std::string& why) {
  // The program owns the process: SDL must not take its signals, nor keep
  // the screen saver off while a program waits at a prompt.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // where SDL draws through a renderer of its own

  video_started_ = window::start_desktop_video(why);
  if (!video_started_) return false;

  SDL_Rect usable{0, 0, UNKNOWN_DISPLAY.width, UNKNOWN_DISPLAY.height};
  SDL_GetDisplayUsableBounds(0, &usable);
  Size size = first_window_size({usable.w, usable.h});
  int refresh = 0;
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0) refresh = mode.refresh_rate;
  if (refresh <= 0 || refresh > MAXIMUM_FRAME_RATE) refresh = MAXIMUM_FRAME_RATE;
  frame_period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / refresh;

  window_ = SDL_CreateWindow(program_name_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.width, size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    why = std::string("the window cannot be opened: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, SMALLEST_WINDOW.width, SMALLEST_WINDOW.height);
  // On X11 the window's pixels go straight to the server (shared memory);
  // elsewhere SDL keeps them in a texture of its own.
  if (window::video_on_x11()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!prepare_surface()) {
    why = std::string("the window cannot be drawn in: ") + SDL_GetError();
    return false;
  }
  SDL_UpdateWindowSurface(window_);
  SDL_StartTextInput();
  x_connection_ = window::x_connection(window_);
  window::watch_for_display_loss();

  Clock::time_point now = Clock::now();
  blink_ = BlinkClock(now);
  next_frame_ = now;
  return true;
}

Clock::time_point WindowFrontEnd::look(const Machine& machine, const Keyboard& keyboard,
                                       Clock::time_point now) {
  if (now >= next_frame_) {
    gather_input(machine, keyboard);
    frame_if_due(machine, now);
  }
  return next_frame_;
}

void WindowFrontEnd::wait_until(const Machine& machine, const Keyboard& keyboard, Deadline deadline,
                                int watched_fd) {
  pace_after_wait();
  input_.forget_arrivals();
  gather_input(machine, keyboard);
  // The program may have changed the screen since the last frame: look once
  // when the next frame is due; after that only the blink changes the picture.
  bool frame_pending = true;
  while (!input_.input_arrived()) {
    Clock::time_point now = Clock::now();
    if (now >= next_frame_) {
      frame_if_due(machine, now);
      frame_pending = false;
    }
    if (now >= deadline) return;

    Clock::time_point wake = deadline;
    if (frame_pending || needs_present_) {
      wake = std::min(wake, next_frame_);
    } else if (something_blinks(machine)) {
      wake = std::min(wake, next_blink_change(now));
    }
    if (sleep_until(std::min(wake, now + LONGEST_SLEEP), watched_fd)) return;
    gather_input(machine, keyboard);
  }
}

// True when a host descriptor woke it: the run's signal pipe or `watched_fd`.
bool WindowFrontEnd::sleep_until(Clock::time_point wake, int watched_fd) {
  pollfd waits[3] = {{host_signal_fd(), POLLIN, 0}, {watched_fd, POLLIN, 0}, {x_connection_, POLLIN, 0}};
  const auto host_news = [&waits] { return waits[0].revents != 0 || waits[1].revents != 0; };
  if (x_connection_ >= 0) {
    // Events Xlib has read already would not show on the socket.
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) return false;
    poll_until(waits, 3, wake);
    return host_news();
  }
  if (poll_until(waits, 2, Clock::now()) > 0) return host_news();
  const auto sleep = std::min<Clock::duration>(wake - Clock::now(), SLICE);
  const int timeout_ms = static_cast<int>(std::chrono::ceil<milliseconds>(sleep).count());
  SDL_WaitEventTimeout(nullptr, std::max(timeout_ms, 1));
  return false;
}

void WindowFrontEnd::leave(const Machine& machine, int exit_code) {
  exit_code_ = exit_code;
  if (window_ != nullptr && !window::display_lost()) {
    snapshot_.forget();
    frame_if_due(machine, Clock::now());
  }
}

void WindowFrontEnd::stay_on_last_screen(const Machine& machine) {
  if (window::display_lost()) return;
  if (window_ == nullptr || !stays_at_end_) {
    close();
    return;
  }
  const std::string title = program_name_ + " - ended (" + std::to_string(exit_code_) + "): any key or close";
  SDL_SetWindowTitle(window_, title.c_str());
  // What was typed while the program ran was the program's: only new presses count.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  for (;;) {
    Clock::time_point now = Clock::now();
    if (now >= next_frame_) frame_if_due(machine, now);
    Clock::time_point wake = now + LONGEST_SLEEP;
    if (needs_present_) {
      wake = std::min(wake, next_frame_);
    } else if (something_blinks(machine)) {
      wake = std::min(wake, next_blink_change(now));
    }
    // SIGTERM or a hang-up ends the wait too (end_run_if_host_signalled does not return then).
    if (sleep_until(wake, NO_WATCHED_FD)) end_run_if_host_signalled();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (dismisses(event, machine)) {
        close();
        return;
      }
    }
  }
}

// At the last screen: a key press or a close ends the wait; the window's own
// keys (screenshot, full screen) and its events still work.
bool WindowFrontEnd::dismisses(const SDL_Event& event, const Machine& machine) {
  switch (event.type) {
    case SDL_QUIT:
    case SDL_WINDOWEVENT:
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        next_frame_ = Clock::now();
      }
      return closes_window(event);
    case SDL_KEYDOWN: {
      const window::LastScreenPress press = window::last_screen_press(event.key);
      if (press.own != window::OwnKey::none) {
        answer(machine, press.own);
        next_frame_ = Clock::now();
      }
      return press.dismisses;
    }
    default:
      return false;
  }
}

void WindowFrontEnd::close() {
  if (window::display_lost()) return;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  surface_ = nullptr;
  if (video_started_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    video_started_ = false;
  }
}

// ---- Events ---------------------------------------------------------------

void WindowFrontEnd::gather_input(const Machine& machine, const Keyboard& keyboard) {
  SDL_PumpEvents();
  SDL_Event events[64];
  int count = 0;
  while ((count = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < count; ++i) handle(machine, keyboard, events[i]);
  }
}

// The window's own events, while the program runs and at its last screen:
// true when the window is being closed. A quit that comes because the
// Wayland compositor has gone ends the run there as a lost display.
bool WindowFrontEnd::closes_window(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    if (window::wayland_connection_broken(window_)) window::stop_for_lost_display();
    return true;
  }
  if (event.type != SDL_WINDOWEVENT) return false;
  if (event.window.event == SDL_WINDOWEVENT_CLOSE) return true;
  if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    surface_stale_ = true;
    snapshot_.forget();
  } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
    needs_present_ = true;
  }
  return false;
}

void WindowFrontEnd::handle(const Machine& machine, const Keyboard& keyboard, const SDL_Event& event) {
  if (event.type == SDL_QUIT || event.type == SDL_WINDOWEVENT) {
    if (closes_window(event)) end_run(EXIT_WINDOW_CLOSED, "");
    return;
  }
  answer(machine, input_.handle(event, keyboard));
}

// The window's own keys.
void WindowFrontEnd::answer(const Machine& machine, window::OwnKey key) {
  switch (key) {
    case window::OwnKey::screenshot:
      take_screenshot(machine);
      break;
    case window::OwnKey::full_screen:
      toggle_full_screen();
      break;
    case window::OwnKey::none:
      break;
  }
}

void WindowFrontEnd::take_screenshot(const Machine& machine) {
  RgbImage screen;
  rasterise(machine, VGA_FONTS, blink_phase(Clock::now()), screen);
  std::string error;
  std::string name = save_screenshot(screen, program_name_, error);
  if (name.empty()) {
    std::fprintf(stderr, "%s: screenshot not saved: %s\n", program_name_.c_str(), error.c_str());
  } else {
    std::fprintf(stderr, "%s: screenshot saved as %s\n", program_name_.c_str(), name.c_str());
  }
}

void WindowFrontEnd::toggle_full_screen() {
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  surface_stale_ = true;
  snapshot_.forget();
}

// ---- Frames ---------------------------------------------------------------

BlinkPhase WindowFrontEnd::blink_phase(Clock::time_point now) const {
  return blink_.phase(now);
}

Clock::time_point WindowFrontEnd::next_blink_change(Clock::time_point now) const {
  return blink_.next_change(now);
}

void WindowFrontEnd::frame_if_due(const Machine& machine, Clock::time_point now) {
  BlinkPhase phase = blink_phase(now);
  FrameSnapshot::Change change = snapshot_.take(machine, phase);
  if (change != FrameSnapshot::Change::none) {
    draw(machine, snapshot_.shown_phase(), change);
    // A frame may take at most a fifth of the time, so that a large window
    // never slows the program much: big changes then come at a lower rate.
    Clock::duration cost = Clock::now() - now;
    next_frame_ = now + std::max(frame_period_, cost * 5);
    return;
  }
  next_frame_ = now + frame_period_;
  if (needs_present_ && surface_ != nullptr) {
    SDL_UpdateWindowSurface(window_);
    needs_present_ = false;
  }
}

bool WindowFrontEnd::prepare_surface() {
  surface_ = SDL_GetWindowSurface(window_);
  if (surface_ == nullptr) return false;
  surface_stale_ = false;
  surface_whole_ = false;
  const SDL_PixelFormat* format = surface_->format;
  if (format->BytesPerPixel != 4) {
    SDL_SetError("the window's pixels are %d bytes, not 4", format->BytesPerPixel);
    surface_ = nullptr;
    return false;
  }
  layout_ = {format->Rshift, format->Gshift, format->Bshift};
  picture_ = picture_rect({surface_->w, surface_->h});
  SDL_FillRect(surface_, nullptr, SDL_MapRGB(format, 0, 0, 0));  // the letterbox border
  return true;
}

// The smallest rectangle of dots that differ between this frame and the one shown.
Rect WindowFrontEnd::changed_dots(const RgbImage& image) const {
  if (!surface_whole_) return {0, 0, image.width, image.height};
  return pc::changed_dots(image, shown_image_);
}

void WindowFrontEnd::draw(const Machine& machine, BlinkPhase phase, FrameSnapshot::Change change) {
  if (surface_stale_ && !prepare_surface()) {
    if (!warned_) {
      std::fprintf(stderr, "%s: the window cannot be drawn in: %s\n", program_name_.c_str(), SDL_GetError());
    }
    warned_ = true;
    return;
  }
  if (change == FrameSnapshot::Change::picture) rasterised_.fill(false);
  std::size_t which = (phase.cursor_on ? 2 : 0) + (phase.characters_on ? 1 : 0);
  RgbImage& image = rasters_[which];
  if (!rasterised_[which]) {
    rasterise(machine, VGA_FONTS, phase, image);
    rasterised_[which] = true;
  }

  Size screen{image.width, image.height};
  Size picture{picture_.width, picture_.height};
  if (scaler_.screen() != screen || scaler_.picture() != picture) {
    scaler_ = Scaler(screen, picture);
    surface_whole_ = false;
  }
  Rect region = scaler_.affected(changed_dots(image));
  if (region.width > 0) {
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    auto* pixels = static_cast<std::uint32_t*>(surface_->pixels);
    int pitch = surface_->pitch / 4;
    scaler_.scale(image, region, pixels + picture_.y * pitch + picture_.x, pitch, layout_);
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  }
  if (needs_present_ || !surface_whole_) {
    SDL_UpdateWindowSurface(window_);
  } else if (region.width > 0) {
    SDL_Rect rect{picture_.x + region.x, picture_.y + region.y, region.width, region.height};
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
  }
  needs_present_ = false;
  surface_whole_ = true;
  shown_image_ = image;
}

}  // namespace

std::unique_ptr<FrontEnd> make_window_front_end(const Settings& settings, const std::string& program_name,
                                                std::string& why) {
  // Scripted and test runs never wait for a person at the end.
  const bool interactive = settings.keys.empty() && settings.clock == ClockChoice::real;
  auto front_end = std::make_unique<WindowFrontEnd>(program_name, interactive);
  if (!front_end->open(why)) return nullptr;
  return front_end;
}

}  // namespace pc
