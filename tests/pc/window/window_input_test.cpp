// The window's input: SDL events in the order SDL sends them (a press, then
// the text input that belongs to it) typed into a machine's keyboard, and
// the window's own keys, while the program runs and at its last screen.
#include "pc/window/window_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pc/host/keys/keyboard.h"
#include "pc/machine/machine.h"

namespace pc::window {
namespace {

SDL_Event press(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 modifiers, bool repeat = false) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = keycode;
  event.key.keysym.mod = modifiers;
  event.key.repeat = repeat ? 1 : 0;
  return event;
}

SDL_Event text(const char* typed) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, typed, sizeof event.text.text - 1);
  return event;
}

const SDL_Event A = press(SDL_SCANCODE_A, SDLK_a, KMOD_NONE);
const SDL_Event SHIFT_A = press(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT);
const SDL_Event ALT_X = press(SDL_SCANCODE_X, SDLK_x, KMOD_LALT);
const SDL_Event KEYPAD_7 = press(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM);
const SDL_Event ENTER = press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE);
const SDL_Event CTRL_C = press(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL);
const SDL_Event CTRL_F5 = press(SDL_SCANCODE_F5, SDLK_F5, KMOD_LCTRL);
const SDL_Event ALT_ENTER = press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
const SDL_Event LEFT_SHIFT = press(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);

const char* own_name(OwnKey key) {
  switch (key) {
    case OwnKey::screenshot:
      return "screenshot";
    case OwnKey::full_screen:
      return "full screen";
    case OwnKey::none:
      break;
  }
  return "none";
}

struct InputCase {
  const char* what;
  std::vector<SDL_Event> events;
  const char* keys;  // the key words typed, in hex
  bool ctrl_break;
  const char* own_keys;  // the window's own keys returned, in order
};

const InputCase INPUT_CASES[] = {
    {"a typing key's character comes from its text", {A, text("a")}, "1E61 ", false, ""},
    {"shifted, the text's character", {SHIFT_A, text("A")}, "1E41 ", false, ""},
    {"Alt+X types once: its text is dropped", {ALT_X, text("x")}, "2D00 ", false, ""},
    {"the keypad's digit types once", {KEYPAD_7, text("7")}, "4737 ", false, ""},
    {"a text after a typing key again", {ALT_X, text("x"), A, text("a")}, "2D00 1E61 ", false, ""},
    {"Enter from its press", {ENTER}, "1C0D ", false, ""},
    {"Ctrl+C is Ctrl-Break, no key", {CTRL_C}, "", true, ""},
    {"a lone modifier types nothing", {LEFT_SHIFT}, "", false, ""},
    {"Ctrl+F5 is the window's, once however long held",
     {CTRL_F5, press(SDL_SCANCODE_F5, SDLK_F5, KMOD_LCTRL, true)},
     "",
     false,
     "screenshot "},
    {"Alt+Enter is the window's", {ALT_ENTER}, "", false, "full screen "},
};

TEST(WindowInput, PressesAndTheirTextBecomeKeysCtrlBreakOrTheWindowsOwnKeys) {
  for (const InputCase& c : INPUT_CASES) {
    Machine machine;
    WindowInput input;
    std::string own;
    for (const SDL_Event& event : c.events) {
      if (OwnKey key = input.handle(event, Keyboard(machine)); key != OwnKey::none) {
        own += std::string(own_name(key)) + " ";
      }
    }
    std::string keys;
    for (KeyWord key : machine.keyboard_buffer) {
      char word[8];
      std::snprintf(word, sizeof word, "%04X ", key);
      keys += word;
    }
    EXPECT_EQ(keys, c.keys) << c.what;
    EXPECT_EQ(machine.break_pending, c.ctrl_break) << c.what;
    EXPECT_EQ(own, c.own_keys) << c.what;
    // A wait ends on what was typed, not on the window's own keys.
    EXPECT_EQ(input.input_arrived(), !keys.empty() || c.ctrl_break) << c.what;
    input.forget_arrivals();
    EXPECT_FALSE(input.input_arrived()) << c.what;
  }
}

TEST(WindowInput, AtTheLastScreenWhatWouldTypeDismissesItTheWindowsKeysStillWork) {
  struct Case {
    const char* what;
    SDL_Event event;
    bool dismisses;
    OwnKey own;
  };
  const Case cases[] = {
      {"a typing key", A, true, OwnKey::none},
      {"Enter", ENTER, true, OwnKey::none},
      {"Alt+X", ALT_X, true, OwnKey::none},
      {"Ctrl+C", CTRL_C, true, OwnKey::none},
      {"a held key's repeat", press(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true), false, OwnKey::none},
      {"a lone modifier", LEFT_SHIFT, false, OwnKey::none},
      {"Ctrl+F5", CTRL_F5, false, OwnKey::screenshot},
      {"Alt+Enter", ALT_ENTER, false, OwnKey::full_screen},
  };
  for (const Case& c : cases) {
    const LastScreenPress press = last_screen_press(c.event.key);
    EXPECT_EQ(press.dismisses, c.dismisses) << c.what;
    EXPECT_EQ(own_name(press.own), std::string(own_name(c.own))) << c.what;
  }
}

}  // namespace
}  // namespace pc::window
