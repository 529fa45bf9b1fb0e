#include "pc/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace pc::terminal {
namespace {

KeyEvent key(KeyWord word) {
  return KeyEvent{KeyEvent::Kind::key, word};
}
const KeyEvent BREAK{KeyEvent::Kind::ctrl_break, 0};
const KeyEvent ANSWER{KeyEvent::Kind::device_attributes, 0};

std::string printable(const std::string& bytes) {
  std::string shown;
  for (unsigned char byte : bytes) {
    if (byte >= 0x20 && byte < 0x7F) {
      shown += static_cast<char>(byte);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    }
  }
  return shown;
}

// The keys of `bytes` fed in reads of `chunk` bytes (0: all in one), the
// time-out passed at the end.
std::vector<KeyEvent> decode(const std::string& bytes, std::size_t chunk = 0) {
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  if (chunk == 0) chunk = std::max<std::size_t>(bytes.size(), 1);
  for (std::size_t at = 0; at < bytes.size(); at += chunk) decoder.feed(bytes.substr(at, chunk), keys);
  decoder.expire(keys);
  EXPECT_FALSE(decoder.pending());
  return keys;
}

struct Case {
  std::string bytes;
  std::vector<KeyEvent> keys;
};

// In one read and a byte a read alike.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.keys) << "input " << printable(c.bytes);
    EXPECT_EQ(decode(c.bytes, 1), c.keys) << "input a byte a read " << printable(c.bytes);
  }
}

TEST(KeyDecoder, PrintableCharactersAreTheirUsLayoutKeys) {
  check({
      {"a", {key(0x1E61)}},
      {"A", {key(0x1E41)}},
      {"1!", {key(0x0231), key(0x0221)}},
      {" ", {key(0x3920)}},
      {"/.", {key(0x352F), key(0x342E)}},
      {"~", {key(0x297E)}},
  });
}

TEST(KeyDecoder, ControlCharacters) {
  check({
      {"\r", {key(0x1C0D)}},
      {"\n", {key(0x1C0A)}},
      {"\t", {key(0x0F09)}},
      {"\x7F", {key(0x0E08)}},  // what most terminals send for Backspace
      {"\x08", {key(0x0E08)}},  // what the others send
      {"\x01", {key(0x1E01)}},  // Ctrl+A
      {"\x13", {key(0x1F13)}},  // Ctrl+S: arrives because XON/XOFF is off
      {"\x06", {key(0x2106)}},  // Ctrl+F
      {"\x1A", {key(0x2C1A)}},  // Ctrl+Z when the terminal does not stop the process
      {std::string(1, '\0'), {key(0x0300)}},
      {"\x03", {BREAK}},        // Ctrl+C is Ctrl-Break, never a key
      {"\x1C", {key(0x2B1C)}},  // Ctrl+Backslash
      {"\x1D", {key(0x1B1D)}},  // Ctrl+]
      {"\x1E", {key(0x071E)}},  // Ctrl+6
      {"\x1F", {key(0x0C1F)}},  // Ctrl+-
  });
}

TEST(KeyDecoder, CursorAndEditingKeys) {
  check({
      {"\x1b[A", {key(0x4800)}},
      {"\x1b[B", {key(0x5000)}},
      {"\x1b[C", {key(0x4D00)}},
      {"\x1b[D", {key(0x4B00)}},
      {"\x1bOA", {key(0x4800)}},  // application cursor mode
      {"\x1bOM", {key(0x1C0D)}},  // keypad Enter in application keypad mode
      {"\x1b[H", {key(0x4700)}},
      {"\x1b[F", {key(0x4F00)}},
      {"\x1bOH", {key(0x4700)}},
      {"\x1b[1~", {key(0x4700)}},  // VT220 Home (tmux, screen)
      {"\x1b[4~", {key(0x4F00)}},
      {"\x1b[7~", {key(0x4700)}},  // rxvt
      {"\x1b[8~", {key(0x4F00)}},
      {"\x1b[2~", {key(0x5200)}},
      {"\x1b[3~", {key(0x5300)}},
      {"\x1b[5~", {key(0x4900)}},
      {"\x1b[6~", {key(0x5100)}},
      {"\x1b[Z", {key(0x0F00)}},  // Shift+Tab
  });
}

TEST(KeyDecoder, FunctionKeys) {
  check({
      {"\x1bOP", {key(0x3B00)}},
      {"\x1bOQ", {key(0x3C00)}},
      {"\x1bOR", {key(0x3D00)}},
      {"\x1bOS", {key(0x3E00)}},
      {"\x1b[11~", {key(0x3B00)}},  // old xterm, rxvt
      {"\x1b[[A", {key(0x3B00)}},   // Linux console
      {"\x1b[[E", {key(0x3F00)}},
      {"\x1b[15~", {key(0x3F00)}},
      {"\x1b[17~", {key(0x4000)}},
      {"\x1b[18~", {key(0x4100)}},
      {"\x1b[19~", {key(0x4200)}},
      {"\x1b[20~", {key(0x4300)}},
      {"\x1b[21~", {key(0x4400)}},
      {"\x1b[23~", {key(0x8500)}},
      {"\x1b[24~", {key(0x8600)}},
  });
}

