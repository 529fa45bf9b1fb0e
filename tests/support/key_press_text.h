// The key tables' tests (the window's SDL keys, the page's DOM keys): the
// shift states by name, and key presses as text that a failure shows.
#pragma once

#include <cstdio>
#include <string>

#include "pc/host/key_table.h"

namespace pc::window {

inline constexpr ShiftState NORMAL{};
inline constexpr ShiftState SHIFT{.shift = true};
inline constexpr ShiftState CTRL{.ctrl = true};
inline constexpr ShiftState ALT{.alt = true};
inline constexpr ShiftState ALT_GRAPH{.alt_graph = true};
inline constexpr ShiftState NUM_LOCK{.num_lock = true};
inline constexpr ShiftState SHIFT_NUM_LOCK{.shift = true, .num_lock = true};

inline std::string hex(KeyWord key) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", key);
  return text;
}

// "bios_key 1E61", "ctrl_break 0000"
inline std::string describe(const KeyPress& press) {
  static const char* const KINDS[] = {"none", "bios_key", "text", "ctrl_break", "screenshot", "full_screen"};
  return std::string(KINDS[static_cast<int>(press.kind)]) + " " + hex(press.key);
}

inline KeyPress bios(KeyWord key) {
  return {KeyPress::Kind::bios_key, key};
}

}  // namespace pc::window
