// The browser front end (the web build): the VGA picture on the page's
// canvas, keys from the page. The page's side is web/page.js; it hands this
// code its canvas and its events through Module.page (the calls below).
//
// Every frame is the shared rasteriser's picture (raster.h) of the machine as
// it is at that moment, scaled into the 4:3 letterbox of the canvas by the
// window's scaler (pc/screen/scaling.h: whole-number enlargement, bilinear
// remainder), so the canvas shows the pixels the window shows at that size.
// Only the pixels that depend on dots that changed since the last frame are
// computed and put on the canvas.
//
// The program's blocking sequence runs as it is: its waits (pauses, key
// waits) suspend it with Asyncify and give the browser the thread until a
// key, a page event or the wait's deadline (page_sleep, a timer or an event
// that resolves it). Asyncify rather than a Web Worker sleeping in
// Atomics.wait: a worker's shared buffer needs a cross-origin isolated page
// (COOP and COEP headers), which a plain static host does not send, and the
// canvas, the keys and the file chooser are the page's own. A program that
// computes without waiting is suspended for a moment at each frame (at most
// 60 a second), so the page takes its events and shows the frame.
//
// Waiting at a prompt, the page sleeps until a key or the next blink change
// (a VGA's 70 Hz in steps of 8 frames): no busy loop, and no timer at all
// while nothing on the screen blinks and its text has gone to the page (each
// page event ends the sleep: a key, a button, the canvas resized, the tab
// shown). The page's timers fire a few milliseconds late: each pause makes up
// the lateness of the one before it (clock_pause_ms), so a fade of 64 pauses
// takes as long as natively.
// While the tab is hidden the page holds every sleep: no frames, no work, and
// the machine clock leaves that time out (host_clock_hold), as a paused PC's
// would, so a pause or a fade goes on from where it was once the tab is shown.
//
// The text screen's rows go to the page as text, for assistive technology
// (web/screen_text.js): when they have changed, at most once a second, a pace
// a screen reader can follow; and once they are written, not halfway through
// a line (two looks a frame apart agree), unless they go on changing for
// another second (the automaton's generations).
//
// When the program ends by itself, its last screen stays on the canvas (the
// cursor and blinking characters go on blinking) with the exit status shown,
// until the page asks for a new run (page_wants_restart).
#include "pc/browser/browser_front_end.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "pc/browser/dom_keys.h"
#include "pc/host/front_end/blink_clock.h"
#include "pc/host/front_end/front_end.h"
#include "pc/host/front_end/turn_pacer.h"
#include "pc/host/keys/keyboard.h"
#include "pc/host/records/dump.h"
#include "pc/host/run/host_clock.h"
#include "pc/machine/machine.h"
#include "pc/screen/fonts.h"
#include "pc/screen/frame_snapshot.h"
#include "pc/screen/raster.h"
#include "pc/screen/scaling.h"
#include "pc/screen/screenshot.h"

namespace {

// The page's events, as page.js queues them.
enum class PageEvent : int { none = 0, key = 1, ctrl_break = 2, screenshot = 3 };
// Bits of a key event's modifiers (page.js: MODIFIER).
constexpr int MODIFIER_SHIFT = 1;
constexpr int MODIFIER_CTRL = 2;
constexpr int MODIFIER_ALT = 4;
constexpr int MODIFIER_ALT_GRAPH = 8;
constexpr int MODIFIER_NUM_LOCK = 16;
constexpr int MODIFIER_REPEAT = 32;

constexpr int DOM_CODE_BYTES = 32;
constexpr int DOM_TEXT_BYTES = 8;  // one character as UTF-8, and its end

}  // namespace

