#include "pc/power_on/window_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "pc/host/front_end/front_end.h"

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

std::unique_ptr<FrontEnd> load_window_front_end(const Settings& settings, const std::string& program_name,
                                                std::string& why) {
  const std::string folder = executable_folder(why);
  if (folder.empty()) return nullptr;
  // Beside the executable (the build tree), then where an install puts it.
  const std::string places[] = {folder, folder + "/" + PC_WINDOW_MODULE_FROM_EXECUTABLE};
  std::string path;
  for (const std::string& place : places) {
    if (::access((place + "/" + WINDOW_MODULE_FILE).c_str(), F_OK) == 0) {
      path = place + "/" + WINDOW_MODULE_FILE;
      break;
    }
  }
  if (path.empty()) {
    why = "cannot open a window: no " + std::string(WINDOW_MODULE_FILE) + " in " + places[0] + " or " +
          places[1];
    return nullptr;
  }
  // Never closed, not even after a failure: SDL, once started, may leave
  // threads and handlers of its own in the process.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = ::dlerror();
    why = "cannot open a window: " + std::string(reason != nullptr ? reason : path + " cannot be loaded");
    return nullptr;
  }
  auto* make = reinterpret_cast<WindowModuleMake>(::dlsym(module, WINDOW_MODULE_ENTRY));
  if (make == nullptr) {
    why = "cannot open a window: " + path + " has no " + WINDOW_MODULE_ENTRY;
    return nullptr;
  }
  return std::unique_ptr<FrontEnd>(make(settings, program_name, why));
}

}  // namespace pc
