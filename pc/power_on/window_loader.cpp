#include "pc/power_on/window_loader.h"

#include <dlfcn.h>

#include <string>

#include "pc/host/front_end/front_end.h"
#include "pc/power_on/window_files.h"

namespace pc {

std::unique_ptr<FrontEnd> load_window_front_end(const Settings& settings, const std::string& program_name,
                                                std::string& why) {
  const std::string path = find_window_file(WINDOW_MODULE_FILE, why);
  if (path.empty()) return nullptr;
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
