// Fuzz input as the terminal delivers it: in reads of varying lengths.
//
// The first byte says how many of the next bytes (0-7) are read lengths
// (1-256 each, used in turn); the rest is the input itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct ChunkedInput {
  std::string_view bytes;
  std::vector<std::size_t> lengths;  // never empty

  // The input cut into reads, in order.
  [[nodiscard]] std::vector<std::string_view> reads() const {
    std::vector<std::string_view> cut;
    std::size_t next = 0;
    for (std::size_t at = 0; at < bytes.size(); ++next) {
      const std::size_t length = lengths[next % lengths.size()];
      cut.push_back(bytes.substr(at, length));
      at += length;
    }
    return cut;
  }
};

inline ChunkedInput chunked_input(const std::uint8_t* data, std::size_t size) {
  ChunkedInput input;
  std::size_t at = 0;
  const std::size_t count = size > 0 ? data[at++] % 8 : 0;
  for (std::size_t i = 0; i < count && at < size; ++i) input.lengths.push_back(std::size_t{data[at++]} + 1);
  if (input.lengths.empty()) input.lengths.push_back(4096);  // the front end's reads
  input.bytes = std::string_view(reinterpret_cast<const char*>(data) + at, size - at);
  return input;
}
