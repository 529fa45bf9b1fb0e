/*
 * Runs X programs for the tests and turns screens into RGB bytes. An OwnXvfb starts its server
 * through spawn() and start(), keeps it only once xwd can read its root window, and ends it with
 * stop(). Its display name then goes to screenshot(), which passes a dump file through
 * convert_to_rgb() and checks the size. Failures come back as -1, an empty display name or an
 * Image without pixels.
 */
#include "tests/e2e/terminal/x_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "pc/screen/scaling.h"
#include "tests/e2e/terminal/tmux_session.h"

extern char** environ;

namespace terminal_e2e {

// `arguments` must not be empty, as its first entry is the program, looked up on PATH. The extra
// settings precede the inherited ones, so a lookup that takes the first match finds them. Gives -1
// when nothing was started.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extra_environment,
            posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment(extra_environment);
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp;
  // Pointers are taken only once the vector is complete: growing it could move the strings.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

std::string missing_x_terminal_tools() {
  const std::string tool = missing_tool({"Xvfb", "xterm", "xwd", "convert", "xdotool"});
  if (tool.empty()) return "";
  return tool + " is not installed (Debian packages xvfb, xterm, x11-apps, imagemagick, xdotool)";
}

void stop(pid_t pid) {
  // To kill(), 0 means the whole process group and -1 every process it may signal, so a failed
  // spawn must end here.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

OwnXvfb::OwnXvfb(int width, int height) : width_(width), height_(height) {
  // A server that took a number another one was taking dies at once: try
  // again. The display answering is not enough, since it may be the other
  // server: ours must still be running.
  for (int attempt = 0; attempt < 10 && display_.empty(); ++attempt) {
    // Servers started together by other tests race for the same numbers:
    // each try waits a little longer, and differently in each process.
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt + getpid() % 97));
    start();
    for (int look = 0; look < 30 && !display_.empty(); ++look) {
      // waitpid() gives 0 while the server runs. Any other result means there is no child left to
      // signal, so the pid is forgotten before stop() could use it.
      if (waitpid(pid_, nullptr, WNOHANG) != 0) {  // it ended, and is gone
        pid_ = -1;
        break;
      }
      if (std::system(("xwd -display " + display_ + " -root -silent > /dev/null 2>&1").c_str()) == 0 &&
          waitpid(pid_, nullptr, WNOHANG) == 0)
        return;
      std::this_thread::sleep_for(100ms);
    }
    stop(pid_);
    pid_ = -1;
    // An empty name keeps the attempts going and, after the tenth, tells the caller that no server
    // started.
    display_.clear();
  }
}

OwnXvfb::~OwnXvfb() {
  stop(pid_);
}

void OwnXvfb::start() {
  int fds[2];
  if (pipe(fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                std::to_string(width_) + "x" + std::to_string(height_) + "x24", "-nolisten", "tcp"},
               {}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy of the write end open, read() would never see the end of the pipe if Xvfb died
  // without writing a number.
  close(fds[1]);
  char number[16] = {};
  const ssize_t got = read(fds[0], number, sizeof number - 1);
  close(fds[0]);
  // "99" and a newline give got = 3, less 1 for the newline: ":99".
  if (got > 0)
    display_ = ":" + std::string(number, static_cast<std::size_t>(got - (number[got - 1] == '\n')));
}

// `input` enters the shell command as it is, so the caller quotes it. Raw RGB carries no
// dimensions: width and height are recorded unchecked.
Image convert_to_rgb(const std::string& input, const std::string& output, int width, int height) {
  Image image;
  if (std::system(("convert " + input + " -depth 8 rgb:" + quoted(output) + " 2>/dev/null").c_str()) != 0)
    return image;
  image.rgb = read_file(output);
  image.width = width;
  image.height = height;
  return image;
}

Image window_scaled(const Image& picture, int width, int height) {
  pc::RgbImage screen;
  screen.width = picture.width;
  screen.height = picture.height;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) screen.pixels.push_back(picture.at(x, y));
  }
  const pc::RgbImage scaled = pc::scale_screen(screen, {width, height});
  Image image;
  image.width = width;
  image.height = height;
  for (const pc::Rgb888& pixel : scaled.pixels) {
    image.rgb += static_cast<char>(pixel.red);
    image.rgb += static_cast<char>(pixel.green);
    image.rgb += static_cast<char>(pixel.blue);
  }
  return image;
}

Image screenshot(const std::string& display, const std::string& work, int width, int height) {
  const std::string xwd = work + "/screen.xwd";
  if (std::system(("xwd -display " + display + " -root -silent > " + quoted(xwd)).c_str()) != 0) return {};
  Image shot = convert_to_rgb("xwd:" + quoted(xwd), work + "/screen.rgb", width, height);
  // A 640x480 screen must give 921600 bytes; a failed conversion gives 0 and is refused here too.
  if (shot.rgb.size() != static_cast<std::size_t>(width * height * 3)) return {};
  return shot;
}

}  // namespace terminal_e2e
