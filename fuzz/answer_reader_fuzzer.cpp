// libFuzzer target for the reader of the terminal's answers to the capability
// queries: any bytes, in reads of the lengths the input's first bytes choose
// (chunked_input.h), then the end of the wait. The sanitizers catch any
// fault; the reader must also
//   - read the same answers and keep the same typed bytes however the bytes
//     were cut into reads,
//   - keep the bytes that are not answers, in order: what it keeps is the
//     input with bytes left out, and all of it when there is no Esc,
//   - count at most one device attributes answer for each 'c' byte,
// and what it keeps as typed goes through the key decoder with nothing left.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/chunked_input.h"
#include "pc/terminal/capabilities.h"
#include "pc/terminal/key_decoder.h"

namespace {

using pc::terminal::AnswerReader;

void require(bool holds) {
  if (!holds) std::abort();
}

// True when `kept` is `input` with some bytes left out, the rest in order.
bool is_subsequence(std::string_view input, std::string_view kept) {
  std::size_t at = 0;
  for (const char byte : kept) {
    while (at < input.size() && input[at] != byte) ++at;
    if (at == input.size()) return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ChunkedInput input = chunked_input(data, size);

  AnswerReader whole;
  whole.feed(input.bytes);
  whole.finish();
  const std::string typed_whole = whole.take_typed();

  AnswerReader chunked;
  for (const std::string_view read : input.reads()) chunked.feed(read);
  chunked.finish();
  const std::string typed = chunked.take_typed();

  require(typed == typed_whole);
  const pc::terminal::TerminalAnswers& answers = chunked.answers();
  const pc::terminal::TerminalAnswers& answers_whole = whole.answers();
  require(answers.device_attributes == answers_whole.device_attributes &&
          answers.sixel == answers_whole.sixel && answers.kitty_graphics == answers_whole.kitty_graphics &&
          answers.colour_registers == answers_whole.colour_registers &&
          answers.cell_width == answers_whole.cell_width &&
          answers.cell_height == answers_whole.cell_height &&
          answers.sixel_geometries == answers_whole.sixel_geometries &&
          answers.sixel_width == answers_whole.sixel_width &&
          answers.sixel_height == answers_whole.sixel_height &&
          answers.largest_sixel_width == answers_whole.largest_sixel_width &&
          answers.largest_sixel_height == answers_whole.largest_sixel_height);

  if (input.bytes.find('\x1b') == std::string_view::npos) require(typed == input.bytes);
  require(is_subsequence(input.bytes, typed));
  require(answers.device_attributes <= std::count(input.bytes.begin(), input.bytes.end(), 'c'));

  pc::terminal::KeyDecoder decoder;
  std::vector<pc::terminal::KeyEvent> keys;
  decoder.feed(typed, keys);
  decoder.expire(keys);
  require(!decoder.pending());
  return 0;
}
