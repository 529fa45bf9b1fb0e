// The table of keys and BIOS key words: its rows against the reference table
// of BIOS key codes, its names, and the lookups through it.
#include "pc/machine/key_words.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pc {
namespace {

std::string hex(KeyWord key) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", key);
  return text;
}

// One line of the reference: the key's hardware scan code (the words of F11
// and F12 carry others), the four words as written ("----": nothing stored),
// the key's name.
struct ReferenceRow {
  unsigned scan = 0;
  std::string words[4];
  std::string name;
};

std::vector<ReferenceRow> read_reference() {
  // The BIOS key words of a US keyboard, per key and shift state, as a VGA-era BIOS gives them.
  std::ifstream file(PC_SOURCE_DIR "/tests/pc/machine/bios-key-codes.txt");
  std::vector<ReferenceRow> rows;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    ReferenceRow row;
    fields >> std::hex >> row.scan >> row.words[0] >> row.words[1] >> row.words[2] >> row.words[3];
    std::getline(fields, row.name);
    rows.push_back(row);
  }
  return rows;
}

// The table's word for a reference cell: "----" is nothing; with Alt the
// keypad digits enter a character code (the reference gives the digit, 000Dh)
// and the press stores nothing.
std::string table_word_for(const std::string& cell, const KeyRow& row, int column) {
  if (cell == "----") return hex(0);
  if (column == 3 && row.group == KeyGroup::keypad && cell.starts_with("000")) return hex(0);
  return cell;
}

// The table lists the reference's keys first, in its order, and then the
// enhanced keyboard's own keys.
TEST(KeyWords, RowsAreTheReferenceTableInItsOrder) {
  const std::vector<ReferenceRow> reference = read_reference();
  ASSERT_GE(reference.size(), 80U) << "tests/pc/machine/bios-key-codes.txt not found or short";
  const std::span<const KeyRow> rows = key_rows();
  ASSERT_EQ(rows.size(), reference.size() + 12) << "the reference's keys and 12 of the enhanced keyboard";
  for (std::size_t at = 0; at < reference.size(); ++at) {
    const ReferenceRow& expected = reference[at];
    const KeyRow& row = rows[at];
    const std::string what =
        "row " + std::to_string(at) + " (" + std::string(row.code) + ", reference" + expected.name + ")";
    const KeyWord words[] = {row.plain, row.shift, row.ctrl, row.alt};
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(hex(words[column]), table_word_for(expected.words[column], row, column))
          << what << ", column " << column;
    }
  }
}

TEST(KeyWords, EnhancedKeysRepeatTheKeysTheyDuplicate) {
  // The grey keys: the Num-Lock-off words of the keypad key in the same
  // place, with Shift too, and with Alt their scan code + 50h.
  const struct {
    Key grey, keypad;
  } twins[] = {
      {Key::home, Key::numpad_7},       {Key::arrow_up, Key::numpad_8},    {Key::page_up, Key::numpad_9},
      {Key::arrow_left, Key::numpad_4}, {Key::arrow_right, Key::numpad_6}, {Key::end, Key::numpad_1},
      {Key::arrow_down, Key::numpad_2}, {Key::page_down, Key::numpad_3},   {Key::insert, Key::numpad_0},
      {Key::del, Key::numpad_decimal},
  };
  for (const auto& twin : twins) {
    const KeyRow& grey = key_row(twin.grey);
    const KeyRow& keypad = key_row(twin.keypad);
    EXPECT_EQ(grey.group, KeyGroup::grey) << grey.code;
    EXPECT_EQ(hex(grey.plain), hex(keypad.plain)) << grey.code;
    EXPECT_EQ(hex(grey.shift), hex(keypad.plain)) << grey.code;
    EXPECT_EQ(hex(grey.ctrl), hex(keypad.ctrl)) << grey.code;
    EXPECT_EQ(hex(grey.alt), hex(key_word(static_cast<std::uint8_t>(key_scan(keypad.plain) + 0x50), 0)))
        << grey.code;
  }
  const KeyRow& enter = key_row(Key::enter);
  const KeyRow& keypad_enter = key_row(Key::numpad_enter);
  EXPECT_EQ(hex(keypad_enter.plain), hex(enter.plain));
  EXPECT_EQ(hex(keypad_enter.shift), hex(enter.shift));
  EXPECT_EQ(hex(keypad_enter.ctrl), hex(enter.ctrl));
  EXPECT_EQ(hex(key_row(Key::numpad_divide).plain), hex(key_row(Key::slash).plain));
  EXPECT_EQ(hex(key_row(Key::numpad_divide).shift), hex(key_row(Key::slash).plain));
}

TEST(KeyWords, EveryKeyHasItsRow) {
  for (const KeyRow& row : key_rows()) EXPECT_EQ(&key_row(row.key), &row) << row.code;
}

