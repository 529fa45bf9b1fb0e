// Animated GIF files as the recording writes them, read back with giflib's
// decoder: the changed rectangle alone, a colour table per frame, delays
// beyond one frame's reach split, and a write that fails.
#include "pc/screen/gif_file.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/program_run.h"

namespace {

pc::RgbImage filled(int width, int height, pc::Rgb888 colour) {
  pc::RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * height, colour);
  return image;
}

struct ReadFrame {
  int left, top, width, height;
  int delay_cs;
  int colours;  // in the frame's own table
};

std::vector<ReadFrame> read_frames(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  std::vector<ReadFrame> frames;
  if (gif == nullptr) return frames;
  if (DGifSlurp(gif) == GIF_OK) {
    for (int i = 0; i < gif->ImageCount; ++i) {
      const GifImageDesc& desc = gif->SavedImages[i].ImageDesc;
      GraphicsControlBlock control{};
      DGifSavedExtensionToGCB(gif, i, &control);
      frames.push_back({desc.Left, desc.Top, desc.Width, desc.Height, control.DelayTime,
                        desc.ColorMap != nullptr ? desc.ColorMap->ColorCount : 0});
    }
  }
  DGifCloseFile(gif, &error);
  return frames;
}

TEST(GifAnimationFile, StoresTheChangedRectangleWithItsOwnColoursAndSplitsLongDelays) {
  const std::string path = test_support::fresh_directory("gif_file") + "/run.gif";
  pc::GifAnimationFile file;
  std::string error;
  ASSERT_TRUE(file.open(path, 32, 16, error)) << error;
  pc::RgbImage picture = filled(32, 16, {0, 0, 170});
  ASSERT_TRUE(file.add_frame(picture, 5, error)) << error;
  picture.pixels[3 * 32 + 7] = {255, 255, 85};
  picture.pixels[9 * 32 + 20] = {170, 0, 0};
  ASSERT_TRUE(file.add_frame(picture, 70'000, error)) << error;  // beyond 655.35 s
  ASSERT_TRUE(file.close(error)) << error;

  const std::vector<ReadFrame> frames = read_frames(path);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].width, 32);
  EXPECT_EQ(frames[0].height, 16);
  EXPECT_EQ(frames[0].delay_cs, 5);
  EXPECT_EQ(frames[0].colours, 2);  // one colour, in the smallest table
  // The two changed pixels' rectangle, with the three colours in it.
  EXPECT_EQ(frames[1].left, 7);
  EXPECT_EQ(frames[1].top, 3);
  EXPECT_EQ(frames[1].width, 14);
  EXPECT_EQ(frames[1].height, 7);
  EXPECT_EQ(frames[1].colours, 4);
  EXPECT_EQ(frames[1].delay_cs, 65535);
  // The rest of the delay: a frame that changes nothing.
  EXPECT_EQ(frames[2].width * frames[2].height, 1);
  EXPECT_EQ(frames[2].delay_cs, 70'000 - 65535);
}

TEST(GifAnimationFile, AWriteThatFailsSaysWhy) {
  const std::string folder = test_support::fresh_directory("gif_file_full");
  const std::string full = folder + "/full.gif";
  std::filesystem::create_symlink("/dev/full", full);
  pc::GifAnimationFile file;
  std::string error;
  ASSERT_TRUE(file.open(full, 320, 200, error)) << error;  // opens: it fails only when written
  // The first frames may still fit in the file's buffer; the end cannot.
  bool written = true;
  for (int frame = 0; frame < 4 && written; ++frame) {
    pc::RgbImage picture = filled(320, 200, {static_cast<std::uint8_t>(frame * 40), 0, 0});
    for (std::size_t i = 0; i < picture.pixels.size(); i += 7) picture.pixels[i] = {0, 85, 0};
    written = file.add_frame(picture, 10, error);
  }
  if (written) written = file.close(error);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "No space left on device");
}

}  // namespace
