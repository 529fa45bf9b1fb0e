#include "pc/window/window_input.h"

#include <optional>

#include "pc/screen/cp437.h"
#include "pc/window/key_mapping.h"

namespace pc::window {
namespace {

// Decodes the UTF-8 of an SDL text input event into code points.
template <typename Each>
void for_each_code_point(const char* text, Each each) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  while (*bytes != 0) {
    char32_t point = *bytes;
    int continuation = 0;
    if (point >= 0xF0) {
      point &= 0x07;
      continuation = 3;
    } else if (point >= 0xE0) {
      point &= 0x0F;
      continuation = 2;
    } else if (point >= 0xC0) {
      point &= 0x1F;
      continuation = 1;
    }
    ++bytes;
    for (; continuation > 0 && (*bytes & 0xC0) == 0x80; --continuation, ++bytes) {
      point = point << 6 | (*bytes & 0x3F);
    }
    each(point);
  }
}

}  // namespace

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
  for_each_code_point(text, [&](char32_t character) {
    if (std::optional<KeyWord> key = us_text_key(character)) {
      deliver(keyboard, *key);
    } else if (std::optional<std::uint8_t> code = unicode_to_cp437(character); code && *code >= 0x80) {
      // A character of the host's layout that the US one lacks (ä, é, £):
      // its code page 437 code with the scan code of the key that typed it.
      deliver(keyboard, key_word(last_press_scan_, *code));
    }
  });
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
