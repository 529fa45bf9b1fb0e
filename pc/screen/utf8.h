// UTF-8: one character at a time, strictly (what is malformed and why) or
// leniently (U+FFFD in place of each malformed part), and back.
//
// Well-formed is the shortest form of a code point up to U+10FFFF that is
// no surrogate (D800h-DFFFh):
//   00-7F                                U+0000-U+007F
//   C2-DF 80-BF                          U+0080-U+07FF
//   E0-EF 80-BF 80-BF                    U+0800-U+FFFF
//   F0-F4 80-BF 80-BF 80-BF              U+10000-U+10FFFF
// The lead byte alone gives the length: C0h, C1h and F5h-F7h start sequences
// that can only be overlong or too large, and 80h-BFh and F8h-FFh start none.
//
// The build-time tools compile utf8.cpp into themselves (tools/vga_fonts makes a
// source of pc_screen, so it cannot link the library): it needs nothing else
// of the machine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pc {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

enum class Utf8Status {
  character,         // a well-formed character
  bad_lead,          // a byte that cannot start a character (80h-BFh, F8h-FFh)
  bad_continuation,  // the byte after the first `length` bytes does not continue the character
  truncated,         // the bytes end inside the character
  not_a_character,   // an overlong form, a surrogate, or a value past U+10FFFF
};

struct Utf8Decoded {
  Utf8Status status = Utf8Status::character;
  char32_t character = 0;  // for Utf8Status::character
  // The bytes taken, at least 1: the character's, or the malformed part's
  // (for bad_continuation the bytes before the one that does not continue,
  // which starts the next character; for truncated all the bytes left).
  std::size_t length = 1;
  friend bool operator==(const Utf8Decoded&, const Utf8Decoded&) = default;
};

// The character that starts at bytes[at]; `at` is inside `bytes`. Reads no
// byte past the end: a sequence cut short is truncated, so a reader of a
// stream can wait for more.
Utf8Decoded utf8_decode(std::string_view bytes, std::size_t at);

// Every character of `bytes`, each malformed part (as utf8_decode takes it)
// one U+FFFD.
std::u32string utf8_decode_lenient(std::string_view bytes);

// The UTF-8 of one code point; a surrogate or a value past U+10FFFF is no
// character and becomes U+FFFD.
std::string utf8_encode(char32_t character);

}  // namespace pc
