// The web build has no giflib or zlib: the PNG and GIF files of the
// dump (PC_DUMP's screen.png) and the recording (PC_RECORD) are refused with
// a reason, as a file that cannot be written is. The page sets neither
// setting; its screenshots are made by the browser front end and the page
// (pc/browser/browser_front_end.cpp, web/page.js).
#include <string>

#include "pc/screen/gif_file.h"
#include "pc/screen/png_file.h"

namespace pc {
namespace {

constexpr const char* NOT_IN_THIS_BUILD = "PNG and GIF files are not written in the web build";

}  // namespace

bool write_png(const std::string& path, const RgbImage& /*image*/, std::string& error) {
  error = "cannot write " + path + ": " + NOT_IN_THIS_BUILD;
  return false;
}

bool indexed_png(int /*width*/, int /*height*/, const std::array<Rgb888, DAC_REGISTERS>& /*palette*/,
                 const IndexedRows& /*draw*/, std::string& /*png*/, std::string& error) {
  error = NOT_IN_THIS_BUILD;
  return false;
}

bool small_indexed_png(int /*width*/, int /*height*/, const std::vector<Rgb888>& /*palette*/,
                       const IndexedRows& /*draw*/, std::string& /*png*/, std::string& error) {
  error = NOT_IN_THIS_BUILD;
  return false;
}

GifAnimationFile::~GifAnimationFile() = default;

bool GifAnimationFile::open(const std::string& /*path*/, int /*width*/, int /*height*/, std::string& error) {
  error = NOT_IN_THIS_BUILD;
  return false;
}

bool GifAnimationFile::add_frame(const RgbImage& /*picture*/, std::uint64_t /*delay_cs*/,
                                 std::string& error) {
  return failed(error);
}

bool GifAnimationFile::close(std::string& error) {
  return file_ == nullptr || failed(error);
}

bool GifAnimationFile::failed(std::string& error) {
  error = NOT_IN_THIS_BUILD;
  return false;
}

}  // namespace pc
