// Screenshots of the emulated screen.
#include "pc/screen/screenshot.h"

#include <sys/stat.h>

#include <cstdio>

#include "pc/screen/png_file.h"
#include "pc/screen/scaling.h"

namespace pc {
namespace {

bool file_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string screenshot_name(const std::string& program_name, const std::tm& local_time) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local_time);
  return program_name + "-" + stamp + ".png";
}

std::string save_screenshot(const RgbImage& screen, const std::string& program_name, std::string& error) {
  std::time_t now = std::time(nullptr);
  std::tm local_time{};
  ::localtime_r(&now, &local_time);
  std::string base = screenshot_name(program_name, local_time);
  std::string name = base;
  for (int suffix = 2; file_exists(name); ++suffix) {
    name = base.substr(0, base.size() - 4) + "-" + std::to_string(suffix) + ".png";
  }
  RgbImage picture = scale_screen(screen, screenshot_size({screen.width, screen.height}));
  if (!write_png(name, picture, error)) return {};
  return name;
}

}  // namespace pc