// clang-format off
// NOLINTBEGIN: JavaScript bodies, spliced into the module by emscripten.
EM_JS(int, page_canvas_width, (), { return Module.page.canvasWidth(); });
EM_JS(int, page_canvas_height, (), { return Module.page.canvasHeight(); });
// Puts the rectangle of a width x height RGBA picture on the canvas.
EM_JS(void, page_put_pixels, (const std::uint32_t* pixels, int width, int height, int x, int y, int w, int h), {
  Module.page.putPixels(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height, x, y, w, h);
});
// Takes the oldest page event into the arguments; PageEvent::none (0) when none waits.
EM_JS(int, page_take_event, (char* code, int code_bytes, char* typed, int typed_bytes, int* modifiers), {
  const event = Module.page.takeEvent();
  if (!event) return 0;
  if (event.kind === 1) {
    stringToUTF8(event.code, code, code_bytes);
    stringToUTF8(event.typed, typed, typed_bytes);
    HEAP32[modifiers >> 2] = event.modifiers;
  }
  return event.kind;
});
// Suspends the program until an event is queued or `ms` milliseconds pass
// (Infinity: until an event); gives the milliseconds of it that the tab was hidden.
EM_ASYNC_JS(double, page_sleep, (double ms), { return await Module.page.sleep(ms); });
EM_JS(void, page_full_screen, (), { Module.page.toggleFullScreen(); });
// A screenshot: a width x height RGBA picture, saved by the page as the PNG file `name`.
EM_JS(void, page_save_picture, (const std::uint32_t* pixels, int width, int height, const char* name), {
  Module.page.savePicture(HEAPU8.slice(pixels, pixels + width * height * 4), width, height, UTF8ToString(name));
});
// The text screen's rows (UTF-8, one line a row), empty in a graphics mode.
EM_JS(void, page_screen_text, (const char* rows), { Module.page.screenText(UTF8ToString(rows)); });
EM_JS(void, page_program_ended, (int status), { Module.page.programEnded(status); });
EM_JS(int, page_wants_restart, (), { return Module.page.wantsRestart() ? 1 : 0; });
// Whether the program waits for a key on a text screen (the viewer's prompt).
EM_JS(void, page_key_wait, (int on_text_screen), { Module.page.keyWait(on_text_screen !== 0); });
EM_JS(void, page_beep, (), { Module.page.beep(); });
// NOLINTEND
// clang-format on

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int MAXIMUM_FRAME_RATE = 60;
constexpr Clock::duration FRAME_PERIOD =
    std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / MAXIMUM_FRAME_RATE;
// The shortest time between two texts of the screen for the page, and the
// longest a text waits for the screen to stop changing.
constexpr milliseconds TEXT_PERIOD{1000};
constexpr milliseconds TEXT_SETTLING{1000};
// How often a turn looks at the clock (turn_pacer.h): it draws once a frame is
// due, and looks a millisecond apart keep the frames even.
constexpr std::chrono::microseconds LOOK_EVERY{1000};
// The canvas's colours are RGBA bytes: red first in a little-endian word.
constexpr Scaler::PixelLayout CANVAS_LAYOUT{0, 8, 16};
constexpr std::uint32_t OPAQUE = 0xFF000000u;

class BrowserFrontEnd final : public PacedFrontEnd {
 public:
  explicit BrowserFrontEnd(std::string program_name)
      : PacedFrontEnd(LOOK_EVERY), program_name_(std::move(program_name)) {}

  [[nodiscard]] bool delivers_keys() const override { return true; }

  void wait_until(const Machine& machine, const Keyboard& keyboard, Deadline deadline,
                  int watched_fd) override;
  void leave(const Machine& machine, int exit_code) override;
  void stay_on_last_screen(const Machine& machine) override;
  // The PC speaker's beep, as the page sounds it.
  void beep() override { page_beep(); }

 private:
  Clock::time_point look(const Machine& machine, const Keyboard& keyboard, Clock::time_point now) override;
  void gather_input(const Machine& machine, const Keyboard* keyboard);
  void handle_key(const Machine& machine, const Keyboard* keyboard, const char* code, const char* typed,
                  int modifiers);
  void take_screenshot(const Machine& machine);
  // The time of the sleep the tab was hidden, which the machine clock left out.
  Clock::duration sleep_until(Clock::time_point wake);

  [[nodiscard]] Clock::time_point next_wake(const Machine& machine, Clock::time_point now,
                                            bool frame_pending) const;
  void frame_if_due(const Machine& machine, Clock::time_point now);
  void draw(const Machine& machine, BlinkPhase phase, FrameSnapshot::Change change);
  void send_text_if_due(const Machine& machine, Clock::time_point now);

  std::string program_name_;
  int exit_code_ = 0;

