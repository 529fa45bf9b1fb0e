// Whether the picture has moved up by whole rows since the last frame (a
// scrolling console), told from the rows' hashes (row_hash.h): scrolling the
// terminal by as much then leaves only the rows it brought in to be drawn.
#pragma once

#include <cstdint>
#include <span>

namespace pc::terminal {

// The rows in view as the terminal shows them and as it should, by hash:
// the number of rows the picture has moved up, when scrolling by that much
// keeps at least two rows more in place than not scrolling; else 0.
int scroll_distance(std::span<const std::uint64_t> shown, std::span<const std::uint64_t> wanted);

}  // namespace pc::terminal