TEST(KeyDecoder, ModifiersGiveTheBiosShiftCtrlAndAltWords) {
  check({
      {"\x1b[1;2P", {key(0x5400)}},   // Shift+F1
      {"\x1b[1;5P", {key(0x5E00)}},   // Ctrl+F1
      {"\x1b[1;3P", {key(0x6800)}},   // Alt+F1
      {"\x1b[15;5~", {key(0x6200)}},  // Ctrl+F5
      {"\x1b[24;2~", {key(0x8800)}},  // Shift+F12
      {"\x1b[1;5A", {key(0x8D00)}},   // Ctrl+Up
      {"\x1b[1;5D", {key(0x7300)}},   // Ctrl+Left
      {"\x1b[1;5C", {key(0x7400)}},   // Ctrl+Right
      {"\x1b[1;5H", {key(0x7700)}},   // Ctrl+Home
      {"\x1b[5;5~", {key(0x8400)}},   // Ctrl+PgUp
      {"\x1b[1;2A", {key(0x4800)}},   // Shift on a grey key: the plain word
      {"\x1b[1;3A", {key(0x4800)}},   // and so is Alt
      {"\x1b[3;5~", {key(0x9300)}},   // Ctrl+Del
      {"\x1b[1;6Q", {key(0x5F00)}},   // Ctrl+Shift+F2: Ctrl's word
      {"\x1b[1;7S", {key(0x6B00)}},   // Ctrl+Alt+F4: Alt's word
  });
}

TEST(KeyDecoder, AltWithALetterOrDigit) {
  check({
      {"\x1bx", {key(0x2D00)}},
      {"\x1bX", {key(0x2D00)}},
      {"\x1b"
       "1",
       {key(0x7800)}},
      {"\x1b"
       "0",
       {key(0x8100)}},
      {"\x1b"
       "5",
       {key(0x7C00)}},
      {"\x1b-", {key(0x011B), key(0x0C2D)}},  // Esc and "-": Alt takes letters and digits only
  });
}

TEST(KeyDecoder, EscAloneIsEscOnlyAfterTheTimeOut) {
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  decoder.feed("\x1b", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.pending());
  decoder.expire(keys);
  EXPECT_EQ(keys, std::vector<KeyEvent>{key(0x011B)});
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  decoder.feed("\x1b[1", keys);
  EXPECT_TRUE(decoder.pending());
  decoder.feed("5~x", keys);
  EXPECT_EQ(keys, (std::vector<KeyEvent>{key(0x3F00), key(0x2D78)}));
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, TwoEscapesAndSequencesBackToBack) {
  check({
      {"\x1b\x1b", {key(0x011B), key(0x011B)}},
      {"\x1b\x1b[A", {key(0x011B), key(0x4800)}},
      {"\x1b[A\x1b[B", {key(0x4800), key(0x5000)}},
      {"\x1b\r", {key(0x011B), key(0x1C0D)}},  // Esc then Enter, typed quickly
  });
}

TEST(KeyDecoder, SequenceCutShortIsEscAndItsCharactersAfterTheTimeOut) {
  check({
      {"\x1b[", {key(0x011B), key(0x1A5B)}},
      {"\x1bO", {key(0x011B), key(0x184F)}},
  });
}

TEST(KeyDecoder, AnswersToQueriesAreNoKeysAndDeviceAttributesAreToldApart) {
  check({
      {"\x1b[?62;4;22c", {ANSWER}},                // DA1, how far the terminal has read
      {"\x1b[?6c", {ANSWER}},                      // the Linux console's DA1
      {"\x1b[?1;2c\x1b[?1;2c", {ANSWER, ANSWER}},  // tmux's, two queries answered at once
      {"\x1b[>41;388;0c", {}},                     // DA2: another query's answer
      {"\x1b[?1$c", {}},                           // an intermediate byte: not DA1
      {"\x1b[?2026;2$y", {}},                      // DECRPM
      {"\x1b[?1;0;256S", {}},                      // XTSMGRAPHICS
      {"\x1b[6;16;8t", {}},                        // cell size
      {"\x1b_Gi=31;OK\x1b\\", {}},                 // kitty graphics
      {"\x1bP1$r0m\x1b\\", {}},                    // DECRQSS
      {"\x1b]11;rgb:0000/0000/0000\x07", {}},      // OSC colour answer
      {"\x1b[I\x1b[O", {}},                        // focus in and out
      {"a\x1b[?62;4c"
       "b",
       {key(0x1E61), ANSWER, key(0x3062)}},
  });
}

