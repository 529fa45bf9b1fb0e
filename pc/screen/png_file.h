// PNG files of RGB images (the dump's screen.png, screenshots).
#pragma once

#include <string>

#include "pc/screen/raster.h"

namespace pc {

bool write_png(const std::string& path, const RgbImage& image, std::string& error);

}  // namespace pc
