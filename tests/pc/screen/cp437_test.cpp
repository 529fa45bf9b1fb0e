// Code page 437 and Unicode: every code both ways, the VGA's control-code
// glyphs, their UTF-8.
#include "pc/screen/cp437.h"

#include <gtest/gtest.h>

#include <set>

#include "pc/screen/utf8.h"

namespace pc {
namespace {

TEST(Cp437, EveryCodeRoundTripsThroughUnicode) {
  // 00h is shown as U+0020, which reads back as 20h: the one code that does not
  // come back as itself (both are blank).
  EXPECT_EQ(cp437_to_unicode(0x00), U' ');
  EXPECT_EQ(unicode_to_cp437(U' '), 0x20);
  for (int code = 1; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(byte)), byte) << "code " << code;
  }
}

TEST(Cp437, CodesOneToFFhHaveDistinctGlyphs) {
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) seen.insert(cp437_to_unicode(static_cast<std::uint8_t>(code)));
  EXPECT_EQ(seen.size(), 255u);
}

TEST(Cp437, PrintableAsciiIsItself) {
  for (int code = 0x20; code < 0x7F; ++code) {
    EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(code)), static_cast<char32_t>(code));
  }
}

TEST(Cp437, KnownGlyphs) {
  EXPECT_EQ(cp437_to_unicode(0x01), U'\u263A');  // ☺
  EXPECT_EQ(cp437_to_unicode(0x03), U'\u2665');  // ♥
  EXPECT_EQ(cp437_to_unicode(0x0F), U'\u263C');  // ☼
  EXPECT_EQ(cp437_to_unicode(0x10), U'\u25BA');  // ►
  EXPECT_EQ(cp437_to_unicode(0x1F), U'\u25BC');  // ▼
  EXPECT_EQ(cp437_to_unicode(0x7F), U'\u2302');  // ⌂
  EXPECT_EQ(cp437_to_unicode(0x80), U'\u00C7');  // Ç
  EXPECT_EQ(cp437_to_unicode(0x9B), U'\u00A2');  // ¢
  EXPECT_EQ(cp437_to_unicode(0x9D), U'\u00A5');  // ¥
  EXPECT_EQ(cp437_to_unicode(0xAF), U'\u00BB');  // »
  EXPECT_EQ(cp437_to_unicode(0xB0), U'\u2591');  // ░
  EXPECT_EQ(cp437_to_unicode(0xC4), U'\u2500');  // ─
  EXPECT_EQ(cp437_to_unicode(0xC9), U'\u2554');  // ╔
  EXPECT_EQ(cp437_to_unicode(0xDB), U'\u2588');  // █
  EXPECT_EQ(cp437_to_unicode(0xE1), U'\u00DF');  // ß
  EXPECT_EQ(cp437_to_unicode(0xE6), U'\u00B5');  // µ
  EXPECT_EQ(cp437_to_unicode(0xFA), U'\u00B7');  // ·
  EXPECT_EQ(cp437_to_unicode(0xFE), U'\u25A0');  // ■
  EXPECT_EQ(cp437_to_unicode(0xFF), U'\u00A0');  // no-break space
}

TEST(Cp437, Utf8StringsMatchTheCodePoints) {
  EXPECT_EQ(cp437_to_utf8(0x41), "A");
  EXPECT_EQ(cp437_to_utf8(0x00), " ");
  EXPECT_EQ(cp437_to_utf8(0x01), "\u263A");
  EXPECT_EQ(cp437_to_utf8(0xC4), "\u2500");
  EXPECT_EQ(cp437_to_utf8(0xFF), "\u00A0");
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(cp437_to_utf8(byte), utf8_encode(cp437_to_unicode(byte)));
  }
  // The strings are cached: the same object every time.
  EXPECT_EQ(&cp437_to_utf8(0xDB), &cp437_to_utf8(0xDB));
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoCode) {
  EXPECT_EQ(unicode_to_cp437(U'\u20AC'), std::nullopt);  // €
  EXPECT_EQ(unicode_to_cp437(U'\u00F8'), std::nullopt);  // ø (code page 865 only)
  EXPECT_EQ(unicode_to_cp437(U'\x07'), std::nullopt);    // a control character is no glyph
  EXPECT_EQ(unicode_to_cp437(U'\U0001F600'), std::nullopt);
}

}  // namespace
}  // namespace pc
