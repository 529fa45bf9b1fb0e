#include "pc/terminal/scroll_detection.h"

namespace pc::terminal {

int scroll_distance(std::span<const std::uint64_t> shown, std::span<const std::uint64_t> wanted) {
  const auto rows = static_cast<int>(wanted.size());
  const auto at = [](std::span<const std::uint64_t> hashes, int row) {
    return hashes[static_cast<std::size_t>(row)];
  };
  int unmoved = 0;
  for (int row = 0; row < rows; ++row) {
    if (at(wanted, row) == at(shown, row)) ++unmoved;
  }
  if (unmoved == rows) return 0;
  int best_distance = 0;
  int best_kept = unmoved + 1;  // a scroll must keep at least two rows more than none
  for (int distance = 1; distance < rows - best_kept; ++distance) {
    int kept = 0;
    for (int row = 0; row + distance < rows; ++row) {
      if (at(wanted, row) == at(shown, row + distance)) ++kept;
    }
    if (kept > best_kept) {
      best_kept = kept;
      best_distance = distance;
    }
  }
  return best_distance;
}

}  // namespace pc::terminal