TEST(KeyDecoder, StringsThatCannotBeAnswersAreTheKeysTyped) {
  const KeyEvent alt_p = key(0x1900);
  const KeyEvent esc = key(0x011B);
  const KeyEvent bracket = key(0x1B5D);
  const std::string long_text(5000, 'a');
  std::vector<KeyEvent> long_keys{esc, bracket};
  long_keys.insert(long_keys.end(), long_text.size(), key(0x1E61));
  check({
      // A control character inside: typed.
      {"\x1bPcd\r", {alt_p, key(0x2E63), key(0x2064), key(0x1C0D)}},
      {"\x1b]\x03", {esc, bracket, BREAK}},
      {"\x1b^x\ty", {esc, key(0x075E), key(0x2D78), key(0x0F09), key(0x1579)}},
      // An Esc that is no ST: the string ends there, the Esc starts anew.
      {"\x1b]a\x1b[A", {esc, bracket, key(0x1E61), key(0x4800)}},
      {"\x1b_\x1b\x1b", {esc, key(0x0C5F), esc, esc}},
      // Longer than an answer can be.
      {"\x1b]" + long_text, long_keys},
      // Cut short by the time-out.
      {"\x1bP", {alt_p}},
      {"\x1b_Gi=31;O",
       {esc, key(0x0C5F), key(0x2247), key(0x1769), key(0x0D3D), key(0x0433), key(0x0231), key(0x273B),
        key(0x184F)}},
      {"\x1b]x\x1b", {esc, bracket, key(0x2D78), esc}},
      // Answers, ended: dropped, and what follows them is keys.
      {"\x1b_Gi=31;OK\x1b\\x", {key(0x2D78)}},
      {"\x1bP>|xterm(388)\x1b\\", {}},
      {"\x1b]10;rgb:ffff/ffff/ffff\x07\r", {key(0x1C0D)}},
      {"\x1b]l\xC3\xA9t\xC3\xA9\x1b\\", {}},  // a title report in UTF-8
      // A sequence that breaks the grammar is typed too.
      {"\x1b[1\r", {esc, key(0x1A5B), key(0x0231), key(0x1C0D)}},
      {"\x1bO\x7F", {esc, key(0x184F), key(0x0E08)}},
      {"\x1b[[x", {esc, key(0x1A5B), key(0x1A5B), key(0x2D78)}},
  });
}

TEST(KeyDecoder, DeviceAttributesSplitAcrossReadsIsOneAnswerAndSaysSoWhileCut) {
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  decoder.feed("\x1b[", keys);
  EXPECT_FALSE(decoder.pending_answer());  // an arrow key may follow
  decoder.feed("?62;2", keys);
  EXPECT_TRUE(decoder.pending_answer());
  decoder.feed("2cq", keys);
  EXPECT_EQ(keys, (std::vector<KeyEvent>{ANSWER, key(0x1071)}));
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, AnswerSplitAcrossReadsIsDroppedAndTheKeyAfterItKept) {
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  decoder.feed("\x1b_Gi=3", keys);
  EXPECT_TRUE(decoder.pending());
  decoder.feed("1;OK\x1b", keys);
  decoder.feed("\\q", keys);
  EXPECT_EQ(keys, std::vector<KeyEvent>{key(0x1071)});
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, Utf8CharactersOfCp437AreTheirCodes) {
  check({
      {"\xC3\xA9", {key(0x0082)}},                 // é
      {"\xC3\xBC", {key(0x0081)}},                 // ü
      {"\xE2\x96\x88", {key(0x00DB)}},             // █
      {"\xE2\x82\xAC", {}},                        // € is not in CP437
      {"\x80", {}},                                // a stray continuation byte
      {"\xF1\x19\r", {key(0x1519), key(0x1C0D)}},  // a broken character: the keys after it kept
      {"\xE0\x83\xA9", {}},                        // é in an overlong form is no character
      {"\xF0\x80\x83\xA9x", {key(0x2D78)}},        // nor in four bytes
      {"\xED\xA0\x80", {}},                        // a surrogate
      {"\xF4\x90\x80\x80", {}},                    // past U+10FFFF
      {"\xF8\xC3\xA9", {key(0x0082)}},             // a byte that starts nothing, then é
  });
}

TEST(KeyDecoder, Utf8CharacterSplitAcrossReads) {
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  decoder.feed("\xC3", keys);
  EXPECT_TRUE(keys.empty());
  decoder.feed("\xA9", keys);
  EXPECT_EQ(keys, std::vector<KeyEvent>{key(0x0082)});
}

TEST(KeyDecoder, EveryPrintableAsciiCharacterIsAKeyWithItsCharacter) {
  for (int character = 0x20; character < 0x7F; ++character) {
    const auto keys = decode(std::string(1, static_cast<char>(character)));
    ASSERT_EQ(keys.size(), 1U) << character;
    EXPECT_EQ(key_character(keys[0].key), character);
    EXPECT_NE(key_scan(keys[0].key), 0);
  }
}

}  // namespace
}  // namespace pc::terminal
