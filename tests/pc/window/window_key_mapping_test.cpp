// The window's key mapping: SDL key presses and text input -> BIOS key words.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pc/window/key_mapping.h"

namespace pc::window {
namespace {

using Kind = KeyPress::Kind;

constexpr ShiftState NORMAL{};
constexpr ShiftState SHIFT{.shift = true};
constexpr ShiftState CTRL{.ctrl = true};
constexpr ShiftState ALT{.alt = true};
constexpr ShiftState ALT_GRAPH{.alt_graph = true};
constexpr ShiftState NUM_LOCK{.num_lock = true};
constexpr ShiftState SHIFT_NUM_LOCK{.shift = true, .num_lock = true};

std::string hex(KeyWord key) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", key);
  return text;
}

std::string describe(const KeyPress& press) {
  static const char* const KINDS[] = {"none", "bios_key", "text", "ctrl_break", "screenshot", "full_screen"};
  return std::string(KINDS[static_cast<int>(press.kind)]) + " " + hex(press.key);
}

KeyPress bios(KeyWord key) {
  return {Kind::bios_key, key};
}

struct PressCase {
  const char* what;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  ShiftState state;
  KeyPress expected;
};

// The keys the issue names, and the front end's own.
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
    std::optional<KeyWord> got = us_text_key(c.character);
    ASSERT_TRUE(got.has_value()) << static_cast<char>(c.character);
    EXPECT_EQ(hex(*got), hex(c.expected)) << static_cast<char>(c.character);
  }
  EXPECT_FALSE(us_text_key(U'\r').has_value());
  EXPECT_FALSE(us_text_key(0x7F).has_value());
  EXPECT_FALSE(us_text_key(U'ä').has_value());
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
  for (char32_t character = 0x20; character <= 0x7E; ++character) {
    std::optional<KeyWord> key = us_text_key(character);
    ASSERT_TRUE(key.has_value()) << static_cast<char>(character);
    EXPECT_EQ(key_character(*key), character) << static_cast<char>(character);
  }
}

// Every row of the reference table of BIOS key words, checked against what
// the window gives for the same physical key in each shift state.
struct ReferenceRow {
  unsigned scan = 0;
  std::string normal, shift, ctrl, alt, name;
};

std::vector<ReferenceRow> read_reference() {
  // The BIOS key words of a US keyboard, per key and shift state, as a VGA-era BIOS gives them.
  std::ifstream file(PC_SOURCE_DIR "/tests/pc/window/bios-key-codes.txt");
  std::vector<ReferenceRow> rows;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    ReferenceRow row;
    fields >> std::hex >> row.scan >> row.normal >> row.shift >> row.ctrl >> row.alt;
    std::getline(fields, row.name);
    rows.push_back(row);
  }
  return rows;
}

// The hardware scan codes (set 1) of the reference file, as SDL names the keys.
// clang-format off
const std::map<unsigned, SDL_Scancode> SDL_KEY_OF_SCAN = {
    {0x01, SDL_SCANCODE_ESCAPE},     {0x02, SDL_SCANCODE_1},           {0x03, SDL_SCANCODE_2},
    {0x04, SDL_SCANCODE_3},          {0x05, SDL_SCANCODE_4},           {0x06, SDL_SCANCODE_5},
    {0x07, SDL_SCANCODE_6},          {0x08, SDL_SCANCODE_7},           {0x09, SDL_SCANCODE_8},
    {0x0A, SDL_SCANCODE_9},          {0x0B, SDL_SCANCODE_0},           {0x0C, SDL_SCANCODE_MINUS},
    {0x0D, SDL_SCANCODE_EQUALS},     {0x0E, SDL_SCANCODE_BACKSPACE},   {0x0F, SDL_SCANCODE_TAB},
    {0x10, SDL_SCANCODE_Q},          {0x11, SDL_SCANCODE_W},           {0x12, SDL_SCANCODE_E},
    {0x13, SDL_SCANCODE_R},          {0x14, SDL_SCANCODE_T},           {0x15, SDL_SCANCODE_Y},
    {0x16, SDL_SCANCODE_U},          {0x17, SDL_SCANCODE_I},           {0x18, SDL_SCANCODE_O},
    {0x19, SDL_SCANCODE_P},          {0x1A, SDL_SCANCODE_LEFTBRACKET}, {0x1B, SDL_SCANCODE_RIGHTBRACKET},
    {0x1C, SDL_SCANCODE_RETURN},     {0x1E, SDL_SCANCODE_A},           {0x1F, SDL_SCANCODE_S},
    {0x20, SDL_SCANCODE_D},          {0x21, SDL_SCANCODE_F},           {0x22, SDL_SCANCODE_G},
    {0x23, SDL_SCANCODE_H},          {0x24, SDL_SCANCODE_J},           {0x25, SDL_SCANCODE_K},
    {0x26, SDL_SCANCODE_L},          {0x27, SDL_SCANCODE_SEMICOLON},   {0x28, SDL_SCANCODE_APOSTROPHE},
    {0x29, SDL_SCANCODE_GRAVE},      {0x2B, SDL_SCANCODE_BACKSLASH},   {0x2C, SDL_SCANCODE_Z},
    {0x2D, SDL_SCANCODE_X},          {0x2E, SDL_SCANCODE_C},           {0x2F, SDL_SCANCODE_V},
    {0x30, SDL_SCANCODE_B},          {0x31, SDL_SCANCODE_N},           {0x32, SDL_SCANCODE_M},
    {0x33, SDL_SCANCODE_COMMA},      {0x34, SDL_SCANCODE_PERIOD},      {0x35, SDL_SCANCODE_SLASH},
    {0x37, SDL_SCANCODE_KP_MULTIPLY}, {0x39, SDL_SCANCODE_SPACE},      {0x3B, SDL_SCANCODE_F1},
    {0x3C, SDL_SCANCODE_F2},         {0x3D, SDL_SCANCODE_F3},          {0x3E, SDL_SCANCODE_F4},
    {0x3F, SDL_SCANCODE_F5},         {0x40, SDL_SCANCODE_F6},          {0x41, SDL_SCANCODE_F7},
    {0x42, SDL_SCANCODE_F8},         {0x43, SDL_SCANCODE_F9},          {0x44, SDL_SCANCODE_F10},
    {0x47, SDL_SCANCODE_KP_7},       {0x48, SDL_SCANCODE_KP_8},        {0x49, SDL_SCANCODE_KP_9},
    {0x4A, SDL_SCANCODE_KP_MINUS},   {0x4B, SDL_SCANCODE_KP_4},        {0x4C, SDL_SCANCODE_KP_5},
    {0x4D, SDL_SCANCODE_KP_6},       {0x4E, SDL_SCANCODE_KP_PLUS},     {0x4F, SDL_SCANCODE_KP_1},
    {0x50, SDL_SCANCODE_KP_2},       {0x51, SDL_SCANCODE_KP_3},        {0x52, SDL_SCANCODE_KP_0},
    {0x53, SDL_SCANCODE_KP_PERIOD},  {0x56, SDL_SCANCODE_NONUSBACKSLASH}, {0x57, SDL_SCANCODE_F11},
    {0x58, SDL_SCANCODE_F12},        {0x73, SDL_SCANCODE_INTERNATIONAL1},
};
// clang-format on

