// PNG files, put together here with zlib doing the compression: 8 bits a
// channel and no alpha, or 8-bit indices into a palette; images of at most
// 256 colours as indexed PNGs of the same pixels.
//
// A PNG is its 8-byte signature and then chunks (IHDR: the size and kind of
// pixels; PLTE: the palette; IDAT: the rows compressed as one zlib stream,
// each row after a byte naming its filter; IEND), each chunk its length, its
// four-letter type, its data and the CRC-32 of type and data, all numbers
// big-endian.
#include "pc/screen/png_file.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pc {
namespace {

constexpr std::array<unsigned char, 8> SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t BYTE_DEPTH = 8;
constexpr std::uint8_t NIBBLE_DEPTH = 4;
constexpr std::uint8_t COLOUR_TYPE_RGB = 2;
constexpr std::uint8_t COLOUR_TYPE_PALETTE = 3;
constexpr std::uint8_t FILTER_NONE = 0;
constexpr std::size_t MOST_COLOURS = 256;

std::string lower_first(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

void append_number(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

void append_chunk(std::string& png, const char* type, const std::string& data) {
  append_number(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t type_at = png.size();
  png.append(type, 4);
  png += data;
  const uLong crc = crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(png.data() + type_at),
                            png.size() - type_at);
  append_number(png, static_cast<std::uint32_t>(crc));
}

// The image as a palette of at most 256 colours and a colour index a pixel;
// false when it has more colours. Screens hold long runs of one colour, so
// the last colour found is tried first, and many rows the same as the one
// above (a character row's scan lines, blank rows): such a row takes the
// indices of the row above.
bool index_colours(const RgbImage& image, std::vector<Rgb888>& palette, std::vector<std::uint8_t>& indices) {
  palette.clear();
  indices.resize(image.pixels.size());
  const auto width = static_cast<std::size_t>(image.width);
  std::size_t last = 0;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    if (i % width == 0 && i >= width &&
        std::memcmp(&image.pixels[i], &image.pixels[i - width], width * sizeof(Rgb888)) == 0) {
      std::memcpy(&indices[i], &indices[i - width], width);
      i += width - 1;
      continue;
    }
    const Rgb888 pixel = image.pixels[i];
    if (palette.empty() || palette[last] != pixel) {
      const auto found = std::find(palette.begin(), palette.end(), pixel);
      if (found == palette.end()) {
        if (palette.size() == MOST_COLOURS) return false;
        palette.push_back(pixel);
        last = palette.size() - 1;
      } else {
        last = static_cast<std::size_t>(found - palette.begin());
      }
    }
    indices[i] = static_cast<std::uint8_t>(last);
  }
  return true;
}

// Indices below 16, `count` of them (rounded down to even), two to a byte
// from `out`: the first of each pair in the high half. Eight at a time as a
// word: in each 16-bit lane (the pair, first index low) the first index goes
// up four and the second down eight into the lane's low byte, then the four
// lanes' low bytes are put side by side.
void pair_nibbles(const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
  static_assert(std::endian::native == std::endian::little, "the word's first byte is its lowest");
  constexpr std::uint64_t HIGH_HALVES = 0x00F000F000F000F0;
  constexpr std::uint64_t LOW_HALVES = 0x000F000F000F000F;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, in + i, sizeof word);
    word = (word << 4 & HIGH_HALVES) | (word >> 8 & LOW_HALVES);
    word = (word | word >> 8) & 0x0000FFFF0000FFFF;
    word = (word | word >> 16) & 0x00000000FFFFFFFF;
    const auto four = static_cast<std::uint32_t>(word);
    std::memcpy(out + i / 2, &four, sizeof four);
  }
  for (; i + 2 <= count; i += 2) out[i / 2] = static_cast<std::uint8_t>(in[i] << 4 | in[i + 1]);
}

// What a PNG is made from: its size, its palette (empty: RGB pixels, three
// bytes each) and its rows, drawn one at a time by `draw` (a byte a pixel,
// or three); with a bit depth of 4, the palette's indices go two to a byte,
// the left pixel in the high half.
struct PngPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgb888> palette;
  std::uint8_t bit_depth = BYTE_DEPTH;
  IndexedRows draw;
};

// The rows, each after its filter byte, as one zlib stream. Fast settings:
// no filter and zlib's run-length strategy at its fastest level with its
// smallest hash. Screens are long runs of few colours, which this packs
// nearly as small as the default settings, in a fraction of the time.
bool compressed_rows(const PngPicture& picture, std::string& compressed, std::string& reason) {
  z_stream stream{};
  if (deflateInit2(&stream, 1, Z_DEFLATED, MAX_WBITS, 1, Z_RLE) != Z_OK) {
    reason = "zlib cannot start";
    return false;
  }
  const auto width = static_cast<std::size_t>(picture.width);
  const bool nibbles = picture.bit_depth == NIBBLE_DEPTH;
  const std::size_t drawn_bytes = (picture.palette.empty() ? 3 : 1) * width;
  // Both kept from row to row: a row the draw leaves as it is repeats the one above.
  std::vector<std::uint8_t> line(1 + (nibbles ? (width + 1) / 2 : drawn_bytes));
  std::vector<std::uint8_t> drawn(nibbles ? width + 1 : 0);  // an index a byte, before they are paired
  line[0] = FILTER_NONE;
  std::array<unsigned char, 16384> out{};
  // A call with room in `out` always gets on: it takes input, or (when
  // finishing) hands out what zlib still holds.
  const auto compress = [&](int flush) {
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, flush);
    compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
    return result;
  };
  bool failed = false;
  for (int y = 0; y < picture.height && !failed; ++y) {
    if (nibbles) {
      picture.draw(y, drawn.data());
      drawn[width] = 0;  // an odd width's last byte: its low half unused
      pair_nibbles(drawn.data(), width + 1, line.data() + 1);
    } else {
      picture.draw(y, line.data() + 1);
    }
    stream.next_in = line.data();
    stream.avail_in = static_cast<uInt>(line.size());
    while (stream.avail_in > 0 && !failed) failed = compress(Z_NO_FLUSH) == Z_STREAM_ERROR;
  }
  int result = Z_OK;
  while (!failed && result == Z_OK) result = compress(Z_FINISH);
  deflateEnd(&stream);
  if (failed || result != Z_STREAM_END) {
    reason = "zlib cannot compress the rows";
    return false;
  }
  return true;
}

