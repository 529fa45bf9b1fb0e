// The page's keys: keydown events (KeyboardEvent.code and the character the
// host's layout gives) -> BIOS key words, through the window's key table.
#include <gtest/gtest.h>

#include <string>

#include "pc/browser/dom_keys.h"
#include "pc/machine/key_words.h"
#include "tests/support/key_presses.h"

namespace pc::browser {
namespace {

using Kind = KeyPress::Kind;

using namespace test_support;  // the shift states and presses the key tests share

constexpr KeyPress NOTHING{Kind::none, 0};

struct KeyDownCase {
  const char* what;
  const char* code;
  const char* typed;  // KeyboardEvent.key when one character, else ""
  ShiftState shifts;
  KeyPress expected;
};

const KeyDownCase KEY_DOWN_CASES[] = {
    {"a", "KeyA", "a", NORMAL, bios(0x1E61)},
    {"Shift+A", "KeyA", "A", SHIFT, bios(0x1E41)},
    {"space", "Space", " ", NORMAL, bios(0x3920)},
    {"/ of a path", "Slash", "/", NORMAL, bios(0x352F)},
    {"Enter", "Enter", "", NORMAL, bios(0x1C0D)},
    {"keypad Enter", "NumpadEnter", "", NORMAL, bios(0x1C0D)},
    {"Esc", "Escape", "", NORMAL, bios(0x011B)},
    {"Backspace", "Backspace", "", NORMAL, bios(0x0E08)},
    {"Shift+Tab", "Tab", "", SHIFT, bios(0x0F00)},
    {"grey Up", "ArrowUp", "", NORMAL, bios(0x4800)},
    {"grey Delete", "Delete", "", NORMAL, bios(0x5300)},
    {"F12", "F12", "", NORMAL, bios(0x8600)},
    {"keypad 7, Num Lock on: the digit", "Numpad7", "7", NUM_LOCK, bios(0x4737)},
    {"keypad 7, Num Lock off: Home", "Numpad7", "", NORMAL, bios(0x4700)},
    {"Ctrl+A", "KeyA", "a", CTRL, bios(0x1E01)},
    {"Alt+X", "KeyX", "x", ALT, bios(0x2D00)},
    // A German keyboard has Z where the US one has Y: Ctrl+Z follows the letter.
    {"Ctrl+Z on a QWERTZ layout", "KeyY", "z", CTRL, bios(0x2C1A)},
    {"Ctrl+Shift+Z gives the letter in capitals", "KeyZ", "Z", {.shift = true, .ctrl = true}, bios(0x2C1A)},
    // The character of the host's layout becomes the US key that types it.
    {"AltGr+Q types @ on a German layout", "KeyQ", "@", ALT_GRAPH, bios(0x0340)},
    {"Shift+2 types \" on a British layout", "Digit2", "\"", SHIFT, bios(0x2822)},
    {"y on a QWERTZ layout", "KeyZ", "y", NORMAL, bios(0x1579)},
    // One the US layout lacks: its code page 437 code with the key's scan code.
    {"ö on a German layout", "Semicolon", "ö", NORMAL, bios(0x2794)},
    {"€ has no code page 437 code", "KeyE", "€", ALT_GRAPH, NOTHING},
    {"a dead key types nothing yet", "BracketLeft", "", NORMAL, NOTHING},
    {"a key with no code (a synthetic event) types its character", "", "x", NORMAL, bios(0x2D78)},
    {"Shift alone", "ShiftLeft", "", SHIFT, NOTHING},
    {"Ctrl+1: the BIOS stores nothing", "Digit1", "1", CTRL, NOTHING},
    {"Ctrl+C", "KeyC", "c", CTRL, {Kind::ctrl_break, 0}},
    {"Ctrl+Break", "Pause", "", CTRL, {Kind::ctrl_break, 0}},
    {"Ctrl+ScrollLock", "ScrollLock", "", CTRL, {Kind::ctrl_break, 0}},
    {"Ctrl+F5: the screenshot", "F5", "", CTRL, {Kind::screenshot, 0}},
    {"Alt+Enter: full screen", "Enter", "", ALT, {Kind::full_screen, 0}},
};

TEST(BrowserDomKeys, KeyDowns) {
  for (const KeyDownCase& c : KEY_DOWN_CASES) {
    EXPECT_EQ(describe(dom_key_press(c.code, c.typed, c.shifts)), describe(c.expected)) << c.what;
  }
}

struct CodeCase {
  const char* code;
  std::uint8_t scan;  // set 1, as the key words carry it
};

// The keys of a PC keyboard by their DOM names and the scan codes their key
// words carry.
// clang-format off
const CodeCase CODE_CASES[] = {
    {"Escape", 0x01},       {"Digit1", 0x02},      {"Digit0", 0x0B},       {"Minus", 0x0C},
    {"Equal", 0x0D},        {"Backspace", 0x0E},   {"Tab", 0x0F},          {"KeyQ", 0x10},
    {"KeyP", 0x19},         {"BracketLeft", 0x1A}, {"BracketRight", 0x1B}, {"Enter", 0x1C},
    {"KeyA", 0x1E},         {"KeyL", 0x26},        {"Semicolon", 0x27},    {"Quote", 0x28},
    {"Backquote", 0x29},    {"Backslash", 0x2B},   {"KeyZ", 0x2C},         {"KeyM", 0x32},
    {"Comma", 0x33},        {"Period", 0x34},      {"Slash", 0x35},        {"NumpadMultiply", 0x37},
    {"Space", 0x39},        {"F1", 0x3B},          {"F10", 0x44},          {"Numpad7", 0x47},
    {"Numpad8", 0x48},      {"Numpad9", 0x49},     {"NumpadSubtract", 0x4A}, {"Numpad4", 0x4B},
    {"Numpad5", 0x4C},      {"Numpad6", 0x4D},     {"NumpadAdd", 0x4E},    {"Numpad1", 0x4F},
    {"Numpad2", 0x50},      {"Numpad3", 0x51},     {"Numpad0", 0x52},      {"NumpadDecimal", 0x53},
    {"IntlBackslash", 0x56}, {"F11", 0x85},        {"F12", 0x86},          {"Home", 0x47},
    {"ArrowUp", 0x48},      {"PageUp", 0x49},      {"ArrowLeft", 0x4B},    {"ArrowRight", 0x4D},
    {"End", 0x4F},          {"ArrowDown", 0x50},   {"PageDown", 0x51},     {"Insert", 0x52},
    {"Delete", 0x53},       {"NumpadEnter", 0x1C}, {"NumpadDivide", 0x35}, {"IntlRo", 0x73},
};
// clang-format on

TEST(BrowserDomKeys, EveryKeyOfAPcKeyboardIsNamed) {
  for (const CodeCase& c : CODE_CASES) {
    const std::optional<Key> key = key_with_code(c.code);
    ASSERT_TRUE(key.has_value()) << c.code;
    EXPECT_EQ(key_scan(key_row(*key).plain), c.scan) << c.code;
  }
  EXPECT_FALSE(key_with_code("MetaLeft").has_value());
  EXPECT_FALSE(key_with_code("keya").has_value()) << "the names are case-sensitive";
}

}  // namespace
}  // namespace pc::browser