SDL_Keycode letter_keycode(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return SDLK_a + (scancode - SDL_SCANCODE_A);
  return SDLK_UNKNOWN;
}

bool is_keypad(SDL_Scancode scancode) {
  return scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD;
}

// What the window should give for one reference cell: "----" is nothing; a
// character key typed without Ctrl or Alt comes through text input.
std::string expected_for(const std::string& cell) {
  return cell == "----" ? "none 0000" : "bios_key " + cell;
}

TEST(WindowKeyMapping, MatchesTheReferenceTable) {
  std::vector<ReferenceRow> rows = read_reference();
  ASSERT_GE(rows.size(), 80u) << "tests/pc/window/bios-key-codes.txt not found or short";
  for (const ReferenceRow& row : rows) {
    auto found = SDL_KEY_OF_SCAN.find(row.scan);
    ASSERT_NE(found, SDL_KEY_OF_SCAN.end()) << "no SDL key for scan " << row.scan << row.name;
    SDL_Scancode key = found->second;
    SDL_Keycode keycode = letter_keycode(key);
    std::string what = "scan " + hex(static_cast<KeyWord>(row.scan)) + row.name;

    EXPECT_EQ(bios_scan_code(key), std::stoul(row.normal, nullptr, 16) >> 8) << what;

    KeyPress normal = key_press(key, keycode, NORMAL);
    KeyPress shift = key_press(key, keycode, SHIFT);
    if (normal.kind == Kind::text) {
      // Typing keys: the text of each state names this very key.
      for (const std::string* cell : {&row.normal, &row.shift}) {
        KeyWord word = static_cast<KeyWord>(std::stoul(*cell, nullptr, 16));
        std::optional<KeyWord> typed = us_text_key(key_character(word));
        ASSERT_TRUE(typed.has_value()) << what;
        // The same character may come from an earlier key (keypad "-", OEM102 "\").
        if (key_scan(*typed) == row.scan) {
          EXPECT_EQ(hex(*typed), *cell) << what;
        }
      }
      EXPECT_EQ(shift.kind, Kind::text) << what;
    } else if (is_keypad(key)) {
      EXPECT_EQ(describe(normal), expected_for(row.normal)) << what << " (Num Lock off)";
      EXPECT_EQ(describe(key_press(key, keycode, NUM_LOCK)), expected_for(row.shift))
          << what << " (Num Lock on)";
    } else {
      EXPECT_EQ(describe(normal), expected_for(row.normal)) << what;
      EXPECT_EQ(describe(shift), expected_for(row.shift)) << what;
    }

    KeyPress ctrl = key_press(key, keycode, CTRL);
    // Ctrl+C is Ctrl-Break and Ctrl+F5 the screenshot: neither reaches the buffer.
    if (key != SDL_SCANCODE_C && key != SDL_SCANCODE_F5) {
      EXPECT_EQ(describe(ctrl), expected_for(row.ctrl)) << what << " (Ctrl)";
    }
    KeyPress alt = key_press(key, keycode, ALT);
    // Alt with the keypad digits enters a character code; Alt+Enter is the full screen.
    bool alt_digit_entry = row.alt.size() == 4 && row.alt.substr(0, 3) == "000";
    if (alt_digit_entry) {
      EXPECT_EQ(alt.kind, Kind::none) << what << " (Alt)";
    } else if (key != SDL_SCANCODE_RETURN) {
      EXPECT_EQ(describe(alt), expected_for(row.alt)) << what << " (Alt)";
    }
  }
}

}  // namespace
}  // namespace pc::window