  // Pacing.
  BlinkClock blink_;
  Clock::time_point next_frame_ = Clock::now();
  Clock::time_point page_turn_{};  // when the page last had the thread

  // The canvas and the last frame.
  Size canvas_{};
  Rect picture_{};
  Scaler scaler_;
  std::vector<std::uint32_t> pixels_;  // the canvas, RGBA
  FrameSnapshot snapshot_;
  // While the screen stays as it is, each blink phase's picture is
  // rasterised once, and the dots that differ between two phases are found
  // once: a blinking cursor then costs no rasterising and no comparing, only
  // the cursor's cell scaled and put on the canvas.
  static constexpr std::size_t PHASES = 4;  // cursor phase * 2 + character phase
  std::array<RgbImage, PHASES> rasters_;
  std::array<bool, PHASES> rasterised_{};
  std::array<std::array<std::optional<Rect>, PHASES>, PHASES> phase_changes_;  // [shown][next]
  // The dots the canvas shows: the raster of phase shown_phase_ while there
  // is one, else shown_image_.
  std::optional<std::size_t> shown_phase_;
  RgbImage shown_image_;
  bool canvas_whole_ = false;

  // The screen's text as the page last had it, and as last looked at; the
  // earliest time for the next.
  std::optional<std::string> sent_text_;
  std::string looked_text_;
  // The first look since the text was sent that found it changed: a text
  // that goes on changing for TEXT_SETTLING from there is sent as it is.
  std::optional<Clock::time_point> changing_since_;
  bool text_pending_ = true;  // the screen changed since the text was sent
  Clock::time_point next_text_ = Clock::now();

  bool input_arrived_ = false;
};

// ---- Pacing ----------------------------------------------------------------

Clock::time_point BrowserFrontEnd::look(const Machine& machine, const Keyboard& keyboard,
                                        Clock::time_point now) {
  // A program that paused within the last frame has given the page its turn
  // there: a turn of its own now would only add to the time between pauses.
  if (now >= next_frame_ && now - page_turn_ >= FRAME_PERIOD) {
    // The frame first, then the page's own turn (its events): the browser
    // presents the frame in the turn it is given, not one turn later.
    frame_if_due(machine, now);
    sleep_until(now);
    gather_input(machine, &keyboard);
  }
  return std::max(next_frame_, page_turn_ + FRAME_PERIOD);
}

void BrowserFrontEnd::wait_until(const Machine& machine, const Keyboard& keyboard, Deadline deadline,
                                 int /*watched_fd*/) {
  // The page's files are all in memory: no read waits, so no descriptor needs watching.
  pace_after_wait();
  input_arrived_ = false;
  gather_input(machine, &keyboard);
  const bool key_wait = deadline == Deadline::max();
  if (key_wait) page_key_wait(in_text_mode(machine) ? 1 : 0);
  bool frame_pending = true;
  while (!input_arrived_) {
    const Clock::time_point now = Clock::now();
    if (now >= next_frame_) {
      frame_if_due(machine, now);
      frame_pending = false;
    }
    if (now >= deadline) break;
    const Clock::duration held = sleep_until(std::min(deadline, next_wake(machine, now, frame_pending)));
    if (!key_wait) deadline += held;
    gather_input(machine, &keyboard);
  }
  if (key_wait) page_key_wait(0);
}

Clock::time_point BrowserFrontEnd::next_wake(const Machine& machine, Clock::time_point now,
                                             bool frame_pending) const {
  if (frame_pending) return next_frame_;
  Clock::time_point wake = Clock::time_point::max();  // nothing due: until a page event
  if (something_blinks(machine)) wake = std::min(wake, blink_.next_change(now));
  if (text_pending_) wake = std::min(wake, std::max(next_text_, next_frame_));
  return wake;
}

Clock::duration BrowserFrontEnd::sleep_until(Clock::time_point wake) {
  const double left = wake == Clock::time_point::max()
                          ? std::numeric_limits<double>::infinity()
                          : std::chrono::duration<double, std::milli>(wake - Clock::now()).count();
  const std::chrono::duration<double, std::milli> hidden{page_sleep(std::max(left, 0.0))};
  const auto held = std::chrono::duration_cast<Clock::duration>(hidden);
  host_clock_hold(held);
  page_turn_ = Clock::now();
  return held;
}

