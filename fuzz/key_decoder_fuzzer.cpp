// libFuzzer target for the terminal's key decoder: any bytes from the
// terminal, in reads of the lengths the input's first bytes choose
// (chunked_input.h), then the Esc time-out. The sanitizers catch any fault;
// the decoder must also
//   - decode the same keys however the bytes were cut into reads,
//   - decode Enter typed after any bytes at once, before the time-out,
//   - leave nothing pending after the time-out, and decode a key typed after it,
//   - make at most one key of each byte, and a key of every byte when there is
//     no Esc and no byte above 7Fh (each such byte is a key or Ctrl-Break),
//   - report Ctrl-Break only for ETX bytes (Ctrl+C), a device attributes
//     answer only for a "c" byte, and no key word 0000h.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz/chunked_input.h"
#include "pc/terminal/key_decoder.h"

namespace {

using pc::terminal::KeyDecoder;
using pc::terminal::KeyEvent;

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ChunkedInput input = chunked_input(data, size);

  KeyDecoder whole;
  std::vector<KeyEvent> keys_whole;
  whole.feed(input.bytes, keys_whole);
  whole.expire(keys_whole);
  require(!whole.pending());

  KeyDecoder chunked;
  std::vector<KeyEvent> keys;
  for (const std::string_view read : input.reads()) chunked.feed(read, keys);

  // Whatever came before, Enter typed now is Enter at once: no sequence or
  // string swallows a control character.
  KeyDecoder then_enter = chunked;
  std::vector<KeyEvent> enter;
  then_enter.feed("\r", enter);
  require(!enter.empty() && enter.back() == (KeyEvent{KeyEvent::Kind::key, 0x1C0D}) && !then_enter.pending());

  chunked.expire(keys);
  require(!chunked.pending());
  require(keys == keys_whole);

  require(keys.size() <= input.bytes.size());
  const bool plain = std::none_of(input.bytes.begin(), input.bytes.end(), [](char byte) {
    return byte == '\x1b' || static_cast<unsigned char>(byte) >= 0x80;
  });
  if (plain) require(keys.size() == input.bytes.size());
  const auto breaks = std::count_if(
      keys.begin(), keys.end(), [](const KeyEvent& key) { return key.kind == KeyEvent::Kind::ctrl_break; });
  require(breaks <= std::count(input.bytes.begin(), input.bytes.end(), '\x03'));
  const auto answers = std::count_if(keys.begin(), keys.end(), [](const KeyEvent& key) {
    return key.kind == KeyEvent::Kind::device_attributes;
  });
  require(answers <= std::count(input.bytes.begin(), input.bytes.end(), 'c'));
  for (const KeyEvent& key : keys) require(key.kind != KeyEvent::Kind::key || key.key != 0);

  // After the time-out the decoder starts clean: a letter typed is that letter.
  std::vector<KeyEvent> after;
  chunked.feed("x", after);
  require(after.size() == 1 && after[0].key == 0x2D78 && !chunked.pending());
  return 0;
}