// The W3C UI Events names of some physical keys, as a browser reports them,
// and the words they give.
TEST(KeyWords, KeyboardEventCodes) {
  const struct {
    const char* code;
    KeyWord plain;
  } cases[] = {
      {"Escape", 0x011B},        {"Digit1", 0x0231},
      {"Digit0", 0x0B30},        {"KeyA", 0x1E61},
      {"KeyZ", 0x2C7A},          {"Backquote", 0x2960},
      {"Backslash", 0x2B5C},     {"IntlBackslash", 0x565C},
      {"Quote", 0x2827},         {"BracketLeft", 0x1A5B},
      {"Enter", 0x1C0D},         {"NumpadEnter", 0x1C0D},
      {"Space", 0x3920},         {"F1", 0x3B00},
      {"F12", 0x8600},           {"Numpad5", 0x4CF0},
      {"NumpadAdd", 0x4E2B},     {"NumpadMultiply", 0x372A},
      {"NumpadDecimal", 0x5300}, {"ArrowUp", 0x4800},
      {"ArrowLeft", 0x4B00},     {"PageDown", 0x5100},
      {"Delete", 0x5300},        {"IntlRo", 0x7330},
  };
  for (const auto& c : cases) {
    const std::optional<Key> key = key_with_code(c.code);
    ASSERT_TRUE(key.has_value()) << c.code;
    EXPECT_EQ(key_row(*key).code, c.code);
    EXPECT_EQ(hex(key_row(*key).plain), hex(c.plain)) << c.code;
  }
  for (const char* unknown : {"", "keya", "ShiftLeft", "Numpad"})
    EXPECT_FALSE(key_with_code(unknown)) << unknown;
  std::set<std::string_view> codes;
  for (const KeyRow& row : key_rows()) EXPECT_TRUE(codes.insert(row.code).second) << "twice: " << row.code;
}

TEST(KeyWords, ScriptNamesAreTheNamedKeysOfKeyScripts) {
  std::set<std::string_view> names;
  for (const KeyRow& row : key_rows()) {
    if (row.script_name.empty()) continue;
    EXPECT_TRUE(names.insert(row.script_name).second) << "twice: " << row.script_name;
    EXPECT_EQ(key_named(row.script_name), row.key) << row.script_name;
  }
  const std::set<std::string_view> documented = {
      "enter", "esc",  "bs",    "tab",  "space", "f1",  "f2",  "f3",   "f4",
      "f5",    "f6",   "f7",    "f8",   "f9",    "f10", "f11", "f12",  "up",
      "down",  "left", "right", "home", "end",   "ins", "del", "pgup", "pgdn",
  };
  EXPECT_EQ(names, documented) << "the names of pc/host/keys/key_script.h";
  for (const char* unknown : {"", "a", "ENTER", "escape", "ctrl-a", "break"}) {
    EXPECT_FALSE(key_named(unknown)) << unknown;
  }
}

// The BIOS looks at Alt first, then Ctrl, then Shift.
TEST(KeyWords, AltOverCtrlOverShift) {
  const struct {
    Key key;
    HeldShifts held;
    KeyWord expected;
  } cases[] = {
      {Key::f1, {}, 0x3B00},
      {Key::f1, {.shift = true}, 0x5400},
      {Key::f1, {.shift = true, .ctrl = true}, 0x5E00},
      {Key::f1, {.shift = true, .ctrl = true, .alt = true}, 0x6800},
      {Key::a, {.ctrl = true, .alt = true}, 0x1E00},
      {Key::digit_1, {.ctrl = true}, 0},  // nothing stored
      {Key::tab, {.shift = true}, 0x0F00},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(key_word_of(c.key, c.held)), hex(c.expected)) << key_row(c.key).code;
  }
}

TEST(KeyWords, EveryPrintableAsciiCharacterHasItsKey) {
  for (char32_t character = 0; character < 0x100; ++character) {
    const std::optional<Key> key = key_that_types(character);
    const std::optional<KeyWord> word = us_layout_key(character);
    const bool printable = character >= 0x20 && character <= 0x7E;
    ASSERT_EQ(key.has_value(), printable) << static_cast<unsigned>(character);
    ASSERT_EQ(word.has_value(), printable) << static_cast<unsigned>(character);
    if (!printable) continue;
    EXPECT_EQ(key_character(*word), character);
    EXPECT_TRUE(*word == key_row(*key).plain || *word == key_row(*key).shift);
  }
  // A character two keys type is the main keyboard's key.
  EXPECT_EQ(us_layout_key(U'\\'), 0x2B5C);
  EXPECT_EQ(us_layout_key(U'0'), 0x0B30);
  EXPECT_EQ(us_layout_key(U'-'), 0x0C2D);
}

}  // namespace
}  // namespace pc
