// libFuzzer target for the viewer's picture decoder: any input is a picture
// file. It is written to an in-memory file and loaded as the viewer loads a
// picture (load_picture: open, one read of 65,000 bytes, close) into a
// zero-filled PictureBuffer of exactly 65,500 bytes, then drawn by the
// per-byte reference of the tests (tests/viewer/reference_decoder.h) and by
// each decoder the viewer can take on this machine
// (tests/viewer/decoder_choice.h): the windows must be the same. The
// sanitizers catch any read outside the buffer, any write outside the window
// and any undefined behaviour; drawing must also leave the buffer as it was.
//
// The corner of the picture comes from header bytes 0-3, which the decoder
// never reads (the viewer itself always draws at 0, 0), so that the fuzzer
// also tries every row start and wrap of the window.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console/display.h"
#include "tests/viewer/decoder_choice.h"
#include "tests/viewer/reference_decoder.h"
#include "viewer/picture.h"
#include "viewer/viewer.h"

namespace {

// The picture file: one in-memory file for the whole run, rewritten for each input.
int picture_file() {
  static const int fd = [] {
    const int created = memfd_create("decoder_fuzzer_picture", MFD_CLOEXEC);
    if (created < 0) {
      std::perror("decoder_fuzzer: memfd_create");
      std::abort();
    }
    return created;
  }();
  return fd;
}

void write_picture_file(const std::uint8_t* data, std::size_t size) {
  const int fd = picture_file();
  if (ftruncate(fd, 0) != 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (wrote <= 0) std::abort();
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_picture_file(data, size);
  auto buffer = std::make_unique<std::uint8_t[]>(PICTURE_BUFFER_BYTES);  // zeros, as from the heap
  load_picture("/proc/self/fd/" + std::to_string(picture_file()), buffer.get());

  const auto before = std::make_unique<std::uint8_t[]>(PICTURE_BUFFER_BYTES);
  std::memcpy(before.get(), buffer.get(), PICTURE_BUFFER_BYTES);
  const auto x = static_cast<std::uint16_t>(buffer[0] | buffer[1] << 8);
  const auto y = static_cast<std::uint16_t>(buffer[2] | buffer[3] << 8);

  // Every window starts from the same bytes: what the last input left.
  const auto start = std::make_unique<reference_decoder::Window>();
  std::memcpy(start->data(), graphics_memory(), start->size());
  auto expected = std::make_unique<reference_decoder::Window>(*start);
  reference_decoder::draw_picture(x, y, buffer.get(), *expected);
  for (const bool wide : decoder_choice::wide_or_not()) {
    const decoder_choice::Use use(wide);
    std::memcpy(graphics_memory(), start->data(), start->size());
    draw_picture(x, y, buffer.get());

    if (std::memcmp(before.get(), buffer.get(), PICTURE_BUFFER_BYTES) != 0) {
      std::fprintf(stderr, "decoder_fuzzer: drawing (%s) wrote the picture buffer\n",
                   decoder_choice::name(wide));
      std::abort();
    }
    if (std::memcmp(expected->data(), graphics_memory(), expected->size()) != 0) {
      std::fprintf(stderr, "decoder_fuzzer: the window (%s) differs from the reference decoder's\n",
                   decoder_choice::name(wide));
      std::abort();
    }
  }
  return 0;
}
