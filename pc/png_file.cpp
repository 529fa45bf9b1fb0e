// PNG files of RGB images, written with libpng: 8 bits a channel, no alpha.
#include "pc/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// Everything that must outlive the setjmp stays out of write_rows, whose
// locals a longjmp may leave indeterminate.
bool write_rows(std::FILE* file, const RgbImage& image, const std::vector<png_bytep>& rows,
                std::string& reason) {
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
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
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
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot write " + path + ": " + lower_first(std::strerror(errno));
    return false;
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // libpng only reads the rows it is given to write.
    rows[row] =
        const_cast<png_bytep>(reinterpret_cast<const png_byte*>(image.pixels.data() + row * image.width));
  }
  std::string reason;
  errno = 0;
  bool written = write_rows(file, image, rows, reason);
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
    std::error_code ignored;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored))) {
      std::filesystem::remove(path, ignored);
    }
    error = "cannot write " + path + ": " + reason;
  }
  return written;
}

}  // namespace pc
