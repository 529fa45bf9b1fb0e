// The window in a statically linked program: the run handed to the
// program's window build (pc/power_on/window_loader.h).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "pc/host/front_end/front_end.h"
#include "pc/power_on/window_files.h"
#include "pc/power_on/window_loader.h"

namespace pc {
namespace {

// The process's command line as it was started, from /proc/self/cmdline:
// each argument ends with a NUL. Empty when it cannot be read.
std::vector<std::string> own_command_line() {
  std::vector<std::string> arguments;
  const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return arguments;
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      text.clear();
      break;
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\0', start);
    if (end == std::string::npos) break;
    arguments.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

}  // namespace

std::unique_ptr<FrontEnd> load_window_front_end(const Settings&, const std::string& program_name,
                                                std::string& why) {
  const std::string path = find_window_file(program_name + WINDOW_BUILD_SUFFIX, why);
  if (path.empty()) return nullptr;
  std::vector<std::string> arguments = own_command_line();
  if (arguments.empty()) {
    why = "cannot open a window: the program's command line is unknown";
    return nullptr;
  }
  std::vector<char*> words;
  words.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) words.push_back(argument.data());
  words.push_back(nullptr);
  ::execv(path.c_str(), words.data());
  why = "cannot open a window: cannot start " + path + " (" + std::strerror(errno) + ")";
  return nullptr;
}

}  // namespace pc
