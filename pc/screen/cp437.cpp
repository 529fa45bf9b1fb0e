// Code page 437 as the VGA draws it, and Unicode.
#include "pc/screen/cp437.h"

#include <array>
#include <unordered_map>

#include "pc/screen/utf8.h"

namespace pc {
namespace {

// The glyph of every code, row = high nibble, column = low nibble.
// 00h is drawn blank by the VGA and is given here as U+0020 SPACE (so it shows
// as a blank anywhere; U+0020 reads back as 20h). 01h-1Fh and 7Fh are the
// VGA's symbols for the control codes. FFh is a blank glyph too, given as
// U+00A0 NO-BREAK SPACE, so that it stays distinct from 20h.
// clang-format off
constexpr std::array<char32_t, 256> CP437{
//   _0     _1     _2     _3     _4     _5     _6     _7     _8     _9     _A     _B     _C     _D     _E     _F
    U' ',  U'☺',  U'☻',  U'♥',  U'♦',  U'♣',  U'♠',  U'•',  U'◘',  U'○',  U'◙',  U'♂',  U'♀',  U'♪',  U'♫',  U'☼',   // 0_
    U'►',  U'◄',  U'↕',  U'‼',  U'¶',  U'§',  U'▬',  U'↨',  U'↑',  U'↓',  U'→',  U'←',  U'∟',  U'↔',  U'▲',  U'▼',   // 1_
    U' ',  U'!',  U'"',  U'#',  U'$',  U'%',  U'&',  U'\'', U'(',  U')',  U'*',  U'+',  U',',  U'-',  U'.',  U'/',   // 2_
    U'0',  U'1',  U'2',  U'3',  U'4',  U'5',  U'6',  U'7',  U'8',  U'9',  U':',  U';',  U'<',  U'=',  U'>',  U'?',   // 3_
    U'@',  U'A',  U'B',  U'C',  U'D',  U'E',  U'F',  U'G',  U'H',  U'I',  U'J',  U'K',  U'L',  U'M',  U'N',  U'O',   // 4_
    U'P',  U'Q',  U'R',  U'S',  U'T',  U'U',  U'V',  U'W',  U'X',  U'Y',  U'Z',  U'[',  U'\\', U']',  U'^',  U'_',   // 5_
    U'`',  U'a',  U'b',  U'c',  U'd',  U'e',  U'f',  U'g',  U'h',  U'i',  U'j',  U'k',  U'l',  U'm',  U'n',  U'o',   // 6_
    U'p',  U'q',  U'r',  U's',  U't',  U'u',  U'v',  U'w',  U'x',  U'y',  U'z',  U'{',  U'|',  U'}',  U'~',  U'⌂',   // 7_
    U'Ç',  U'ü',  U'é',  U'â',  U'ä',  U'à',  U'å',  U'ç',  U'ê',  U'ë',  U'è',  U'ï',  U'î',  U'ì',  U'Ä',  U'Å',   // 8_
    U'É',  U'æ',  U'Æ',  U'ô',  U'ö',  U'ò',  U'û',  U'ù',  U'ÿ',  U'Ö',  U'Ü',  U'¢',  U'£',  U'¥',  U'₧',  U'ƒ',   // 9_
    U'á',  U'í',  U'ó',  U'ú',  U'ñ',  U'Ñ',  U'ª',  U'º',  U'¿',  U'⌐',  U'¬',  U'½',  U'¼',  U'¡',  U'«',  U'»',   // A_
    U'░',  U'▒',  U'▓',  U'│',  U'┤',  U'╡',  U'╢',  U'╖',  U'╕',  U'╣',  U'║',  U'╗',  U'╝',  U'╜',  U'╛',  U'┐',   // B_
    U'└',  U'┴',  U'┬',  U'├',  U'─',  U'┼',  U'╞',  U'╟',  U'╚',  U'╔',  U'╩',  U'╦',  U'╠',  U'═',  U'╬',  U'╧',   // C_
    U'╨',  U'╤',  U'╥',  U'╙',  U'╘',  U'╒',  U'╓',  U'╫',  U'╪',  U'┘',  U'┌',  U'█',  U'▄',  U'▌',  U'▐',  U'▀',   // D_
    U'α',  U'ß',  U'Γ',  U'π',  U'Σ',  U'σ',  U'µ',  U'τ',  U'Φ',  U'Θ',  U'Ω',  U'δ',  U'∞',  U'φ',  U'ε',  U'∩',   // E_
    U'≡',  U'±',  U'≥',  U'≤',  U'⌠',  U'⌡',  U'÷',  U'≈',  U'°',  U'∙',  U'·',  U'√',  U'ⁿ',  U'²',  U'■',  U'\u00A0', // F_
};
// clang-format on

}  // namespace

char32_t cp437_to_unicode(std::uint8_t code) {
  return CP437[code];
}

const std::string& cp437_to_utf8(std::uint8_t code) {
  static const std::array<std::string, 256> utf8 = [] {
    std::array<std::string, 256> strings;
    for (std::size_t each = 0; each < strings.size(); ++each) strings[each] = utf8_encode(CP437[each]);
    return strings;
  }();
  return utf8[code];
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t character) {
  static const std::unordered_map<char32_t, std::uint8_t> codes = [] {
    std::unordered_map<char32_t, std::uint8_t> reverse;
    // 01h-FFh first, so that U+0020 is 20h and not the blank 00h.
    for (std::size_t code = 1; code < CP437.size(); ++code) {
      reverse.emplace(CP437[code], static_cast<std::uint8_t>(code));
    }
    reverse.emplace(U'\0', 0x00);
    return reverse;
  }();
  const auto found = codes.find(character);
  if (found == codes.end()) return std::nullopt;
  return found->second;
}

}  // namespace pc
