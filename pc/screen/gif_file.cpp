// Animated GIF files through giflib (Debian's libgif-dev).
#include "pc/screen/gif_file.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace pc {
namespace {

// The longest delay one frame can carry (16 bits of hundredths).
constexpr std::uint64_t LONGEST_DELAY_CS = 65535;

// A rectangle in picture pixels; x + width and y + height are the first column and row outside it.
struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

std::uint32_t packed(Rgb888 colour) {
  return std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 | colour.blue;
}

// The smallest rectangle where `picture` differs from `shown`; the whole
// picture when nothing is shown yet, one pixel when nothing differs.
Area changed_area(const RgbImage& shown, const RgbImage& picture) {
  // Before the first frame shown_ holds no pixels, so the counts differ and the whole picture is
  // stored.
  if (shown.pixels.size() != picture.pixels.size()) return {0, 0, picture.width, picture.height};
  // These starting values lose to the first differing pixel in min and max, and a negative top
  // means none was found.
  int top = -1, bottom = -1, left = picture.width, right = -1;
  for (int y = 0; y < picture.height; ++y) {
    const Rgb888* now = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
    const Rgb888* was = shown.pixels.data() + static_cast<std::size_t>(y) * picture.width;
    for (int x = 0; x < picture.width; ++x) {
      if (now[x] == was[x]) continue;
      if (top < 0) top = y;
      bottom = y;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  // A frame needs an image to carry its delay, so the top left pixel is drawn again in the colour
  // it has.
  if (top < 0) return {0, 0, 1, 1};
  // The edges found are inclusive, hence the + 1: differences in columns 8 to 16 and rows 13 to 14
  // give {8, 13, 9, 2}.
  return {left, top, right - left + 1, bottom - top + 1};
}

// Why giflib failed: the system's error where a write or a close set one
// (errno cleared beforehand), else giflib's own.
std::string reason_of(int gif_error) {
  return errno != 0 ? std::strerror(errno) : GifErrorString(gif_error);
}

}  // namespace

GifAnimationFile::~GifAnimationFile() {
  // close() sets file_ to null, so this ends only a file still open, and an error here goes
  // unreported.
  if (file_ != nullptr) EGifCloseFile(file_, nullptr);
}

// Returns false so that callers can return its result directly. file_ stays set, and close() or
// the destructor still has to release it.
bool GifAnimationFile::failed(std::string& error) {
  error = reason_of(file_ != nullptr ? file_->Error : 0);
  return false;
}

bool GifAnimationFile::open(const std::string& path, int width, int height, std::string& error) {
  // Created as every other file the machine writes (the umask decides).
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    error = std::strerror(errno);
    return false;
  }
  errno = 0;
  int code = 0;
  file_ = EGifOpenFileHandle(descriptor, &code);
  if (file_ == nullptr) {
    // The reason is taken before ::close, which may change errno.
    error = reason_of(code);
    ::close(descriptor);
    return false;
  }
  width_ = width;
  height_ = height;
  // Extensions belong to GIF89a, and the version has to be chosen before the screen descriptor,
  // which writes it into the header.
  EGifSetGifVersion(file_, true);
  // No global colour table: each frame brings its own. Then the loop for ever.
  static const GifByteType LOOP_FOR_EVER[] = {1, 0, 0};
  if (EGifPutScreenDesc(file_, width, height, 8, 0, nullptr) == GIF_ERROR ||
      EGifPutExtensionLeader(file_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(file_, 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(file_, 3, LOOP_FOR_EVER) == GIF_ERROR ||
      EGifPutExtensionTrailer(file_) == GIF_ERROR) {
    return failed(error);
  }
  return true;
}

bool GifAnimationFile::add_frame(const RgbImage& picture, std::uint64_t delay_cs, std::string& error) {
  // The first frame is written even for a delay of 0. A delay of 150000 becomes frames of 65535,
  // 65535 and 18930, the later ones a single unchanged pixel each.
  if (!put_frame(picture, static_cast<int>(std::min(delay_cs, LONGEST_DELAY_CS)), error)) return false;
  // A longer showing goes on in frames that change nothing.
  for (delay_cs -= std::min(delay_cs, LONGEST_DELAY_CS); delay_cs > 0;
       delay_cs -= std::min(delay_cs, LONGEST_DELAY_CS)) {
    if (!put_frame(picture, static_cast<int>(std::min(delay_cs, LONGEST_DELAY_CS)), error)) return false;
  }
  return true;
}

bool GifAnimationFile::put_frame(const RgbImage& picture, int delay_cs, std::string& error) {
  if (file_ == nullptr) {
    error = "the file is not open";
    return false;
  }
  if (picture.width != width_ || picture.height != height_) {
    error = "a frame of another size";
    return false;
  }
  const Area area = changed_area(shown_, picture);

  // The area's colours, in the order met, and each pixel's index among them.
  std::unordered_map<std::uint32_t, GifPixelType> index_of;
  std::vector<GifColorType> colours;
  std::vector<GifPixelType> indices(static_cast<std::size_t>(area.width) * area.height);
  // A packed colour has only 24 bits, so this matches none and the first pixel always goes through
  // the map.
  std::uint32_t last = 0xFFFFFFFF;
  GifPixelType last_index = 0;
  for (int y = 0; y < area.height; ++y) {
    const Rgb888* row = picture.pixels.data() + static_cast<std::size_t>(area.y + y) * width_ + area.x;
    for (int x = 0; x < area.width; ++x) {
      const std::uint32_t colour = packed(row[x]);
      if (colour != last) {
        // The map is searched only where the colour changes along the scan. With 256 colours
        // already present the cast wraps to 0, but a new colour then fails just below, before
        // anything of this frame is written.
        auto [place, added] = index_of.try_emplace(colour, static_cast<GifPixelType>(colours.size()));
        if (added) {
          if (colours.size() == 256) {
            error = "a frame of more than 256 colours";
            return false;
          }
          colours.push_back({row[x].red, row[x].green, row[x].blue});
        }
        last = colour;
        last_index = place->second;
      }
      indices[static_cast<std::size_t>(y) * area.width + x] = last_index;
    }
  }
  // A GIF colour table holds a power of two of entries, at least 2: five colours take a table of
  // 8, whose last three entries are zero and have no pixel using them.
  int table_size = 2;
  while (table_size < static_cast<int>(colours.size())) table_size *= 2;
  colours.resize(static_cast<std::size_t>(table_size));
  ColorMapObject* table = GifMakeMapObject(table_size, colours.data());
  if (table == nullptr) {
    error = "out of memory";
    return false;
  }

  // Each frame is left in place when the next is drawn, which is what lets the next one store only
  // its changed area.
  GraphicsControlBlock control{DISPOSE_DO_NOT, false, delay_cs, NO_TRANSPARENT_COLOR};
  GifByteType extension[4];
  const auto length = static_cast<int>(EGifGCBToExtension(&control, extension));
  errno = 0;
  // The control extension applies to the image that follows it, so it must be written first.
  bool written = EGifPutExtension(file_, GRAPHICS_EXT_FUNC_CODE, length, extension) != GIF_ERROR &&
                 EGifPutImageDesc(file_, area.x, area.y, area.width, area.height, false, table) != GIF_ERROR;
  for (int y = 0; written && y < area.height; ++y) {
    written = EGifPutLine(file_, indices.data() + static_cast<std::size_t>(y) * area.width, area.width) !=
              GIF_ERROR;
  }
  // Freed before the result is tested, so a failed write releases the table too.
  GifFreeMapObject(table);
  if (!written) return failed(error);

  // shown_ follows the file only after a complete write. Outside the area it already equals the
  // picture, so copying the area's rows is enough once the first frame is in.
  if (shown_.pixels.size() != picture.pixels.size()) {
    shown_ = picture;
  } else {
    for (int y = area.y; y < area.y + area.height; ++y) {
      const std::size_t start = static_cast<std::size_t>(y) * width_ + area.x;
      std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(start), area.width,
                  shown_.pixels.begin() + static_cast<std::ptrdiff_t>(start));
    }
  }
  return true;
}

bool GifAnimationFile::close(std::string& error) {
  if (file_ == nullptr) return true;
  errno = 0;
  int code = 0;
  // The error comes back through `code` because file_ cannot be read after this call. file_ is
  // cleared even on failure, or the destructor would close it a second time.
  const int closed = EGifCloseFile(file_, &code);
  file_ = nullptr;
  if (closed == GIF_ERROR) {
    error = reason_of(code);
    return false;
  }
  return true;
}

}  // namespace pc
