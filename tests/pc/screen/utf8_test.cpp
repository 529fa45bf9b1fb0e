// UTF-8: the decoder on well-formed and malformed sequences, checked against
// the table of well-formed byte sequences, the lenient form, the encoder.
#include "pc/screen/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pc {
namespace {

using Status = Utf8Status;

std::string shown(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned>(static_cast<unsigned char>(byte)));
    text += hex;
  }
  return text;
}

struct DecodeCase {
  const char* what;
  std::string bytes;
  Utf8Decoded expected;
};

const std::vector<DecodeCase> DECODE_CASES = {
    // Well-formed, at the edges of each length.
    {"NUL", std::string(1, '\0'), {Status::character, 0x00, 1}},
    {"the last one-byte character", "\x7F", {Status::character, 0x7F, 1}},
    {"the first two-byte character", "\xC2\x80", {Status::character, 0x80, 2}},
    {"é", "\xC3\xA9", {Status::character, 0xE9, 2}},
    {"the last two-byte character", "\xDF\xBF", {Status::character, 0x7FF, 2}},
    {"the first three-byte character", "\xE0\xA0\x80", {Status::character, 0x800, 3}},
    {"the last before the surrogates", "\xED\x9F\xBF", {Status::character, 0xD7FF, 3}},
    {"the first after the surrogates", "\xEE\x80\x80", {Status::character, 0xE000, 3}},
    {"U+FFFD", "\xEF\xBF\xBD", {Status::character, 0xFFFD, 3}},
    {"the last three-byte character", "\xEF\xBF\xBF", {Status::character, 0xFFFF, 3}},
    {"the first four-byte character", "\xF0\x90\x80\x80", {Status::character, 0x10000, 4}},
    {"the last character", "\xF4\x8F\xBF\xBF", {Status::character, 0x10FFFF, 4}},
    {"a character, then more", "\xC3\xA9z", {Status::character, 0xE9, 2}},
    // Bytes that start no character.
    {"a stray continuation byte", "\x80", {Status::bad_lead, 0, 1}},
    {"the last continuation byte", "\xBF\x80", {Status::bad_lead, 0, 1}},
    {"F8h", "\xF8\x88\x80\x80\x80", {Status::bad_lead, 0, 1}},
    {"FFh", "\xFF", {Status::bad_lead, 0, 1}},
    // Overlong forms.
    {"NUL in two bytes", "\xC0\x80", {Status::not_a_character, 0, 2}},
    {"'A' in two bytes", "\xC1\x81", {Status::not_a_character, 0, 2}},
    {"U+07FF in three bytes", "\xE0\x9F\xBF", {Status::not_a_character, 0, 3}},
    {"é in three bytes", "\xE0\x83\xA9", {Status::not_a_character, 0, 3}},
    {"U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", {Status::not_a_character, 0, 4}},
    // Surrogates.
    {"the first surrogate", "\xED\xA0\x80", {Status::not_a_character, 0, 3}},
    {"the last surrogate", "\xED\xBF\xBF", {Status::not_a_character, 0, 3}},
    // Past U+10FFFF.
    {"U+110000", "\xF4\x90\x80\x80", {Status::not_a_character, 0, 4}},
    {"F5h lead", "\xF5\x80\x80\x80", {Status::not_a_character, 0, 4}},
    {"F7h lead, the largest four bytes hold", "\xF7\xBF\xBF\xBF", {Status::not_a_character, 0, 4}},
    // Cut short by the end of the bytes.
    {"a lead byte alone", "\xC3", {Status::truncated, 0, 1}},
    {"three bytes, one missing", "\xE2\x82", {Status::truncated, 0, 2}},
    {"four bytes, one missing", "\xF0\x9F\x98", {Status::truncated, 0, 3}},
    // A byte that does not continue: the part before it is malformed, the byte starts anew.
    {"two bytes, then ASCII", "\xC3(", {Status::bad_continuation, 0, 1}},
    {"three bytes, ASCII second", "\xE2(\xA1", {Status::bad_continuation, 0, 1}},
    {"three bytes, ASCII third", "\xE2\x82(", {Status::bad_continuation, 0, 2}},
    {"four bytes, ASCII last", "\xF0\x9F\x98!", {Status::bad_continuation, 0, 3}},
    {"a lead byte after a lead byte", "\xC3\xC3\xA9", {Status::bad_continuation, 0, 1}},
    {"a missing byte is told before a truncation", "\xE2(", {Status::bad_continuation, 0, 1}},
};

TEST(Utf8Decode, WellFormedAndMalformedSequences) {
  for (const DecodeCase& c : DECODE_CASES) {
    const Utf8Decoded got = utf8_decode(c.bytes, 0);
    EXPECT_EQ(got.status, c.expected.status) << c.what << ": " << shown(c.bytes);
    EXPECT_EQ(got.character, c.expected.character) << c.what << ": " << shown(c.bytes);
    EXPECT_EQ(got.length, c.expected.length) << c.what << ": " << shown(c.bytes);
  }
}

TEST(Utf8Decode, StartsWhereItIsTold) {
  const std::string bytes = "a\xE2\x96\x88\xC3";
  EXPECT_EQ(utf8_decode(bytes, 1), (Utf8Decoded{Status::character, 0x2588, 3}));
  EXPECT_EQ(utf8_decode(bytes, 4), (Utf8Decoded{Status::truncated, 0, 1}));
  // A view that ends inside a character is read no further than its end.
  EXPECT_EQ(utf8_decode(std::string_view(bytes).substr(0, 3), 1), (Utf8Decoded{Status::truncated, 0, 2}));
}

