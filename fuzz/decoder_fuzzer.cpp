// libFuzzer target for the viewer's picture decoder: any input is a picture
// file. It goes into a PictureBuffer as load_picture would put it there
// (exactly 65,500 zero-filled bytes, at most the first 65,000 loaded) and is
// drawn once. The sanitizers catch any read outside the buffer, any write
// outside the window and any undefined behaviour; drawing must also leave
// the buffer as it was.
//
// The corner of the picture comes from header bytes 0-3, which the decoder
// never reads (the viewer itself always draws at 0, 0), so that the fuzzer
// also tries every row start and wrap of the window.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "viewer/picture.h"
#include "viewer/viewer.h"

namespace {
constexpr std::size_t LOADED_BYTES = 65000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto buffer = std::make_unique<std::uint8_t[]>(PICTURE_BUFFER_BYTES);
  std::memcpy(buffer.get(), data, std::min(size, LOADED_BYTES));
  const auto before = std::make_unique<std::uint8_t[]>(PICTURE_BUFFER_BYTES);
  std::memcpy(before.get(), buffer.get(), PICTURE_BUFFER_BYTES);

  const auto x = static_cast<std::uint16_t>(buffer[0] | buffer[1] << 8);
  const auto y = static_cast<std::uint16_t>(buffer[2] | buffer[3] << 8);
  draw_picture(x, y, buffer.get());

  if (std::memcmp(before.get(), buffer.get(), PICTURE_BUFFER_BYTES) != 0)
    std::abort();  // drawing wrote the buffer
  return 0;
}
