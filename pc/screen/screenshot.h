// Ctrl+F5: the emulated screen as a PNG file in the current directory (the
// window), or downloaded by the page (pc/browser/: the same picture and name).
//
// The picture has the 4:3 shape the window shows (screenshot_size(),
// scale_screen() in scaling.h); the name says which program and when:
// PROGRAM-YYYYMMDD-HHMMSS.png, with -2, -3, ... when that name is taken.
#pragma once

#include <ctime>
#include <string>

#include "pc/screen/raster.h"

namespace pc {

// The file name for a screenshot taken at `local_time`, before any -N suffix.
std::string screenshot_name(const std::string& program_name, const std::tm& local_time);

// Writes `screen` (one pixel a dot) scaled to 4:3 into a new file in the
// current directory; returns its name, or an empty string with `error` set.
std::string save_screenshot(const RgbImage& screen, const std::string& program_name, std::string& error);

}  // namespace pc
