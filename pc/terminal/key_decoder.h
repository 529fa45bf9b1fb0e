// Terminal input as BIOS keys: bytes in, key words out.
//
// What terminals send, and the BIOS key word each becomes (scan code in the
// high byte, character in the low byte; extended keys have character 00h):
//   printable ASCII          the US layout's key (us_layout_key)
//   CR                       Enter 1C0Dh;  LF  Ctrl+Enter 1C0Ah
//   DEL (7Fh), BS (08h)      Backspace 0E08h
//   HT                       Tab 0F09h;  CSI Z  Shift+Tab 0F00h
//   Ctrl+A..Ctrl+Z (01h-1Ah) the letter's scan code with the control character
//   ETX (03h, Ctrl+C)        Ctrl-Break, not a key
//   ESC alone                Esc 011Bh, told from a sequence by a short time-out
//   ESC + letter or digit    Alt+that key (scan code, character 00h)
//   CSI A/B/C/D, SS3 A-D     Up 4800h, Down 5000h, Right 4D00h, Left 4B00h
//   CSI H/F, SS3 H/F, CSI 1~/4~/7~/8~   Home 4700h, End 4F00h
//   CSI 2~ 3~ 5~ 6~          Ins 5200h, Del 5300h, PgUp 4900h, PgDn 5100h
//   SS3 P-S, CSI 11~-14~, CSI [A-[E (Linux console)   F1-F4 (F5)
//   CSI 15~ 17~-21~ 23~ 24~  F5-F12
//   CSI 1;m X, CSI n;m ~     the same with modifiers m-1 = Shift 1 + Alt 2 + Ctrl 4:
//                            the F keys get their Shift, Ctrl and Alt words,
//                            the grey keys their Ctrl words
//   UTF-8 characters         the CP437 code (scan code 00h) when CP437 has the character;
//                            malformed UTF-8 (overlong forms too) is no key (pc/screen/utf8.h)
// The answer to primary device attributes (CSI ? ... c) is an event of its
// own, no key: the front end asks it after its frames to learn how far the
// terminal has read. Other answers to the terminal queries (CSI ? ... S,
// CSI ... t) and sequences of no key are dropped, so a late answer never
// becomes keys. ESC P, ESC _, ESC ] and
// ESC ^ open strings (DCS, APC, OSC, PM): one ended by ST (ESC \) or BEL
// within 4 KB, with printable characters only, is an answer and is dropped;
// one that holds a control character or an Esc of no ST, grows longer, or is
// cut short by the time-out was typed, and all its bytes are keys, in order
// (ESC P as Alt+P, ESC ] as Esc and ]). So is a sequence that breaks the
// grammar (ESC [ 1 CR: Esc, [, 1, Enter). Each byte is looked at a bounded
// number of times, so the cost is linear in the bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/machine/machine.h"

namespace pc::terminal {

// The longest string (DCS, APC, OSC, PM) a terminal's answer can be, and the
// longest control sequence; anything longer was typed.
inline constexpr std::size_t LONGEST_ANSWER_STRING = 4096;
inline constexpr std::size_t LONGEST_SEQUENCE = 64;

struct KeyEvent {
  // device_attributes: the terminal's answer to DA1, read up to there.
  enum class Kind { key, ctrl_break, device_attributes };
  Kind kind = Kind::key;
  KeyWord key = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class KeyDecoder {
 public:
  // Decodes `bytes` after what was left pending, appending the keys they
  // complete; a sequence or string cut short waits for more bytes or for expire().
  void feed(std::string_view bytes, std::vector<KeyEvent>& keys);
  // True while bytes wait that may still become a sequence (a lone Esc).
  [[nodiscard]] bool pending() const { return !pending_.empty(); }
  // True while the bytes that wait start an answer (CSI ?): no key sends
  // them, so an answer split by the link may be given longer than a key.
  [[nodiscard]] bool pending_answer() const { return !in_string_ && pending_.starts_with("\x1b[?"); }
  // The time-out has passed with nothing more: a lone Esc is the Esc key, a
  // sequence or string cut short is keys; nothing is left pending.
  void expire(std::vector<KeyEvent>& keys);

 private:
  void push(char byte, std::vector<KeyEvent>& keys);
  void push_string_byte(char byte, std::vector<KeyEvent>& keys);
  void end_string();
  void release_string(std::vector<KeyEvent>& keys);
  // How many bytes of `input` from `at` the next item takes; 0 when it is cut short.
  std::size_t decode_one(std::string_view input, std::size_t at, std::vector<KeyEvent>& keys) const;

  // The item not finished yet: a sequence (at most 64 bytes), a UTF-8
  // character, or a string (at most 4 KB).
  std::string pending_;
  bool in_string_ = false;
  bool string_escape_ = false;  // the string's last byte was an Esc
};

}  // namespace pc::terminal
