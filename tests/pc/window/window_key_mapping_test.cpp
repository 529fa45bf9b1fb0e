// The window's key mapping: SDL key presses and text input -> BIOS key words.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pc/machine/key_words.h"
#include "pc/screen/utf8.h"
#include "pc/window/key_mapping.h"
#include "tests/support/key_presses.h"

namespace pc::window {
namespace {

using Kind = KeyPress::Kind;

using namespace test_support;  // the shift states and presses the key tests share

struct PressCase {
  const char* what;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  ShiftState state;
  KeyPress expected;
};

// The keys a program of this machine reads, and the front end's own.
const PressCase PRESS_CASES[] = {
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, NORMAL, bios(0x1C0D)},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, NORMAL, bios(0x1C0D)},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, NORMAL, bios(0x011B)},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, NORMAL, bios(0x0E08)},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, NORMAL, bios(0x0F09)},
    {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, SHIFT, bios(0x0F00)},
    {"Up", SDL_SCANCODE_UP, SDLK_UP, NORMAL, bios(0x4800)},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, NORMAL, bios(0x5000)},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, NORMAL, bios(0x4B00)},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, NORMAL, bios(0x4D00)},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, NORMAL, bios(0x4700)},
    {"End", SDL_SCANCODE_END, SDLK_END, NORMAL, bios(0x4F00)},
    {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, NORMAL, bios(0x5200)},
    {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, NORMAL, bios(0x5300)},
    {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, NORMAL, bios(0x4900)},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, NORMAL, bios(0x5100)},
    {"grey Up with Num Lock stays a cursor key", SDL_SCANCODE_UP, SDLK_UP, NUM_LOCK, bios(0x4800)},
    {"grey Up with Shift stays a cursor key", SDL_SCANCODE_UP, SDLK_UP, SHIFT, bios(0x4800)},
    {"Ctrl+grey Home", SDL_SCANCODE_HOME, SDLK_HOME, CTRL, bios(0x7700)},
    {"Alt+grey Up", SDL_SCANCODE_UP, SDLK_UP, ALT, bios(0x9800)},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, NORMAL, bios(0x3B00)},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, NORMAL, bios(0x4400)},
    {"F11", SDL_SCANCODE_F11, SDLK_F11, NORMAL, bios(0x8500)},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, NORMAL, bios(0x8600)},
    {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, SHIFT, bios(0x5400)},
    {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, CTRL, bios(0x1E01)},
    {"Ctrl+Z", SDL_SCANCODE_Z, SDLK_z, CTRL, bios(0x2C1A)},
    {"Ctrl+Shift+Z", SDL_SCANCODE_Z, SDLK_z, {.shift = true, .ctrl = true}, bios(0x2C1A)},
    // A German keyboard has Z where the US one has Y: Ctrl+Z follows the letter.
    {"Ctrl+Z on a QWERTZ layout", SDL_SCANCODE_Y, SDLK_z, CTRL, bios(0x2C1A)},
    {"Alt+X", SDL_SCANCODE_X, SDLK_x, ALT, bios(0x2D00)},
    {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, CTRL, bios(0x1C0A)},
    {"Ctrl+1: the BIOS stores nothing", SDL_SCANCODE_1, SDLK_1, CTRL, {Kind::none, 0}},
    {"keypad 7, Num Lock off", SDL_SCANCODE_KP_7, SDLK_KP_7, NORMAL, bios(0x4700)},
    {"keypad 7, Num Lock on", SDL_SCANCODE_KP_7, SDLK_KP_7, NUM_LOCK, bios(0x4737)},
    {"keypad 7, Num Lock on, Shift", SDL_SCANCODE_KP_7, SDLK_KP_7, SHIFT_NUM_LOCK, bios(0x4700)},
    {"keypad 7, Shift", SDL_SCANCODE_KP_7, SDLK_KP_7, SHIFT, bios(0x4737)},
    {"keypad -", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, NORMAL, bios(0x4A2D)},
    {"keypad /", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, NUM_LOCK, bios(0x352F)},
    {"Alt+keypad 1 (Alt+digits entry) stores nothing", SDL_SCANCODE_KP_1, SDLK_KP_1, ALT, {Kind::none, 0}},
    {"letter: its text follows", SDL_SCANCODE_A, SDLK_a, NORMAL, {Kind::text, 0}},
    {"Shift+letter: its text follows", SDL_SCANCODE_A, SDLK_a, SHIFT, {Kind::text, 0}},
    {"space: its text follows", SDL_SCANCODE_SPACE, SDLK_SPACE, NORMAL, {Kind::text, 0}},
    {"AltGr+Q types @ on a German layout", SDL_SCANCODE_Q, SDLK_q, ALT_GRAPH, {Kind::text, 0}},
    {"a key SDL cannot place (xdotool's spare codes)",
     SDL_SCANCODE_UNKNOWN,
     SDLK_UNKNOWN,
     NORMAL,
     {Kind::text, 0}},
    {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, SHIFT, {Kind::none, 0}},
    {"Ctrl alone", SDL_SCANCODE_LCTRL, SDLK_LCTRL, CTRL, {Kind::none, 0}},
    {"Ctrl+Break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, CTRL, {Kind::ctrl_break, 0}},
    {"Ctrl+ScrollLock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, CTRL, {Kind::ctrl_break, 0}},
    {"Ctrl+C", SDL_SCANCODE_C, SDLK_c, CTRL, {Kind::ctrl_break, 0}},
    {"Pause without Ctrl", SDL_SCANCODE_PAUSE, SDLK_PAUSE, NORMAL, {Kind::none, 0}},
    {"Ctrl+F5", SDL_SCANCODE_F5, SDLK_F5, CTRL, {Kind::screenshot, 0}},
    {"Alt+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, ALT, {Kind::full_screen, 0}},
    {"AltGr+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, ALT_GRAPH, {Kind::full_screen, 0}},
    {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, ALT, {Kind::full_screen, 0}},
};

TEST(WindowKeyMapping, KeyPresses) {
  for (const PressCase& c : PRESS_CASES) {
    KeyPress got = key_press(c.scancode, c.keycode, c.state);
    EXPECT_EQ(describe(got), describe(c.expected)) << c.what;
  }
}

struct TextCase {
  char32_t character;
  KeyWord expected;
};

TEST(WindowKeyMapping, TextInputUsesTheUsLayout) {
  const TextCase cases[] = {
      {U'a', 0x1E61}, {U'A', 0x1E41}, {U'z', 0x2C7A},  {U'0', 0x0B30}, {U'9', 0x0A39}, {U' ', 0x3920},
      {U'/', 0x352F}, {U'.', 0x342E}, {U'\\', 0x2B5C}, {U'|', 0x2B7C}, {U'@', 0x0340}, {U'~', 0x297E},
      {U'_', 0x0C5F}, {U'"', 0x2822}, {U'{', 0x1A7B},  {U'?', 0x353F},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(text_input_keys(utf8_encode(c.character), 0x1A), std::vector<KeyWord>{c.expected})
        << static_cast<char>(c.character);
  }
  EXPECT_EQ(text_input_keys("\r", 0x1A), std::vector<KeyWord>{});
  EXPECT_EQ(text_input_keys("\x7F", 0x1A), std::vector<KeyWord>{});
}

struct TextInputCase {
  const char* what;
  std::string text;
  std::vector<KeyWord> keys;
};

// The text of one event, typed by the key with scan code 1Ah.
const TextInputCase TEXT_INPUT_CASES[] = {
    {"ASCII", "aZ ~", {0x1E61, 0x2C5A, 0x3920, 0x297E}},
    {"characters the US layout lacks, with the scan code of the key", "\xC3\xA9\xC2\xA3", {0x1A82, 0x1A9C}},
    {"ä, from the key where a German layout has it", "\xC3\xA4", {0x1A84}},
    {"box drawing", "\xE2\x96\x88", {0x1ADB}},
    {"a character beyond code page 437", "\xE2\x82\xAC", {}},
    {"a control character", "\r", {}},
    // Malformed UTF-8 types nothing, and never another character.
    {"a stray byte is no Latin-1 character", "\xA3", {}},
    {"an overlong 'A'", "\xC1\x81", {}},
    {"'A' cut short", "\xE1\x81", {}},
    {"a surrogate", "\xED\xA0\x80", {}},
    {"the byte after a broken character is typed", "\xE1\x81!", {0x0221}},
};

TEST(WindowKeyMapping, TextInputKeys) {
  for (const TextInputCase& c : TEXT_INPUT_CASES) {
    EXPECT_EQ(text_input_keys(c.text, 0x1A), c.keys) << c.what;
  }
}

TEST(WindowKeyMapping, EveryPrintableAsciiCharacterHasAKey) {
  for (char character = 0x20; character <= 0x7E; ++character) {
    // As if typed with Esc (scan code 01h), which types no character.
    const std::vector<KeyWord> keys = text_input_keys(std::string(1, character), 0x01);
    ASSERT_EQ(keys.size(), 1U) << character;
    EXPECT_EQ(key_character(keys[0]), character) << character;
    EXPECT_NE(key_scan(keys[0]), 0x01) << character << ": the US key's scan code, not the press's";
  }
}

// Every key of the table of BIOS key words (pc/machine/key_words.h, checked
// there against the reference table of key codes), checked against what the
// window gives for the same physical key in each shift state.

// The physical keys as SDL names them.
// clang-format off
const std::map<Key, SDL_Scancode> SDL_KEY_OF = {
    {Key::escape, SDL_SCANCODE_ESCAPE},                  {Key::digit_1, SDL_SCANCODE_1},
    {Key::digit_2, SDL_SCANCODE_2},                      {Key::digit_3, SDL_SCANCODE_3},
    {Key::digit_4, SDL_SCANCODE_4},                      {Key::digit_5, SDL_SCANCODE_5},
    {Key::digit_6, SDL_SCANCODE_6},                      {Key::digit_7, SDL_SCANCODE_7},
    {Key::digit_8, SDL_SCANCODE_8},                      {Key::digit_9, SDL_SCANCODE_9},
    {Key::digit_0, SDL_SCANCODE_0},                      {Key::minus, SDL_SCANCODE_MINUS},
    {Key::equal, SDL_SCANCODE_EQUALS},                   {Key::backspace, SDL_SCANCODE_BACKSPACE},
    {Key::tab, SDL_SCANCODE_TAB},                        {Key::q, SDL_SCANCODE_Q},
    {Key::w, SDL_SCANCODE_W},                            {Key::e, SDL_SCANCODE_E},
    {Key::r, SDL_SCANCODE_R},                            {Key::t, SDL_SCANCODE_T},
    {Key::y, SDL_SCANCODE_Y},                            {Key::u, SDL_SCANCODE_U},
    {Key::i, SDL_SCANCODE_I},                            {Key::o, SDL_SCANCODE_O},
    {Key::p, SDL_SCANCODE_P},                            {Key::bracket_left, SDL_SCANCODE_LEFTBRACKET},
    {Key::bracket_right, SDL_SCANCODE_RIGHTBRACKET},     {Key::enter, SDL_SCANCODE_RETURN},
    {Key::a, SDL_SCANCODE_A},                            {Key::s, SDL_SCANCODE_S},
    {Key::d, SDL_SCANCODE_D},                            {Key::f, SDL_SCANCODE_F},
    {Key::g, SDL_SCANCODE_G},                            {Key::h, SDL_SCANCODE_H},
    {Key::j, SDL_SCANCODE_J},                            {Key::k, SDL_SCANCODE_K},
    {Key::l, SDL_SCANCODE_L},                            {Key::semicolon, SDL_SCANCODE_SEMICOLON},
    {Key::quote, SDL_SCANCODE_APOSTROPHE},               {Key::backquote, SDL_SCANCODE_GRAVE},
    {Key::backslash, SDL_SCANCODE_BACKSLASH},            {Key::z, SDL_SCANCODE_Z},
    {Key::x, SDL_SCANCODE_X},                            {Key::c, SDL_SCANCODE_C},
    {Key::v, SDL_SCANCODE_V},                            {Key::b, SDL_SCANCODE_B},
    {Key::n, SDL_SCANCODE_N},                            {Key::m, SDL_SCANCODE_M},
    {Key::comma, SDL_SCANCODE_COMMA},                    {Key::period, SDL_SCANCODE_PERIOD},
    {Key::slash, SDL_SCANCODE_SLASH},                    {Key::numpad_multiply, SDL_SCANCODE_KP_MULTIPLY},
    {Key::space, SDL_SCANCODE_SPACE},                    {Key::f1, SDL_SCANCODE_F1},
    {Key::f2, SDL_SCANCODE_F2},                          {Key::f3, SDL_SCANCODE_F3},
    {Key::f4, SDL_SCANCODE_F4},                          {Key::f5, SDL_SCANCODE_F5},
    {Key::f6, SDL_SCANCODE_F6},                          {Key::f7, SDL_SCANCODE_F7},
    {Key::f8, SDL_SCANCODE_F8},                          {Key::f9, SDL_SCANCODE_F9},
    {Key::f10, SDL_SCANCODE_F10},                        {Key::numpad_7, SDL_SCANCODE_KP_7},
    {Key::numpad_8, SDL_SCANCODE_KP_8},                  {Key::numpad_9, SDL_SCANCODE_KP_9},
    {Key::numpad_subtract, SDL_SCANCODE_KP_MINUS},       {Key::numpad_4, SDL_SCANCODE_KP_4},
    {Key::numpad_5, SDL_SCANCODE_KP_5},                  {Key::numpad_6, SDL_SCANCODE_KP_6},
    {Key::numpad_add, SDL_SCANCODE_KP_PLUS},             {Key::numpad_1, SDL_SCANCODE_KP_1},
    {Key::numpad_2, SDL_SCANCODE_KP_2},                  {Key::numpad_3, SDL_SCANCODE_KP_3},
    {Key::numpad_0, SDL_SCANCODE_KP_0},                  {Key::numpad_decimal, SDL_SCANCODE_KP_PERIOD},
    {Key::intl_backslash, SDL_SCANCODE_NONUSBACKSLASH},  {Key::f11, SDL_SCANCODE_F11},
    {Key::f12, SDL_SCANCODE_F12},                        {Key::intl_ro, SDL_SCANCODE_INTERNATIONAL1},
    {Key::numpad_enter, SDL_SCANCODE_KP_ENTER},          {Key::numpad_divide, SDL_SCANCODE_KP_DIVIDE},
    {Key::home, SDL_SCANCODE_HOME},                      {Key::arrow_up, SDL_SCANCODE_UP},
    {Key::page_up, SDL_SCANCODE_PAGEUP},                 {Key::arrow_left, SDL_SCANCODE_LEFT},
    {Key::arrow_right, SDL_SCANCODE_RIGHT},              {Key::end, SDL_SCANCODE_END},
    {Key::arrow_down, SDL_SCANCODE_DOWN},                {Key::page_down, SDL_SCANCODE_PAGEDOWN},
    {Key::insert, SDL_SCANCODE_INSERT},                  {Key::del, SDL_SCANCODE_DELETE},
};
// clang-format on

SDL_Keycode letter_keycode(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return SDLK_a + (scancode - SDL_SCANCODE_A);
  return SDLK_UNKNOWN;
}

// What the window should give for a word of the table: 0 is nothing.
std::string expected_for(KeyWord word) {
  return word == 0 ? "none 0000" : "bios_key " + hex(word);
}

TEST(WindowKeyMapping, MatchesTheTableOfKeyWords) {
  for (const KeyRow& row : key_rows()) {
    auto found = SDL_KEY_OF.find(row.key);
    ASSERT_NE(found, SDL_KEY_OF.end()) << "no SDL key for " << row.code;
    SDL_Scancode key = found->second;
    SDL_Keycode keycode = letter_keycode(key);
    std::string what(row.code);

    EXPECT_EQ(bios_scan_code(key), key_scan(row.plain)) << what;

    KeyPress normal = key_press(key, keycode, NORMAL);
    KeyPress shift = key_press(key, keycode, SHIFT);
    if (row.group == KeyGroup::typing) {
      // Typing keys: their text comes with the text input; each state's
      // character types this very key.
      EXPECT_EQ(normal.kind, Kind::text) << what;
      EXPECT_EQ(shift.kind, Kind::text) << what;
      for (const KeyWord word : {row.plain, row.shift}) {
        std::optional<KeyWord> typed = us_layout_key(key_character(word));
        ASSERT_TRUE(typed.has_value()) << what;
        // The same character may come from an earlier key (OEM102 "\", ABNT1 "0").
        if (key_scan(*typed) == key_scan(row.plain)) {
          EXPECT_EQ(hex(*typed), hex(word)) << what;
        }
      }
    } else if (row.group == KeyGroup::keypad) {
      EXPECT_EQ(describe(normal), expected_for(row.plain)) << what << " (Num Lock off)";
      EXPECT_EQ(describe(key_press(key, keycode, NUM_LOCK)), expected_for(row.shift))
          << what << " (Num Lock on)";
      EXPECT_EQ(describe(shift), expected_for(row.shift)) << what << " (Shift)";
    } else {
      EXPECT_EQ(describe(normal), expected_for(row.plain)) << what;
      EXPECT_EQ(describe(shift), expected_for(row.shift)) << what;
    }

    KeyPress ctrl = key_press(key, keycode, CTRL);
    // Ctrl+C is Ctrl-Break and Ctrl+F5 the screenshot: neither reaches the buffer.
    if (key != SDL_SCANCODE_C && key != SDL_SCANCODE_F5) {
      EXPECT_EQ(describe(ctrl), expected_for(row.ctrl)) << what << " (Ctrl)";
    }
    // Alt+Enter is the full screen.
    if (key != SDL_SCANCODE_RETURN && key != SDL_SCANCODE_KP_ENTER) {
      EXPECT_EQ(describe(key_press(key, keycode, ALT)), expected_for(row.alt)) << what << " (Alt)";
    }
  }
}

// The ISO keyboard's key beside Enter gives what the US "\" key gives.
TEST(WindowKeyMapping, NonUsHashIsBackslash) {
  for (const ShiftState state : {CTRL, ALT}) {
    EXPECT_EQ(describe(key_press(SDL_SCANCODE_NONUSHASH, SDLK_UNKNOWN, state)),
              describe(key_press(SDL_SCANCODE_BACKSLASH, SDLK_UNKNOWN, state)));
  }
  EXPECT_EQ(key_press(SDL_SCANCODE_NONUSHASH, SDLK_HASH, NORMAL).kind, Kind::text);
  EXPECT_EQ(bios_scan_code(SDL_SCANCODE_NONUSHASH), 0x2B);
}

}  // namespace
}  // namespace pc::window
