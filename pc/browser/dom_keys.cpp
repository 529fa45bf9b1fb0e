// KeyboardEvent.code names -> physical keys, and keydowns -> key words.
#include "pc/browser/dom_keys.h"

#include <array>

namespace pc::browser {
namespace {

using window::PhysicalKey;

struct CodeName {
  std::string_view code;
  PhysicalKey key;
};

// The names of the UI Events KeyboardEvent code values for the keys of a PC
// keyboard. "Backslash" is also the key beside Enter on an ISO keyboard
// (usage 32h), which gives the same key words; "IntlRo" is the Brazilian and
// Japanese key left of the right Shift.
// clang-format off
constexpr std::array CODE_NAMES = {
  CodeName{"Escape", PhysicalKey::escape},        CodeName{"Backspace", PhysicalKey::backspace},
  CodeName{"Tab", PhysicalKey::tab},              CodeName{"Enter", PhysicalKey::enter},
  CodeName{"Space", PhysicalKey::space},          CodeName{"CapsLock", PhysicalKey::caps_lock},
  CodeName{"Digit1", PhysicalKey::key_1},         CodeName{"Digit2", PhysicalKey::key_2},
  CodeName{"Digit3", PhysicalKey::key_3},         CodeName{"Digit4", PhysicalKey::key_4},
  CodeName{"Digit5", PhysicalKey::key_5},         CodeName{"Digit6", PhysicalKey::key_6},
  CodeName{"Digit7", PhysicalKey::key_7},         CodeName{"Digit8", PhysicalKey::key_8},
  CodeName{"Digit9", PhysicalKey::key_9},         CodeName{"Digit0", PhysicalKey::key_0},
  CodeName{"Minus", PhysicalKey::minus},          CodeName{"Equal", PhysicalKey::equals},
  CodeName{"BracketLeft", PhysicalKey::left_bracket}, CodeName{"BracketRight", PhysicalKey::right_bracket},
  CodeName{"Backslash", PhysicalKey::backslash},  CodeName{"Semicolon", PhysicalKey::semicolon},
  CodeName{"Quote", PhysicalKey::apostrophe},     CodeName{"Backquote", PhysicalKey::grave},
  CodeName{"Comma", PhysicalKey::comma},          CodeName{"Period", PhysicalKey::period},
  CodeName{"Slash", PhysicalKey::slash},          CodeName{"IntlBackslash", PhysicalKey::non_us_backslash},
  CodeName{"IntlRo", PhysicalKey::international_1},
  CodeName{"KeyA", PhysicalKey::a}, CodeName{"KeyB", PhysicalKey::b}, CodeName{"KeyC", PhysicalKey::c},
  CodeName{"KeyD", PhysicalKey::d}, CodeName{"KeyE", PhysicalKey::e}, CodeName{"KeyF", PhysicalKey::f},
  CodeName{"KeyG", PhysicalKey::g}, CodeName{"KeyH", PhysicalKey::h}, CodeName{"KeyI", PhysicalKey::i},
  CodeName{"KeyJ", PhysicalKey::j}, CodeName{"KeyK", PhysicalKey::k}, CodeName{"KeyL", PhysicalKey::l},
  CodeName{"KeyM", PhysicalKey::m}, CodeName{"KeyN", PhysicalKey::n}, CodeName{"KeyO", PhysicalKey::o},
  CodeName{"KeyP", PhysicalKey::p}, CodeName{"KeyQ", PhysicalKey::q}, CodeName{"KeyR", PhysicalKey::r},
  CodeName{"KeyS", PhysicalKey::s}, CodeName{"KeyT", PhysicalKey::t}, CodeName{"KeyU", PhysicalKey::u},
  CodeName{"KeyV", PhysicalKey::v}, CodeName{"KeyW", PhysicalKey::w}, CodeName{"KeyX", PhysicalKey::x},
  CodeName{"KeyY", PhysicalKey::y}, CodeName{"KeyZ", PhysicalKey::z},
  CodeName{"F1", PhysicalKey::f1},   CodeName{"F2", PhysicalKey::f2},   CodeName{"F3", PhysicalKey::f3},
  CodeName{"F4", PhysicalKey::f4},   CodeName{"F5", PhysicalKey::f5},   CodeName{"F6", PhysicalKey::f6},
  CodeName{"F7", PhysicalKey::f7},   CodeName{"F8", PhysicalKey::f8},   CodeName{"F9", PhysicalKey::f9},
  CodeName{"F10", PhysicalKey::f10}, CodeName{"F11", PhysicalKey::f11}, CodeName{"F12", PhysicalKey::f12},
  CodeName{"PrintScreen", PhysicalKey::print_screen}, CodeName{"ScrollLock", PhysicalKey::scroll_lock},
  CodeName{"Pause", PhysicalKey::pause},          CodeName{"Insert", PhysicalKey::insert},
  CodeName{"Home", PhysicalKey::home},            CodeName{"PageUp", PhysicalKey::page_up},
  CodeName{"Delete", PhysicalKey::delete_key},    CodeName{"End", PhysicalKey::end},
  CodeName{"PageDown", PhysicalKey::page_down},   CodeName{"ArrowRight", PhysicalKey::right},
  CodeName{"ArrowLeft", PhysicalKey::left},       CodeName{"ArrowDown", PhysicalKey::down},
  CodeName{"ArrowUp", PhysicalKey::up},           CodeName{"NumLock", PhysicalKey::num_lock},
  CodeName{"NumpadDivide", PhysicalKey::kp_divide}, CodeName{"NumpadMultiply", PhysicalKey::kp_multiply},
  CodeName{"NumpadSubtract", PhysicalKey::kp_minus}, CodeName{"NumpadAdd", PhysicalKey::kp_plus},
  CodeName{"NumpadEnter", PhysicalKey::kp_enter}, CodeName{"NumpadDecimal", PhysicalKey::kp_period},
  CodeName{"Numpad1", PhysicalKey::kp_1}, CodeName{"Numpad2", PhysicalKey::kp_2}, CodeName{"Numpad3", PhysicalKey::kp_3},
  CodeName{"Numpad4", PhysicalKey::kp_4}, CodeName{"Numpad5", PhysicalKey::kp_5}, CodeName{"Numpad6", PhysicalKey::kp_6},
  CodeName{"Numpad7", PhysicalKey::kp_7}, CodeName{"Numpad8", PhysicalKey::kp_8}, CodeName{"Numpad9", PhysicalKey::kp_9},
  CodeName{"Numpad0", PhysicalKey::kp_0},
};
// clang-format on

char host_letter(char32_t typed) {
  if (typed >= U'a' && typed <= U'z') return static_cast<char>(typed);
  if (typed >= U'A' && typed <= U'Z') return static_cast<char>(typed - U'A' + U'a');
  return '\0';
}

}  // namespace

PhysicalKey physical_key(std::string_view code) {
  for (const CodeName& name : CODE_NAMES) {
    if (name.code == code) return name.key;
  }
  return PhysicalKey::unknown;
}

window::KeyPress dom_key_press(std::string_view code, char32_t typed, window::ShiftState state) {
  using Kind = window::KeyPress::Kind;
  const PhysicalKey key = physical_key(code);
  window::KeyPress press = window::key_press(key, host_letter(typed), state);
  if (press.kind != Kind::text) return press;
  // The character the layout gives comes with the press itself.
  if (std::optional<KeyWord> word = window::typed_key(typed, window::bios_scan_code(key))) {
    return {Kind::bios_key, *word};
  }
  return {Kind::none, 0};
}

}  // namespace pc::browser
