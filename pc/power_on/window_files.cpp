#include "pc/power_on/window_files.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#ifndef PC_WINDOW_MODULE_FROM_EXECUTABLE
#define PC_WINDOW_MODULE_FROM_EXECUTABLE "../lib/vga-programs"
#endif

namespace pc {
namespace {

// The folder of the running executable, from /proc/self/exe.
std::string executable_folder(std::string& why) {
  std::string executable(PATH_MAX, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", executable.data(), executable.size());
  if (length < 0 || static_cast<std::size_t>(length) >= executable.size()) {
    if (length >= 0) errno = ENAMETOOLONG;
    why = "cannot open a window: the program's own folder is unknown (" + std::string(std::strerror(errno)) +
          ")";
    return {};
  }
  executable.resize(static_cast<std::size_t>(length));
  const std::size_t slash = executable.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : executable.substr(0, slash);
}

}  // namespace

std::string find_window_file(const std::string& file, std::string& why) {
  const std::string folder = executable_folder(why);
  if (folder.empty()) return {};
  // Beside the executable (the build tree), then where an install puts it.
  const std::string places[] = {folder, folder + "/" + PC_WINDOW_MODULE_FROM_EXECUTABLE};
  for (const std::string& place : places) {
    std::string path = place;
    path.append("/").append(file);
    if (::access(path.c_str(), F_OK) == 0) return path;
  }
  why = "cannot open a window: no " + file + " in " + places[0] + " or " + places[1];
  return {};
}

}  // namespace pc
