#include "pc/window/window_input.h"

#include "pc/window/key_mapping.h"

namespace pc::window {

OwnKey WindowInput::handle(const SDL_Event& event, const Keyboard& keyboard) {
  switch (event.type) {
    case SDL_KEYDOWN:
      return handle_key(keyboard, event.key);
    case SDL_TEXTINPUT:
      handle_text(keyboard, event.text.text);
      return OwnKey::none;
    default:
      return OwnKey::none;
  }
}

OwnKey WindowInput::handle_key(const Keyboard& keyboard, const SDL_KeyboardEvent& key) {
  using Kind = KeyPress::Kind;
  KeyPress press = key_press(key.keysym.scancode, key.keysym.sym, shift_state(key.keysym.mod));
  // The text input that SDL sends after a press belongs to that press: a
  // typing key's character comes from it, every other press's is dropped
  // (Alt+A or the keypad's digits would otherwise type twice).
  text_suppressed_ = press.kind != Kind::text;
  last_press_scan_ = bios_scan_code(key.keysym.scancode);
  switch (press.kind) {
    case Kind::bios_key:
      deliver(keyboard, press.key);
      break;
    case Kind::ctrl_break:
      deliver_ctrl_break(keyboard);
      break;
    case Kind::screenshot:
      if (key.repeat == 0) return OwnKey::screenshot;
      break;
    case Kind::full_screen:
      if (key.repeat == 0) return OwnKey::full_screen;
      break;
    case Kind::text:
    case Kind::none:
      break;
  }
  return OwnKey::none;
}

void WindowInput::handle_text(const Keyboard& keyboard, const char* text) {
  if (text_suppressed_) return;
  for (const KeyWord key : text_input_keys(text, last_press_scan_)) deliver(keyboard, key);
}

void WindowInput::deliver(const Keyboard& keyboard, KeyWord key) {
  keyboard.deliver_key(key);
  input_arrived_ = true;
}

void WindowInput::deliver_ctrl_break(const Keyboard& keyboard) {
  keyboard.deliver_break();
  input_arrived_ = true;
}

LastScreenPress last_screen_press(const SDL_KeyboardEvent& key) {
  if (key.repeat != 0) return {};
  using Kind = KeyPress::Kind;
  KeyPress press = key_press(key.keysym.scancode, key.keysym.sym, shift_state(key.keysym.mod));
  switch (press.kind) {
    case Kind::bios_key:
    case Kind::ctrl_break:
    case Kind::text:
      return {true, OwnKey::none};
    case Kind::screenshot:
      return {false, OwnKey::screenshot};
    case Kind::full_screen:
      return {false, OwnKey::full_screen};
    case Kind::none:
      break;
  }
  return {};
}

}  // namespace pc::window