void BrowserFrontEnd::leave(const Machine& machine, int exit_code) {
  exit_code_ = exit_code;
  snapshot_.forget();
  frame_if_due(machine, Clock::now());
}

void BrowserFrontEnd::stay_on_last_screen(const Machine& machine) {
  page_program_ended(exit_code_);
  // What was typed while the program ran was the program's.
  gather_input(machine, nullptr);
  while (page_wants_restart() == 0) {
    const Clock::time_point now = Clock::now();
    if (now >= next_frame_) frame_if_due(machine, now);
    sleep_until(next_wake(machine, now, false));
    gather_input(machine, nullptr);
  }
}

// ---- Input -----------------------------------------------------------------

// At the last screen (no keyboard) keys and Ctrl-Break go nowhere; the
// page's own keys (screenshot, full screen) still work.
void BrowserFrontEnd::gather_input(const Machine& machine, const Keyboard* keyboard) {
  std::array<char, DOM_CODE_BYTES> code{};
  std::array<char, DOM_TEXT_BYTES> typed{};
  int modifiers = 0;
  for (;;) {
    const auto kind = static_cast<PageEvent>(
        page_take_event(code.data(), DOM_CODE_BYTES, typed.data(), DOM_TEXT_BYTES, &modifiers));
    if (kind == PageEvent::none) return;
    if (kind == PageEvent::key) {
      handle_key(machine, keyboard, code.data(), typed.data(), modifiers);
    } else if (kind == PageEvent::ctrl_break && keyboard != nullptr) {
      keyboard->deliver_break();
      input_arrived_ = true;
    } else if (kind == PageEvent::screenshot) {
      take_screenshot(machine);
    }
  }
}

void BrowserFrontEnd::handle_key(const Machine& machine, const Keyboard* keyboard, const char* code,
                                 const char* typed, int modifiers) {
  using Kind = KeyPress::Kind;
  const ShiftState shifts{
      .shift = (modifiers & MODIFIER_SHIFT) != 0,
      .ctrl = (modifiers & MODIFIER_CTRL) != 0,
      .alt = (modifiers & MODIFIER_ALT) != 0,
      .alt_graph = (modifiers & MODIFIER_ALT_GRAPH) != 0,
      .num_lock = (modifiers & MODIFIER_NUM_LOCK) != 0,
  };
  const bool repeat = (modifiers & MODIFIER_REPEAT) != 0;
  const KeyPress press = browser::dom_key_press(code, typed, shifts);
  switch (press.kind) {
    case Kind::bios_key:
      if (keyboard == nullptr) return;
      keyboard->deliver_key(press.key);
      input_arrived_ = true;
      break;
    case Kind::ctrl_break:
      if (keyboard == nullptr) return;
      keyboard->deliver_break();
      input_arrived_ = true;
      break;
    case Kind::screenshot:
      if (!repeat) take_screenshot(machine);
      break;
    case Kind::full_screen:
      if (!repeat) page_full_screen();
      break;
    case Kind::text:  // the page's presses carry their text: never this
    case Kind::none:
      break;
  }
}

// The window's screenshot (Ctrl+F5): the screen in 4:3 at screenshot_size(),
// saved by the page as a PNG download.
void BrowserFrontEnd::take_screenshot(const Machine& machine) {
  RgbImage screen;
  rasterise(machine, VGA_FONTS, blink_.phase(Clock::now()), screen);
  const Size size = screenshot_size({screen.width, screen.height});
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(size.width) *
                                     static_cast<std::size_t>(size.height));
  Scaler(Size{screen.width, screen.height}, size)
      .scale(screen, {0, 0, size.width, size.height}, picture.data(), size.width, CANVAS_LAYOUT);
  for (std::uint32_t& pixel : picture) pixel |= OPAQUE;
  const std::time_t now = std::time(nullptr);
  std::tm local_time{};
  ::localtime_r(&now, &local_time);
  page_save_picture(picture.data(), size.width, size.height,
                    screenshot_name(program_name_, local_time).c_str());
}

// ---- Frames ----------------------------------------------------------------

