// PNG files of RGB images, written with libpng: 8 bits a channel, no alpha;
// images of at most 256 colours as indexed PNGs of the same pixels.
#include "pc/screen/png_file.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pc {
namespace {

// libpng reports errors through a callback that must not return: keep the
// message and jump back to write_png's setjmp.
void on_png_error(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error != nullptr) *error = message != nullptr ? message : "libpng error";
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

std::string lower_first(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// The image as a palette of at most 256 colours and a colour index a pixel;
// false when it has more colours. Screens hold long runs of one colour, so
// the last colour found is tried first, and many rows the same as the one
// above (a character row's scan lines, blank rows): such a row takes the
// indices of the row above.
bool index_colours(const RgbImage& image, std::vector<png_color>& palette,
                   std::vector<std::uint8_t>& indices) {
  constexpr std::size_t MOST_COLOURS = 256;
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
    const auto same = [&](const png_color& colour) {
      return colour.red == pixel.red && colour.green == pixel.green && colour.blue == pixel.blue;
    };
    if (palette.empty() || !same(palette[last])) {
      const auto found = std::find_if(palette.begin(), palette.end(), same);
      if (found == palette.end()) {
        if (palette.size() == MOST_COLOURS) return false;
        palette.push_back({pixel.red, pixel.green, pixel.blue});
        last = palette.size() - 1;
      } else {
        last = static_cast<std::size_t>(found - palette.begin());
      }
    }
    indices[i] = static_cast<std::uint8_t>(last);
  }
  return true;
}

// What write_rows writes: the rows, or a row at a time from `draw` into
// `line`, and the palette they index (empty: RGB rows).
struct PngRows {
  int width = 0;
  int height = 0;
  std::vector<png_bytep> rows;
  IndexedRows draw;
  std::vector<std::uint8_t> line;
  std::vector<png_color> palette;
  std::string* memory = nullptr;  // where the bytes go instead of a file
};

// libpng's output into PngRows::memory.
void append_to_memory(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flush_nothing(png_structp) {}

// Everything that must outlive the setjmp stays out of write_rows, whose
// locals a longjmp may leave indeterminate.
bool write_rows(std::FILE* file, PngRows& rows, std::string& reason) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, on_png_error, on_png_warning);
  if (png == nullptr) {
    reason = "libpng cannot start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    reason = "libpng cannot start";
    return false;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (rows.memory != nullptr) {
    png_set_write_fn(png, rows.memory, append_to_memory, flush_nothing);
  } else {
    png_init_io(png, file);
  }
  // Fast settings: no per-row filter search and zlib's run-length strategy
  // at its fastest level. Screens are long runs of few colours, which this
  // packs nearly as small as the default settings, in a fraction of the time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_set_compression_mem_level(png, 1);
  // Every index is one of the palette's (index_colours made both): libpng
  // need not look at each pixel again.
  png_set_check_for_invalid_index(png, 0);
  const bool indexed = !rows.palette.empty();
  png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width), static_cast<png_uint_32>(rows.height), 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (indexed) png_set_PLTE(png, info, rows.palette.data(), static_cast<int>(rows.palette.size()));
  png_write_info(png, info);
  if (rows.draw) {
    for (int y = 0; y < rows.height; ++y) {
      rows.draw(y, rows.line.data());
      png_write_row(png, rows.line.data());
    }
  } else {
    png_write_image(png, rows.rows.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The file at `path` with `rows`; on failure no half-written picture is left behind.
bool write_png_file(const std::string& path, PngRows& rows, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot write " + path + ": " + lower_first(std::strerror(errno));
    return false;
  }
  std::string reason;
  errno = 0;
  bool written = write_rows(file, rows, reason);
  if (!written && std::ferror(file) != 0 && errno != 0) {
    reason = lower_first(std::strerror(errno));  // libpng's "Write Error" says less
  } else if (written && std::ferror(file) != 0) {
    written = false;
    reason = lower_first(std::strerror(errno));
  }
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
  // a third of the bytes to compress. libpng only reads the rows it is given.
  PngRows rows;
  rows.width = image.width;
  rows.height = image.height;
  std::vector<std::uint8_t> indices;
  rows.rows.resize(static_cast<std::size_t>(image.height));
  const auto width = static_cast<std::size_t>(image.width);
  const bool indexed = index_colours(image, rows.palette, indices);
  if (!indexed) rows.palette.clear();
  for (std::size_t row = 0; row < rows.rows.size(); ++row) {
    rows.rows[row] =
        indexed ? indices.data() + row * width
                : const_cast<png_bytep>(reinterpret_cast<const png_byte*>(image.pixels.data() + row * width));
  }
  return write_png_file(path, rows, error);
}

bool indexed_png(int width, int height, const std::array<Rgb888, DAC_REGISTERS>& palette,
                 const IndexedRows& draw, std::string& png, std::string& error) {
  png.clear();
  if (width <= 0 || height <= 0) {
    error = "the image is " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  PngRows rows;
  rows.width = width;
  rows.height = height;
  rows.draw = draw;
  rows.line.resize(static_cast<std::size_t>(width));
  for (const Rgb888 colour : palette) rows.palette.push_back({colour.red, colour.green, colour.blue});
  rows.memory = &png;
  return write_rows(nullptr, rows, error);
}

}  // namespace pc