// The well-formed byte sequences, range by range, as the Unicode standard
// tables them (its table 3-7): a reference the decoder is checked against.
bool well_formed(const std::vector<unsigned>& bytes) {
  const auto in = [&](std::size_t at, unsigned low, unsigned high) {
    return bytes[at] >= low && bytes[at] <= high;
  };
  const std::size_t n = bytes.size();
  const auto tail = [&](std::size_t from) {
    for (std::size_t at = from; at < n; ++at)
      if (!in(at, 0x80, 0xBF)) return false;
    return true;
  };
  if (n == 1) return in(0, 0x00, 0x7F);
  if (n == 2) return in(0, 0xC2, 0xDF) && tail(1);
  if (n == 3) {
    if (bytes[0] == 0xE0) return in(1, 0xA0, 0xBF) && tail(2);
    if (bytes[0] == 0xED) return in(1, 0x80, 0x9F) && tail(2);
    return in(0, 0xE1, 0xEF) && tail(1);
  }
  if (n == 4) {
    if (bytes[0] == 0xF0) return in(1, 0x90, 0xBF) && tail(2);
    if (bytes[0] == 0xF4) return in(1, 0x80, 0x8F) && tail(2);
    return in(0, 0xF1, 0xF3) && tail(1);
  }
  return false;
}

// Whether `bytes` decode as exactly one character that takes them all.
void expect_as_reference(const std::vector<unsigned>& bytes) {
  std::string text;
  for (const unsigned byte : bytes) text += static_cast<char>(byte);
  const Utf8Decoded got = utf8_decode(text, 0);
  const bool one_character = got.status == Status::character && got.length == bytes.size();
  ASSERT_EQ(one_character, well_formed(bytes)) << shown(text);
  if (one_character) {
    EXPECT_EQ(utf8_encode(got.character), text) << shown(text);
  }
}

TEST(Utf8Decode, AgreesWithTheTableOfWellFormedSequences) {
  // Every one- and two-byte input; three and four bytes with every lead and
  // second byte, and the edges of the continuation range after them.
  for (unsigned lead = 0; lead < 256; ++lead) {
    expect_as_reference({lead});
    for (unsigned second = 0; second < 256; ++second) {
      expect_as_reference({lead, second});
      for (const unsigned third : {0x7Fu, 0x80u, 0xBFu, 0xC0u}) {
        expect_as_reference({lead, second, third});
        for (const unsigned fourth : {0x7Fu, 0x80u, 0xBFu, 0xC0u})
          expect_as_reference({lead, second, third, fourth});
      }
    }
  }
}

TEST(Utf8, EveryCharacterRoundTrips) {
  for (char32_t character = 0; character <= 0x10FFFF; ++character) {
    if (character == 0xD800) character = 0xE000;
    const std::string bytes = utf8_encode(character);
    const Utf8Decoded got = utf8_decode(bytes, 0);
    ASSERT_EQ(got, (Utf8Decoded{Status::character, character, bytes.size()}))
        << std::hex << static_cast<unsigned>(character);
  }
}

TEST(Utf8Encode, EveryLength) {
  EXPECT_EQ(utf8_encode(U'A'), "A");
  EXPECT_EQ(utf8_encode(U'\0'), std::string(1, '\0'));
  EXPECT_EQ(utf8_encode(U'\u00E9'), "\xC3\xA9");
  EXPECT_EQ(utf8_encode(U'\u07FF'), "\xDF\xBF");
  EXPECT_EQ(utf8_encode(U'\u2500'), "\xE2\x94\x80");
  EXPECT_EQ(utf8_encode(U'\uFFFF'), "\xEF\xBF\xBF");
  EXPECT_EQ(utf8_encode(U'\U0001F600'), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8_encode(U'\U0010FFFF'), "\xF4\x8F\xBF\xBF");
}

TEST(Utf8Encode, NonCharactersBecomeTheReplacementCharacter) {
  EXPECT_EQ(utf8_encode(static_cast<char32_t>(0xD800)), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8_encode(static_cast<char32_t>(0xDFFF)), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8_encode(static_cast<char32_t>(0x110000)), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8_encode(static_cast<char32_t>(0xFFFFFFFF)), "\xEF\xBF\xBD");
}

struct LenientCase {
  std::string bytes;
  std::u32string expected;
};

TEST(Utf8DecodeLenient, EachMalformedPartIsOneReplacementCharacter) {
  constexpr char32_t R = REPLACEMENT_CHARACTER;
  const LenientCase cases[] = {
      {"", U""},
      {"a\xC3\xA9\xE2\x96\x88", U"aé█"},
      {"\xA3", {R}},                       // a stray byte, not Latin-1 £
      {"a\x80\x80z", {U'a', R, R, U'z'}},  // each stray byte
      {"\xC1\x81", {R}},                   // an overlong 'A'
      {"\xED\xA0\x80x", {R, U'x'}},        // a surrogate
      {"\xF4\x90\x80\x80", {R}},           // past U+10FFFF
      {"\xE1\x81", {R}},                   // cut short, not 'A'
      {"\xC3(", {R, U'('}},                // the byte that does not continue is kept
      {"\xE2\x82\xC3\xA9", {R, U'é'}},     // so is a lead byte
      {"\xF0\x9F\x98\x80\xFF", {U'\U0001F600', R}},
  };
  for (const LenientCase& c : cases) EXPECT_EQ(utf8_decode_lenient(c.bytes), c.expected) << shown(c.bytes);
}

}  // namespace
}  // namespace pc