void BrowserFrontEnd::frame_if_due(const Machine& machine, Clock::time_point now) {
  next_frame_ = now + FRAME_PERIOD;
  const Size canvas{page_canvas_width(), page_canvas_height()};
  if (canvas != canvas_) {
    canvas_ = canvas;
    const Rect picture = picture_rect(canvas);
    picture_ = picture;
    pixels_.assign(static_cast<std::size_t>(std::max(canvas.width, 0)) *
                       static_cast<std::size_t>(std::max(canvas.height, 0)),
                   OPAQUE);  // the letterbox border: black
    canvas_whole_ = false;
    snapshot_.forget();
  }
  const FrameSnapshot::Change change = snapshot_.take(machine, blink_.phase(now));
  if (change != FrameSnapshot::Change::none) draw(machine, snapshot_.shown_phase(), change);
  if (change == FrameSnapshot::Change::picture) text_pending_ = true;
  send_text_if_due(machine, now);
}

void BrowserFrontEnd::send_text_if_due(const Machine& machine, Clock::time_point now) {
  if (!text_pending_ || now < next_text_) return;
  std::string text = screen_text(machine);
  if (text != looked_text_) {
    if (!changing_since_) changing_since_ = now;
    if (now < *changing_since_ + TEXT_SETTLING) {
      looked_text_ = std::move(text);  // still being written, maybe: another look a frame on
      return;
    }
  }
  changing_since_.reset();
  text_pending_ = false;
  if (text == sent_text_) return;
  page_screen_text(text.c_str());
  sent_text_ = text;
  looked_text_ = std::move(text);
  next_text_ = now + TEXT_PERIOD;
}

void BrowserFrontEnd::draw(const Machine& machine, BlinkPhase phase, FrameSnapshot::Change change) {
  if (picture_.width <= 0 || picture_.height <= 0) return;
  if (change == FrameSnapshot::Change::picture) {
    // The rasters go: the one shown is kept (not copied) as what the canvas shows.
    if (shown_phase_) std::swap(shown_image_, rasters_[*shown_phase_]);
    shown_phase_.reset();
    rasterised_.fill(false);
    for (auto& row : phase_changes_) row.fill(std::nullopt);
  }
  const std::size_t which = (phase.cursor_on ? 2 : 0) + (phase.characters_on ? 1 : 0);
  RgbImage& image = rasters_[which];
  if (!rasterised_[which]) {
    rasterise(machine, VGA_FONTS, phase, image);
    rasterised_[which] = true;
  }
  const Size screen{image.width, image.height};
  const Size picture{picture_.width, picture_.height};
  if (scaler_.screen() != screen || scaler_.picture() != picture) {
    scaler_ = Scaler(screen, picture);
    canvas_whole_ = false;
  }
  Rect dots{0, 0, screen.width, screen.height};
  if (canvas_whole_ && shown_phase_) {
    std::optional<Rect>& known = phase_changes_[*shown_phase_][which];
    if (!known) known = changed_dots(image, rasters_[*shown_phase_]);
    dots = *known;
  } else if (canvas_whole_) {
    dots = changed_dots(image, shown_image_);
  }
  const Rect region = scaler_.affected(dots);
  if (region.width > 0) {
    std::uint32_t* origin =
        pixels_.data() + static_cast<std::ptrdiff_t>(picture_.y) * canvas_.width + picture_.x;
    scaler_.scale(image, region, origin, canvas_.width, CANVAS_LAYOUT);
    for (int y = region.y; y < region.y + region.height; ++y) {
      std::uint32_t* row = origin + static_cast<std::ptrdiff_t>(y) * canvas_.width;
      for (int x = region.x; x < region.x + region.width; ++x) row[x] |= OPAQUE;
    }
    if (canvas_whole_) {
      page_put_pixels(pixels_.data(), canvas_.width, canvas_.height, picture_.x + region.x,
                      picture_.y + region.y, region.width, region.height);
    } else {
      page_put_pixels(pixels_.data(), canvas_.width, canvas_.height, 0, 0, canvas_.width, canvas_.height);
    }
  }
  canvas_whole_ = true;
  shown_phase_ = which;
}

}  // namespace

std::unique_ptr<FrontEnd> make_browser_front_end(const std::string& program_name) {
  return std::make_unique<BrowserFrontEnd>(program_name);
}

}  // namespace pc
