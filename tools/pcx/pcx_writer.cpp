/*
 * Builds PCX files in memory as byte vectors and writes byte sequences to disk. A picture becomes
 * a header, then its rows, each split into runs that go out as one or two bytes, then the palette
 * if there is one. Raw fixtures share only the header step and take their data unencoded. No state
 * is kept between calls.
 */
#include "tools/pcx/pcx_writer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace pcx {

namespace {

constexpr std::uint8_t MANUFACTURER_ZSOFT = 0x0A;
constexpr std::uint8_t VERSION_5 = 5;
constexpr std::uint8_t ENCODING_RLE = 1;
constexpr std::uint8_t BITS_PER_PIXEL = 8;
constexpr std::uint16_t DOTS_PER_INCH = 72;
constexpr std::uint8_t ONE_PLANE = 1;
constexpr std::uint16_t PALETTE_COLOUR = 1;

// `count` must be 1 to 63, since it shares a byte with the two mark bits: 64 would come out as
// C0h, a run of none. Five pixels of 07h become C5h 07h; a single C8h becomes C1h C8h.
void append_run(std::uint8_t value, std::size_t count, std::vector<std::uint8_t>& out) {
  if (count == 1 && value < RUN_MARK) {
    out.push_back(value);
    return;
  }
  out.push_back(static_cast<std::uint8_t>(RUN_MARK | count));
  out.push_back(value);
}

}  // namespace

Image blank_image(std::uint16_t width, std::uint16_t height, std::uint8_t value) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * height, value);
  return image;
}

std::array<std::uint8_t, HEADER_BYTES> header(const Extent& extent, std::uint16_t bytes_per_line) {
  PcxHeader head;
  head.manufacturer = MANUFACTURER_ZSOFT;
  head.version = VERSION_5;
  head.encoding = ENCODING_RLE;
  head.bits_per_pixel = BITS_PER_PIXEL;
  head.xmin = extent.xmin;
  head.ymin = extent.ymin;
  head.xmax = extent.xmax;
  head.ymax = extent.ymax;
  head.horizontal_dpi = DOTS_PER_INCH;
  head.vertical_dpi = DOTS_PER_INCH;
  // The 16-colour map, unused at 8 bits a pixel, the reserved byte, the
  // screen size (unknown) and the filler stay 0.
  head.planes = ONE_PLANE;
  head.bytes_per_line = bytes_per_line;
  head.palette_type = PALETTE_COLOUR;
  // The struct is the file's layout where the machine's words are little-endian, as the file's are.
  static_assert(std::endian::native == std::endian::little);
  return std::bit_cast<std::array<std::uint8_t, HEADER_BYTES>>(head);
}

// Greedy: each run takes as many equal pixels as MAX_RUN and the line's end allow. 70 zeros give
// FFh 00h, then C7h 00h for the other 7.
void encode_line(std::span<const std::uint8_t> line, std::vector<std::uint8_t>& out) {
  std::size_t at = 0;
  while (at < line.size()) {
    const std::uint8_t value = line[at];
    std::size_t count = 1;
    while (at + count < line.size() && count < MAX_RUN && line[at + count] == value) ++count;
    // Two equal pixels below C0h cost two bytes either way; keep them literal.
    if (count == 2 && value < RUN_MARK) {
      append_run(value, 1, out);
      append_run(value, 1, out);
    } else {
      append_run(value, count, out);
    }
    at += count;
  }
}

std::vector<std::uint8_t> encode_picture(const Image& image, const std::optional<Palette>& palette) {
  // Rounds up to even: width 5 gives 6, width 6 stays 6.
  const auto bytes_per_line = static_cast<std::uint16_t>(image.width + (image.width & 1));
  // Both sides must be at least 1, as 0 would wrap to a maximum of 65535.
  const Extent extent{0, 0, static_cast<std::uint16_t>(image.width - 1),
                      static_cast<std::uint16_t>(image.height - 1)};
  const auto head = header(extent, bytes_per_line);
  std::vector<std::uint8_t> out(head.begin(), head.end());
  // Reused for every row: the copy overwrites only `width` bytes, so an odd width's last byte
  // stays 0.
  std::vector<std::uint8_t> line(bytes_per_line, 0);
  for (std::size_t y = 0; y < image.height; ++y) {
    std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y * image.width), image.width,
                line.begin());
    encode_line(line, out);
  }
  if (palette) {
    out.push_back(PALETTE_MARK);
    for (const Rgb888& entry : *palette) {
      out.push_back(entry.red);
      out.push_back(entry.green);
      out.push_back(entry.blue);
    }
  }
  return out;
}

std::vector<std::uint8_t> raw_file(const Extent& extent, std::span<const std::uint8_t> data) {
  // The extent is inclusive: xmin 10 and xmax 14 give 5 pixels, so 6 bytes per line. An xmax below
  // xmin wraps modulo 65536.
  const auto width = static_cast<std::uint16_t>(extent.xmax - extent.xmin + 1);
  const auto head = header(extent, static_cast<std::uint16_t>(width + (width & 1)));
  // Sized first and copied into: GCC 12 warns falsely on inserting a span.
  std::vector<std::uint8_t> out(HEADER_BYTES + data.size());
  std::copy(head.begin(), head.end(), out.begin());
  std::copy(data.begin(), data.end(), out.begin() + HEADER_BYTES);
  return out;
}

bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the check below also catches a failure on the last
  // bytes.
  file.close();
  if (!file) {
    error = path + ": write failed";
    return false;
  }
  return true;
}

}  // namespace pcx