// The bytes of the picture's PNG file, in `png`.
bool png_bytes(const PngPicture& picture, std::string& png, std::string& reason) {
  std::string compressed;
  if (!compressed_rows(picture, compressed, reason)) return false;
  const bool indexed = !picture.palette.empty();
  std::string header;
  append_number(header, static_cast<std::uint32_t>(picture.width));
  append_number(header, static_cast<std::uint32_t>(picture.height));
  // Bit depth, colour type, then compression 0 (deflate), filter method 0, no interlace.
  for (const std::uint8_t byte : {picture.bit_depth, indexed ? COLOUR_TYPE_PALETTE : COLOUR_TYPE_RGB,
                                  std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}}) {
    header += static_cast<char>(byte);
  }
  png.assign(SIGNATURE.begin(), SIGNATURE.end());
  append_chunk(png, "IHDR", header);
  if (indexed) {
    std::string colours;
    for (const Rgb888 colour : picture.palette) {
      colours += static_cast<char>(colour.red);
      colours += static_cast<char>(colour.green);
      colours += static_cast<char>(colour.blue);
    }
    append_chunk(png, "PLTE", colours);
  }
  append_chunk(png, "IDAT", compressed);
  append_chunk(png, "IEND", "");
  return true;
}

// The file at `path` with the bytes `png`; on failure no half-written
// picture is left behind.
bool write_png_file(const std::string& path, const std::string& png, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot write " + path + ": " + lower_first(std::strerror(errno));
    return false;
  }
  errno = 0;
  bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  std::string reason = written ? "" : lower_first(std::strerror(errno));
  if (std::fclose(file) != 0 && written) {
    written = false;
    reason = lower_first(std::strerror(errno));
  }
  if (!written) {
    // No half-written picture left behind; but only a file of ours goes (not
    // /dev/full, not what a symbolic link points to).
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(path.c_str());
    error = "cannot write " + path + ": " + reason;
  }
  return written;
}

// An indexed picture's PNG bytes in `png`; false, with the reason in
// `error` and `png` empty, for an empty size.
bool indexed_picture_png(const PngPicture& picture, std::string& png, std::string& error) {
  png.clear();
  if (picture.width <= 0 || picture.height <= 0) {
    error = "the image is " + std::to_string(picture.width) + "x" + std::to_string(picture.height);
    return false;
  }
  if (!png_bytes(picture, png, error)) {
    png.clear();
    return false;
  }
  return true;
}

}  // namespace

bool write_png(const std::string& path, const RgbImage& image, std::string& error) {
  static_assert(sizeof(Rgb888) == 3, "rows of Rgb888 are the PNG's RGB rows");
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    error = "cannot write " + path + ": the image is " + std::to_string(image.width) + "x" +
            std::to_string(image.height) + " with " + std::to_string(image.pixels.size()) + " pixels";
    return false;
  }
  // An image of at most 256 colours (every screen) goes as an indexed PNG:
  // a third of the bytes to compress.
  PngPicture picture;
  picture.width = image.width;
  picture.height = image.height;
  std::vector<std::uint8_t> indices;
  const auto width = static_cast<std::size_t>(image.width);
  if (!index_colours(image, picture.palette, indices)) picture.palette.clear();
  if (picture.palette.empty()) {
    picture.draw = [&](int y, std::uint8_t* out) {
      std::memcpy(out, image.pixels.data() + static_cast<std::size_t>(y) * width, width * sizeof(Rgb888));
    };
  } else {
    picture.draw = [&](int y, std::uint8_t* out) {
      std::memcpy(out, indices.data() + static_cast<std::size_t>(y) * width, width);
    };
  }
  std::string png;
  std::string reason;
  if (!png_bytes(picture, png, reason)) {
    error = "cannot write " + path + ": " + reason;
    return false;
  }
  return write_png_file(path, png, error);
}

bool indexed_png(int width, int height, const std::array<Rgb888, DAC_REGISTERS>& palette,
                 const IndexedRows& draw, std::string& png, std::string& error) {
  PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.palette.assign(palette.begin(), palette.end());
  picture.draw = draw;
  return indexed_picture_png(picture, png, error);
}

bool small_indexed_png(int width, int height, const std::vector<Rgb888>& palette, const IndexedRows& draw,
                       std::string& png, std::string& error) {
  if (palette.empty() || palette.size() > SMALL_PALETTE_COLOURS) {
    png.clear();
    error = "a palette of " + std::to_string(palette.size()) + " colours is not one of 1 to 16";
    return false;
  }
  PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.palette = palette;
  picture.bit_depth = NIBBLE_DEPTH;
  picture.draw = draw;
  return indexed_picture_png(picture, png, error);
}

}  // namespace pc
