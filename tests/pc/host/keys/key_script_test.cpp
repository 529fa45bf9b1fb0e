// Key scripts: text to key words and events, and the malformed scripts.
#include "pc/host/keys/key_script.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pc/machine/key_words.h"

namespace {

using pc::KeyScript;
using pc::KeyWord;
using pc::ScriptItem;

// The count stays 0 for a key, as describe prints a key's word alone.
ScriptItem key(KeyWord word) {
  return {ScriptItem::Kind::key, word, 0};
}
// A break carries neither a key word nor a count, so its kind is all there is to compare.
ScriptItem ctrl_break() {
  return {ScriptItem::Kind::ctrl_break, 0, 0};
}
// The milliseconds go into count, the same field polls uses for its number; the kind alone tells 5
// ms from 5 polls.
ScriptItem wait_ms(std::uint64_t ms) {
  return {ScriptItem::Kind::wait_ms, 0, ms};
}
ScriptItem polls(std::uint64_t n) {
  return {ScriptItem::Kind::polls, 0, n};
}

// Turns a script into one line of text, each item followed by a space, so that a failed comparison
// in GoodScripts shows both scripts in words. "y{wait 100}" becomes "key 1579 wait 100 ", and an
// empty script becomes an empty string.
std::string describe(const KeyScript& script) {
  std::string text;
  for (const ScriptItem& item : script) {
    // 32 bytes hold the longest part: "polls ", the 20 digits of the largest 64-bit count, a space
    // and the terminating zero make 28.
    char part[32];
    // A kind added to ScriptItem needs a case here that fills part, because the append after the
    // switch runs for every item.
    switch (item.kind) {
      case ScriptItem::Kind::key:
        // Four digits with leading zeros keep the words equally wide: Esc is "key 011B", not "key
        // 11B".
        std::snprintf(part, sizeof part, "key %04X ", item.key);
        break;
      case ScriptItem::Kind::ctrl_break:
        std::snprintf(part, sizeof part, "break ");
        break;
      case ScriptItem::Kind::wait_ms:
        // The cast matches %llu, since std::uint64_t is unsigned long on some platforms.
        std::snprintf(part, sizeof part, "wait %llu ", static_cast<unsigned long long>(item.count));
        break;
      case ScriptItem::Kind::polls:
        std::snprintf(part, sizeof part, "polls %llu ", static_cast<unsigned long long>(item.count));
        break;
      // No script in the tables below expects this kind. The branch still gives it a text of its
      // own, so one returned by the parser would show up as a difference.
      case ScriptItem::Kind::first_key_read:
        std::snprintf(part, sizeof part, "first-key-read ");
        break;
    }
    text += part;
  }
  return text;
}

// Every printable character's key word, from the normal and shift columns of
// the BIOS key-code table (main keyboard, not the keypad).
// clang-format off
const std::map<char, KeyWord> US_LAYOUT{
    {' ', 0x3920}, {'!', 0x0221}, {'"', 0x2822}, {'#', 0x0423}, {'$', 0x0524}, {'%', 0x0625},
    {'&', 0x0826}, {'\'', 0x2827}, {'(', 0x0A28}, {')', 0x0B29}, {'*', 0x092A}, {'+', 0x0D2B},
    {',', 0x332C}, {'-', 0x0C2D}, {'.', 0x342E}, {'/', 0x352F}, {'0', 0x0B30}, {'1', 0x0231},
    {'2', 0x0332}, {'3', 0x0433}, {'4', 0x0534}, {'5', 0x0635}, {'6', 0x0736}, {'7', 0x0837},
    {'8', 0x0938}, {'9', 0x0A39}, {':', 0x273A}, {';', 0x273B}, {'<', 0x333C}, {'=', 0x0D3D},
    {'>', 0x343E}, {'?', 0x353F}, {'@', 0x0340}, {'A', 0x1E41}, {'B', 0x3042}, {'C', 0x2E43},
    {'D', 0x2044}, {'E', 0x1245}, {'F', 0x2146}, {'G', 0x2247}, {'H', 0x2348}, {'I', 0x1749},
    {'J', 0x244A}, {'K', 0x254B}, {'L', 0x264C}, {'M', 0x324D}, {'N', 0x314E}, {'O', 0x184F},
    {'P', 0x1950}, {'Q', 0x1051}, {'R', 0x1352}, {'S', 0x1F53}, {'T', 0x1454}, {'U', 0x1655},
    {'V', 0x2F56}, {'W', 0x1157}, {'X', 0x2D58}, {'Y', 0x1559}, {'Z', 0x2C5A}, {'[', 0x1A5B},
    {'\\', 0x2B5C}, {']', 0x1B5D}, {'^', 0x075E}, {'_', 0x0C5F}, {'`', 0x2960}, {'a', 0x1E61},
    {'b', 0x3062}, {'c', 0x2E63}, {'d', 0x2064}, {'e', 0x1265}, {'f', 0x2166}, {'g', 0x2267},
    {'h', 0x2368}, {'i', 0x1769}, {'j', 0x246A}, {'k', 0x256B}, {'l', 0x266C}, {'m', 0x326D},
    {'n', 0x316E}, {'o', 0x186F}, {'p', 0x1970}, {'q', 0x1071}, {'r', 0x1372}, {'s', 0x1F73},
    {'t', 0x1474}, {'u', 0x1675}, {'v', 0x2F76}, {'w', 0x1177}, {'x', 0x2D78}, {'y', 0x1579},
    {'z', 0x2C7A}, {'{', 0x1A7B}, {'|', 0x2B7C}, {'}', 0x1B7D}, {'~', 0x297E},
};
// clang-format on

TEST(UsLayoutKey, EveryByte) {
  // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop would
  // never end.
  for (int code = 0; code < 256; ++code) {
    // Where char is signed, codes 128 to 255 become negative here. They reach us_layout_key that
    // way, and must find no key.
    const char character = static_cast<char>(code);
    const auto expected = US_LAYOUT.find(character);
    const std::optional<KeyWord> word = pc::us_layout_key(character);
    // US_LAYOUT holds the 95 characters 20h to 7Eh, so the other 161 codes must give no word. Tab
    // and carriage return are among them: a script reaches those keys only by name, as {tab} and
    // {enter}.
    if (expected == US_LAYOUT.end()) {
      EXPECT_FALSE(word.has_value()) << "code " << code;
    } else {
      // ASSERT rather than EXPECT, since the next line dereferences the word.
      ASSERT_TRUE(word.has_value()) << "code " << code;
      EXPECT_EQ(*word, expected->second) << "character " << character;
    }
  }
}

// Takes the same table through the whole parser, where UsLayoutKey calls the lookup directly. A
// brace is the one character whose script text differs from the character itself.
TEST(KeyScript, EveryPrintableCharacterTypesItsKey) {
  for (const auto& [character, word] : US_LAYOUT) {
    // The braces are written twice: "{{", "}}".
    const std::string text(character == '{' || character == '}' ? 2 : 1, character);
    std::string error;
    const std::optional<KeyScript> script = pc::parse_key_script(text, error);
    ASSERT_TRUE(script.has_value()) << character << ": " << error;
    // Compares whole scripts, so a doubled brace must give exactly one item: "{{" is the single
    // word 1A7Bh, not two of them.
    EXPECT_EQ(*script, KeyScript{key(word)}) << character;
  }
}

// A script's text and the items it must parse to, in order.
struct GoodCase {
  std::string text;
  KeyScript items;
};

// A key word has the scan code in its high byte and the character in its low byte: "a" is 1E61h,
// and {ctrl-a} keeps 1Eh but has 01h below. Function and arrow keys have 00h there. {enter} and
// {ctrl-m} share the low byte 0Dh and differ only in the high one. Doubled braces are taken first:
// "{{enter}}" is a brace, five letters and a brace, not the Enter key. Numbers may have leading
// zeros and go up to 4294967295, the largest 32-bit value.
const std::vector<GoodCase> GOOD_SCRIPTS{
    {"", {}},
    {"aA1!", {key(0x1E61), key(0x1E41), key(0x0231), key(0x0221)}},
    {"a b", {key(0x1E61), key(0x3920), key(0x3062)}},
    {"{enter}", {key(0x1C0D)}},
    {"{esc}{bs}{tab}{space}", {key(0x011B), key(0x0E08), key(0x0F09), key(0x3920)}},
    {"{ctrl-a}{ctrl-c}{ctrl-m}{ctrl-z}", {key(0x1E01), key(0x2E03), key(0x320D), key(0x2C1A)}},
    {"{f1}{f2}{f3}{f4}{f5}{f6}",
     {key(0x3B00), key(0x3C00), key(0x3D00), key(0x3E00), key(0x3F00), key(0x4000)}},
    {"{f7}{f8}{f9}{f10}{f11}{f12}",
     {key(0x4100), key(0x4200), key(0x4300), key(0x4400), key(0x8500), key(0x8600)}},
    {"{up}{down}{left}{right}", {key(0x4800), key(0x5000), key(0x4B00), key(0x4D00)}},
    {"{home}{end}{ins}{del}{pgup}{pgdn}",
     {key(0x4700), key(0x4F00), key(0x5200), key(0x5300), key(0x4900), key(0x5100)}},
    {"{break}", {ctrl_break()}},
    {"{{", {key(0x1A7B)}},
    {"}}", {key(0x1B7D)}},
    {"{{enter}}",
     {key(0x1A7B), key(0x1265), key(0x316E), key(0x1474), key(0x1265), key(0x1372), key(0x1B7D)}},
    {"a}}{enter}}}", {key(0x1E61), key(0x1B7D), key(0x1C0D), key(0x1B7D)}},
    // Names in any case.
    {"{Enter}{ESC}{F12}{Ctrl-C}{BREAK}{Wait 5}{POLLS 2}",
     {key(0x1C0D), key(0x011B), key(0x8600), key(0x2E03), ctrl_break(), wait_ms(5), polls(2)}},
    {"{wait 500}", {wait_ms(500)}},
    {"{wait 0}", {wait_ms(0)}},
    {"{wait 007}", {wait_ms(7)}},
    {"{wait 4294967295}", {wait_ms(4294967295)}},
    {"{polls 3}", {polls(3)}},
    {"{polls 4294967295}", {polls(4294967295)}},
    {"y{wait 100}n{polls 10}{enter}", {key(0x1579), wait_ms(100), key(0x316E), polls(10), key(0x1C0D)}},
};

// A script that is refused ends the test at once with the parser's message; one with wrong items
// is reported and the loop goes on.
TEST(KeyScript, GoodScripts) {
  for (const GoodCase& test : GOOD_SCRIPTS) {
    std::string error;
    const std::optional<KeyScript> script = pc::parse_key_script(test.text, error);
    ASSERT_TRUE(script.has_value()) << '"' << test.text << "\": " << error;
    EXPECT_EQ(describe(*script), describe(test.items)) << '"' << test.text << '"';
  }
}

// The error is the whole message, compared letter by letter, so a change of wording in the parser
// has to be made here too.
struct BadCase {
  std::string text;
  std::string error;
};

// Positions count bytes from 1 and point at the opening brace, at the stray "}" or at the
// unprintable byte, even one inside braces. In "{{enter}" the doubled brace takes 1 and 2 and the
// letters 3 to 7, so the stray "}" is at 8. A name also ends at the next "{": "{enter{esc}"
// reports "{enter" as unclosed. Exactly one space parts a name from its number, so a second space
// counts as part of a bad number.
const std::vector<BadCase> BAD_SCRIPTS{
    {"abcd{entr}", "unknown key name \"{entr}\" at position 5"},
    {"{ctrl-1}", "unknown key name \"{ctrl-1}\" at position 1"},
    {"{f13}", "unknown key name \"{f13}\" at position 1"},
    {"{enter 5}", "unknown key name \"{enter 5}\" at position 1"},
    {"{wait500}", "unknown key name \"{wait500}\" at position 1"},
    {"{ enter}", "unknown key name \"{ enter}\" at position 1"},
    {"{enter }", "unknown key name \"{enter }\" at position 1"},
    {"ab{}", "empty braces \"{}\" at position 3"},
    // A "}" alone is a brace opened without its "{": typed, it is "}}".
    {"abc}", "stray \"}\" at position 4 (a \"}\" is typed as \"}}\")"},
    {"}x", "stray \"}\" at position 1 (a \"}\" is typed as \"}}\")"},
    {"{{enter}", "stray \"}\" at position 8 (a \"}\" is typed as \"}}\")"},
    {"{enter}}", "stray \"}\" at position 8 (a \"}\" is typed as \"}}\")"},
    {"{enter", "unclosed brace \"{enter\" at position 1"},
    {"x{", "unclosed brace \"{\" at position 2"},
    {"{enter{esc}", "unclosed brace \"{enter\" at position 1"},
    {"{wait}", "missing number in \"{wait}\" at position 1"},
    {"{wait }", "missing number in \"{wait }\" at position 1"},
    {"{polls}", "missing number in \"{polls}\" at position 1"},
    {"{wait 5x}", "bad number (decimal digits only) in \"{wait 5x}\" at position 1"},
    {"{wait -5}", "bad number (decimal digits only) in \"{wait -5}\" at position 1"},
    {"{wait  5}", "bad number (decimal digits only) in \"{wait  5}\" at position 1"},
    {"{wait 5 }", "bad number (decimal digits only) in \"{wait 5 }\" at position 1"},
    {"{polls 1e3}", "bad number (decimal digits only) in \"{polls 1e3}\" at position 1"},
    {"{wait 4294967296}", "number too large (at most 4294967295) in \"{wait 4294967296}\" at position 1"},
    {"{polls 99999999999999999999999}",
     "number too large (at most 4294967295) in \"{polls 99999999999999999999999}\" at position 1"},
    {"ab\ncd",
     "byte 0Ah at position 3 is not printable ASCII (20h-7Eh); name such keys in braces, e.g. {enter}"},
    {"\t", "byte 09h at position 1 is not printable ASCII (20h-7Eh); name such keys in braces, e.g. {enter}"},
    {"a\x7f",
     "byte 7Fh at position 2 is not printable ASCII (20h-7Eh); name such keys in braces, e.g. {enter}"},
    // "é" in UTF-8 is C3h A9h: the first byte is the one reported.
    {"caf\xc3\xa9",
     "byte C3h at position 4 is not printable ASCII (20h-7Eh); name such keys in braces, e.g. {enter}"},
    {"{ent\x01}",
     "byte 01h at position 5 is not printable ASCII (20h-7Eh); name such keys in braces, e.g. {enter}"},
    {std::string("a\0b", 3),
     "byte 00h at position 2 is not printable ASCII (20h-7Eh); name such keys in braces, e.g. {enter}"},
};

TEST(KeyScript, MalformedScripts) {
  for (const BadCase& test : BAD_SCRIPTS) {
    // A new string for each case keeps the message of one script from passing for that of the
    // next.
    std::string error;
    const std::optional<KeyScript> script = pc::parse_key_script(test.text, error);
    EXPECT_FALSE(script.has_value()) << '"' << test.text << '"';
    EXPECT_EQ(error, test.error) << '"' << test.text << '"';
  }
}

}  // namespace
