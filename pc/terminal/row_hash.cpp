#include "pc/terminal/row_hash.h"

namespace pc::terminal {
namespace {

std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
  hash ^= value + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2);
  return hash;
}

}  // namespace

void hash_rows(const TerminalGrid& grid, std::vector<std::uint64_t>& hashes) {
  hashes.resize(static_cast<std::size_t>(grid.rows));
  for (int row = 0; row < grid.rows; ++row) {
    std::uint64_t hash = 0;
    const GridCell* line = grid.row(row);
    for (int column = 0; column < grid.columns; ++column) {
      hash = mix(mix(mix(hash, line[column].code), line[column].foreground), line[column].background);
    }
    hashes[static_cast<std::size_t>(row)] = hash;
  }
}

}  // namespace pc::terminal
