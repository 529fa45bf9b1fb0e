// The key presses the front ends' key tests expect, named for their failure
// messages, and the shift states they press with.
#pragma once

#include <cstdio>
#include <string>

#include "pc/host/keys/key_press.h"

namespace test_support {

inline constexpr pc::ShiftState NORMAL{};
inline constexpr pc::ShiftState SHIFT{.shift = true};
inline constexpr pc::ShiftState CTRL{.ctrl = true};
inline constexpr pc::ShiftState ALT{.alt = true};
inline constexpr pc::ShiftState ALT_GRAPH{.alt_graph = true};
inline constexpr pc::ShiftState NUM_LOCK{.num_lock = true};
inline constexpr pc::ShiftState SHIFT_NUM_LOCK{.shift = true, .num_lock = true};

inline std::string hex(pc::KeyWord key) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", key);
  return text;
}

inline std::string describe(const pc::KeyPress& press) {
  static const char* const KINDS[] = {"none", "bios_key", "text", "ctrl_break", "screenshot", "full_screen"};
  return std::string(KINDS[static_cast<int>(press.kind)]) + " " + hex(press.key);
}

inline pc::KeyPress bios(pc::KeyWord key) {
  return {pc::KeyPress::Kind::bios_key, key};
}

}  // namespace test_support
