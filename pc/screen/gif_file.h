// Animated GIF files, written a frame at a time (the recording, PC_RECORD).
//
// Every frame is the whole picture at the file's size; only the rectangle
// that differs from the frame before is stored, with a colour table of its
// own (a frame of the emulated screen has at most 256 colours). The file
// loops for ever.
#pragma once

#include <cstdint>
#include <string>

#include "pc/screen/raster.h"

struct GifFileType;

namespace pc {

class GifAnimationFile {
 public:
  GifAnimationFile() = default;
  GifAnimationFile(const GifAnimationFile&) = delete;
  GifAnimationFile& operator=(const GifAnimationFile&) = delete;
  ~GifAnimationFile();

  // Creates (or truncates) the file; false with the reason in `error`.
  bool open(const std::string& path, int width, int height, std::string& error);
  [[nodiscard]] bool is_open() const { return file_ != nullptr; }
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  // Adds a frame of the file's size, shown for `delay_cs` hundredths of a
  // second (longer delays become several frames); false with the reason once
  // the file cannot be written.
  bool add_frame(const RgbImage& picture, std::uint64_t delay_cs, std::string& error);
  // Ends the file; false with the reason when the end cannot be written.
  bool close(std::string& error);

 private:
  bool put_frame(const RgbImage& picture, int delay_cs, std::string& error);
  bool failed(std::string& error);

  GifFileType* file_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  RgbImage shown_;  // the picture as the frames so far leave it
};

}  // namespace pc
