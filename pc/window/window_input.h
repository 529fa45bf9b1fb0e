// The window's input while the program runs: SDL's key presses and text
// input typed into the emulated keyboard as BIOS key words and Ctrl-Break
// (key_mapping.h), and the window's own keys (Ctrl+F5 for a screenshot,
// Alt+Enter for full screen), which the front end answers itself.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "pc/host/keys/keyboard.h"
#include "pc/machine/machine.h"

namespace pc::window {

// The keys the window answers itself.
enum class OwnKey { none, screenshot, full_screen };

class WindowInput {
 public:
  // A key press or text input (other events are not input): what it types
  // goes to `keyboard`; the window's own key it pressed (not its repeats)
  // is returned.
  OwnKey handle(const SDL_Event& event, const Keyboard& keyboard);

  // True once a key or Ctrl-Break was typed since forget_arrivals().
  [[nodiscard]] bool input_arrived() const { return input_arrived_; }
  void forget_arrivals() { input_arrived_ = false; }

 private:
  OwnKey handle_key(const Keyboard& keyboard, const SDL_KeyboardEvent& key);
  void handle_text(const Keyboard& keyboard, const char* text);
  void deliver(const Keyboard& keyboard, KeyWord key);
  void deliver_ctrl_break(const Keyboard& keyboard);

  bool input_arrived_ = false;
  bool text_suppressed_ = false;      // the last press was not a typing key: ignore its text
  std::uint8_t last_press_scan_ = 0;  // scan code for characters beyond ASCII
};

// A key press at the last screen, once the program has ended: whether it
// dismisses the screen (a key that would have typed something), and the
// window's own key it presses.
struct LastScreenPress {
  bool dismisses = false;
  OwnKey own = OwnKey::none;
};
LastScreenPress last_screen_press(const SDL_KeyboardEvent& key);

}  // namespace pc::window
