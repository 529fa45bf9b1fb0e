// UTF-8 decoding and encoding (utf8.h).
#include "pc/screen/utf8.h"

namespace pc {
namespace {

constexpr bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Surrogates are excluded because they are halves of UTF-16 pairs, not characters.
constexpr bool is_character(char32_t value) {
  return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

}  // namespace

Utf8Decoded utf8_decode(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {Utf8Status::character, lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;  // below it the form is overlong
  // The lead's high bits choose the length, its low bits start the value, and least is the
  // smallest value that needs that length.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return {Utf8Status::bad_lead, 0, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    // Tested before each read; i is also the number of bytes accepted so far, hence the length
    // reported here and for a bad continuation.
    if (at + i >= bytes.size()) return {Utf8Status::truncated, 0, i};
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    if (!is_continuation(next)) return {Utf8Status::bad_continuation, 0, i};
    // Each byte adds six bits: E2 82 AC goes from 2h to 82h to 20ACh.
    value = value << 6 | (next & 0x3F);
  }
  // Overlong forms and surrogates show only in the finished value: C0 80 gives 0, below 80h, and
  // ED A0 80 gives D800h.
  if (value < least || !is_character(value)) return {Utf8Status::not_a_character, 0, length};
  return {Utf8Status::character, value, length};
}

// The loop ends because each decoded length is at least 1. The bytes 41 E2 82 give "A" and one
// U+FFFD, the cut-off pair being taken together.
std::u32string utf8_decode_lenient(std::string_view bytes) {
  std::u32string characters;
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Decoded decoded = utf8_decode(bytes, at);
    characters += decoded.status == Utf8Status::character ? decoded.character : REPLACEMENT_CHARACTER;
    at += decoded.length;
  }
  return characters;
}

// Replacing comes first, so a bad value is encoded as EF BF BD by the three-byte branch. The lead
// bytes need no mask, since each branch's limit bounds the shifted value: 20ACh >> 12 is 2, giving
// E2.
std::string utf8_encode(char32_t character) {
  if (!is_character(character)) character = REPLACEMENT_CHARACTER;
  std::string bytes;
  if (character < 0x80) {
    bytes += static_cast<char>(character);
  } else if (character < 0x800) {
    bytes += static_cast<char>(0xC0 | character >> 6);
    bytes += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    bytes += static_cast<char>(0xE0 | character >> 12);
    bytes += static_cast<char>(0x80 | (character >> 6 & 0x3F));
    bytes += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | character >> 18);
    bytes += static_cast<char>(0x80 | (character >> 12 & 0x3F));
    bytes += static_cast<char>(0x80 | (character >> 6 & 0x3F));
    bytes += static_cast<char>(0x80 | (character & 0x3F));
  }
  return bytes;
}

}  // namespace pc
