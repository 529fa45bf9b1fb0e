// SDL keys -> the key table's physical keys and shift state.
#include "pc/window/key_mapping.h"

namespace pc::window {
namespace {

// SDL numbers its scan codes by USB usage, as PhysicalKey does.
static_assert(SDL_SCANCODE_A == static_cast<int>(PhysicalKey::a));
static_assert(SDL_SCANCODE_RETURN == static_cast<int>(PhysicalKey::enter));
static_assert(SDL_SCANCODE_PAUSE == static_cast<int>(PhysicalKey::pause));
static_assert(SDL_SCANCODE_KP_0 == static_cast<int>(PhysicalKey::kp_0));
static_assert(SDL_SCANCODE_NONUSBACKSLASH == static_cast<int>(PhysicalKey::non_us_backslash));
static_assert(SDL_SCANCODE_INTERNATIONAL1 == static_cast<int>(PhysicalKey::international_1));

PhysicalKey physical_key(SDL_Scancode scancode) {
  return static_cast<PhysicalKey>(scancode);
}

char host_letter(SDL_Keycode keycode) {
  return keycode >= SDLK_a && keycode <= SDLK_z ? static_cast<char>(keycode) : '\0';
}

}  // namespace

ShiftState shift_state(Uint16 sdl_modifiers) {
  ShiftState state;
  state.shift = (sdl_modifiers & KMOD_SHIFT) != 0;
  state.ctrl = (sdl_modifiers & KMOD_CTRL) != 0;
  state.alt = (sdl_modifiers & KMOD_LALT) != 0;
  state.alt_graph = (sdl_modifiers & (KMOD_RALT | KMOD_MODE)) != 0;
  state.num_lock = (sdl_modifiers & KMOD_NUM) != 0;
  return state;
}

KeyPress key_press(SDL_Scancode scancode, SDL_Keycode keycode, ShiftState state) {
  return key_press(physical_key(scancode), host_letter(keycode), state);
}

std::uint8_t bios_scan_code(SDL_Scancode scancode) {
  return bios_scan_code(physical_key(scancode));
}

}  // namespace pc::window
