// Xvfb, the program in its window, and the X calls the tests make.
#include "tests/e2e/window/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// Runs a private X server and the program under test as child processes, and gives tests the means
// to drive and observe the program's window. The server must come first: its display name goes to
// the program, to xdotool and to the window manager, and the X connection opened to it serves the
// free functions that find, measure, capture and close windows. Keys go in through xdotool; pixels
// come back through capture and are compared with an expected screen scaled to the window. The
// program's output goes to files in its working directory and is read back from there. Waits poll
// against a steady-clock deadline.
extern char** environ;

namespace window_e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Tries the tool in each PATH folder, as a shell would, and asks only whether this user may
// execute it. An unset PATH falls back to the two standard folders.
bool on_path(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path == nullptr ? "/usr/bin:/bin" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (::access((folder + "/" + tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The environment of this process without the machine's settings and displays.
std::vector<std::string> clean_environment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    // rfind with position 0 can match only at the start, so this is a prefix test: "PC_KEYS=x" is
    // dropped, "MY_PC_KEYS=x" is kept.
    if (text.rfind("PC_", 0) == 0 || text.rfind("DISPLAY=", 0) == 0 ||
        text.rfind("WAYLAND_DISPLAY=", 0) == 0 || text.rfind("SDL_", 0) == 0) {
      continue;
    }
    environment.push_back(text);
  }
  return environment;
}

// Returns the child's pid, or -1 if it could not be started. The program is looked up in PATH. The
// pointer arrays borrow the strings' storage, so both vectors must stay unchanged until the call
// returns, and both arrays must end in a null pointer.
pid_t spawn(const std::vector<std::string>& arguments, std::vector<std::string> environment,
            posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// Xlib's default handler ends the process. A window may vanish between two calls here, so errors
// are swallowed and callers go by return values instead.
int ignore_x_errors(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

std::string missing_tool() {
  for (const char* tool : {"Xvfb", "xdotool"}) {
    if (!on_path(tool)) return tool;
  }
  return {};
}

// A step that fails returns early instead of throwing, so a test has to ask whether the display
// started before using it.
VirtualDisplay::VirtualDisplay() {
  int ready[2];
  if (::pipe(ready) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The child needs only the write end. That one stays open across exec under the same number,
  // which is why the number can be passed on the command line.
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  // The server picks a free display number and writes it to the pipe once it listens.
  server_ = spawn(
      {"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
      clean_environment(), &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ready[1]);
  std::string number;
  pollfd wait{ready[0], POLLIN, 0};
  Clock::time_point give_up = Clock::now() + std::chrono::seconds(20);
  // Polls in slices of 200 ms so that the deadline is checked even when nothing arrives.
  while (server_ > 0 && Clock::now() < give_up && ::poll(&wait, 1, 200) >= 0) {
    char c = 0;
    if ((wait.revents & (POLLIN | POLLHUP)) == 0) continue;
    // The parent has closed its own write end, so a server that dies early shows up as a hang-up
    // and a read of 0 bytes, and the loop ends at once instead of after 20 s.
    if (::read(ready[0], &c, 1) != 1 || c == '\n') break;
    // The number arrives digit by digit: '9', '9', newline gives "99" and the display name ":99".
    number += c;
  }
  ::close(ready[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  x_ = XOpenDisplay(name_.c_str());
  if (x_ == nullptr) return;
  XSetErrorHandler(ignore_x_errors);
  // A loaded machine may hold a key down past the repeat delay between
  // xdotool's press and release: no repeats, so every key is typed once.
  XAutoRepeatOff(x_);
  // Waits until the server has handled the request, so repeat is off before the first key is
  // typed.
  XSync(x_, False);
}

// True only once a window manager is in control; false if it is not installed, there is no X
// connection, or it has not taken over within 10 s.
bool VirtualDisplay::start_window_manager() {
  if (!on_path(WINDOW_MANAGER) || x_ == nullptr) return false;
  std::vector<std::string> environment = clean_environment();
  environment.push_back("DISPLAY=" + name_);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  window_manager_ = spawn({WINDOW_MANAGER}, environment, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // It has taken over once it selects the root window's substructure redirection.
  for (Clock::time_point give_up = Clock::now() + std::chrono::seconds(10); Clock::now() < give_up;) {
    // all_event_masks joins the selections of all clients, so the manager's own selection is
    // visible from this connection.
    XWindowAttributes attributes{};
    XGetWindowAttributes(x_, DefaultRootWindow(x_), &attributes);
    if ((attributes.all_event_masks & SubstructureRedirectMask) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Clients go before the server: the window manager, then this connection, then Xvfb. Each child is
// waited for so that none stays behind as a zombie.
VirtualDisplay::~VirtualDisplay() {
  if (window_manager_ > 0) {
    ::kill(window_manager_, SIGTERM);
    int status = 0;
    ::waitpid(window_manager_, &status, 0);
  }
  if (x_ != nullptr) XCloseDisplay(x_);
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    int status = 0;
    ::waitpid(server_, &status, 0);
  }
}

// Takes the server away under a running program. Our own connection is closed first, because Xlib
// ends the process when it finds its server gone.
void VirtualDisplay::kill_server() {
  if (x_ != nullptr) XCloseDisplay(x_);
  x_ = nullptr;
  if (server_ > 0) {
    ::kill(server_, SIGKILL);
    int status = 0;
    ::waitpid(server_, &status, 0);
    // A killed server leaves its socket and lock behind: gone with it, as a
    // server that ends by itself takes them.
    if (!name_.empty()) {
      const std::string number = name_.substr(1);
      ::unlink(("/tmp/.X11-unix/X" + number).c_str());
      ::unlink(("/tmp/.X" + number + "-lock").c_str());
    }
  }
  // Together with the null x_, this makes the destructor skip what is already done; the pid has
  // been reaped and may belong to another process by then.
  server_ = -1;
}

// Builds one xdotool call for the whole text: "a.b" becomes "key --delay 30 a period b". A
// character without a name below returns false before any key is sent.
bool VirtualDisplay::type(const std::string& text) const {
  // Each character by its key symbol through the server's own key map
  // (xdotool's "type" may rebind a spare key code to a symbol on the way).
  std::string keys;
  for (char c : text) {
    std::string name;
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold.
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      name = std::string(1, c);
    } else {
      switch (c) {
        case '.':
          name = "period";
          break;
        case '/':
          name = "slash";
          break;
        case '-':
          name = "minus";
          break;
        case '_':
          name = "underscore";
          break;
        case ' ':
          name = "space";
          break;
        default:
          return false;
      }
    }
    keys += " " + name;
  }
  return xdotool("key --delay 30" + keys);
}

// Returns after xdotool has ended, true only for exit status 0. The shell splits the arguments, so
// "key --delay 30 a" arrives as four words.
bool VirtualDisplay::xdotool(const std::string& arguments) const {
  std::string command = "DISPLAY=" + name_ + " xdotool " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

WindowProgram::WindowProgram(const std::string& name, const std::string& display,
                             const std::string& directory, const std::map<std::string, std::string>& settings)
    : directory_(directory) {
  std::vector<std::string> environment = clean_environment();
  // With an empty display name the variable is left out altogether, which is how a test runs the
  // program without a display.
  if (!display.empty()) environment.push_back("DISPLAY=" + display);
  std::map<std::string, std::string> all = {{"PC_DISPLAY", "window"}};
  // The test's settings win over the default: PC_DISPLAY "auto" replaces "window".
  for (const auto& [key, value] : settings) all[key] = value;
  for (const auto& [key, value] : all) environment.push_back(key + "=" + value);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string out = directory + "/stdout.txt";
  std::string err = directory + "/stderr.txt";
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The program's current directory: relative paths and screenshots land there.
  std::string program = name.starts_with('/') ? name : std::string(PC_BUILD_DIR) + "/" + name;
  // exec replaces the shell, so pid_ is the program itself; the exit status, the kill and the CPU
  // time all depend on that.
  std::string shell = "cd '" + directory + "' && exec '" + program + "'";
  pid_ = spawn({"/bin/sh", "-c", shell}, environment, &actions);
  posix_spawn_file_actions_destroy(&actions);
}

// running() also collects a program that has already ended, so the signal goes only to a live
// child.
WindowProgram::~WindowProgram() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    wait_for_exit(std::chrono::seconds(5));
  }
}

// A child can be reaped only once, so its status is kept and later calls return it at once. The
// result is empty if the program is still running at the deadline or never started.
std::optional<int> WindowProgram::wait_for_exit(std::chrono::milliseconds timeout) {
  Clock::time_point give_up = Clock::now() + timeout;
  while (!status_ && pid_ > 0) {
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // A death by signal is reported as a shell does: SIGKILL (9) gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    // The deadline is checked after waitpid, so a timeout of zero still looks once; running()
    // relies on this.
    if (Clock::now() >= give_up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

bool WindowProgram::running() {
  return pid_ > 0 && !wait_for_exit(std::chrono::milliseconds(0));
}

// May be called while the program runs; it then gives what has been written so far.
std::string WindowProgram::standard_output() const {
  return read_file(directory_ + "/stdout.txt");
}
std::string WindowProgram::standard_error() const {
  return read_file(directory_ + "/stderr.txt");
}

// Sums the threads alive at the moment of the call. Tests take the difference of two calls to get
// the use over a period.
std::chrono::nanoseconds WindowProgram::cpu_time() const {
  // schedstat: nanoseconds on a CPU, per thread.
  std::chrono::nanoseconds total{0};
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
    std::ifstream stat(task.path() / "schedstat");
    long long on_cpu = 0;
    if (stat >> on_cpu) total += std::chrono::nanoseconds(on_cpu);
  }
  return total;
}

namespace {

// The viewable window of that title in the tree below `parent` (a window
// manager puts top-level windows inside frames of its own), or 0.
Window search_window(Display* x, Window parent, const std::string& title) {
  Window root = 0;
  Window parent_of = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  // A window that went away during the search counts as having no match below it.
  if (XQueryTree(x, parent, &root, &parent_of, &children, &count) == 0) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(x, children[i], &name) != 0 && name != nullptr) {
      XWindowAttributes attributes{};
      // A window that has the title but is not on the screen yet is passed over; find_window looks
      // again until it is viewable.
      if (title == name && XGetWindowAttributes(x, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(name);
    }
    if (found == 0) found = search_window(x, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

Window find_window(Display* x, const std::string& title, std::chrono::milliseconds timeout) {
  Clock::time_point give_up = Clock::now() + timeout;
  // Searches at least once, even with a timeout of zero.
  do {
    if (Window found = search_window(x, DefaultRootWindow(x), title); found != 0) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < give_up);
  return 0;
}

pc::Size window_size(Display* x, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x, window, &attributes) == 0) return {};
  return {attributes.width, attributes.height};
}

std::string window_title(Display* x, Window window) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(x, window, &name) != 0 && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

// The title must match exactly. It is read before the deadline is checked, so at least one look is
// made.
bool wait_for_title(Display* x, Window window, const std::string& title, std::chrono::milliseconds timeout) {
  Clock::time_point give_up = Clock::now() + timeout;
  for (;;) {
    if (window_title(x, window) == title) return true;
    if (Clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

pc::RgbImage capture(Display* x, Window window, pc::Rect area) {
  pc::RgbImage image;
  // An area without width stands for the whole window at its present size.
  if (area.width <= 0) {
    pc::Size size = window_size(x, window);
    area = {0, 0, size.width, size.height};
  }
  if (area.width <= 0 || area.height <= 0) return image;
  XImage* shot = XGetImage(x, window, area.x, area.y, static_cast<unsigned>(area.width),
                           static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  // Failure, such as a window that is gone, gives an empty image, which mismatch then counts as
  // wholly different.
  if (shot == nullptr) return image;
  image.width = area.width;
  image.height = area.height;
  image.pixels.resize(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
  // Counts the zero bits below a channel's mask: 0xff0000 gives 16, 0x00ff00 gives 8, 0x0000ff
  // gives 0.
  auto shift_of = [](unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++shift;
    }
    return shift;
  };
  int red = shift_of(shot->red_mask);
  int green = shift_of(shot->green_mask);
  int blue = shift_of(shot->blue_mask);
  // Pixels in this layout can be read straight from the row as 32-bit words; others go through the
  // slower XGetPixel.
  bool direct = shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst;
  for (int y = 0; y < area.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(shot->data + static_cast<std::ptrdiff_t>(y) *
                                                                              shot->bytes_per_line);
    for (int px = 0; px < area.width; ++px) {
      unsigned long pixel = direct ? row[px] : XGetPixel(shot, px, y);
      // After the shift, the cast keeps the low 8 bits and so drops the channels above.
      image.pixels[static_cast<std::size_t>(y * area.width + px)] = {
          static_cast<std::uint8_t>(pixel >> red), static_cast<std::uint8_t>(pixel >> green),
          static_cast<std::uint8_t>(pixel >> blue)};
    }
  }
  XDestroyImage(shot);
  return image;
}

// Keys go to the window with the input focus, and without a window manager nobody else hands it
// out. The window must be viewable, or the server refuses.
void focus(Display* x, Window window) {
  XSetInputFocus(x, window, RevertToParent, CurrentTime);
  XSync(x, False);
}

// With a window manager running this is only a request, so callers poll window_size for the
// result.
void resize(Display* x, Window window, pc::Size size) {
  XResizeWindow(x, window, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
  XSync(x, False);
}

// Sends the message a window manager sends for its close button, so it works without one. The
// program itself decides how to end, unlike with destroy_window.
void request_close(Display* x, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &event);
  XSync(x, False);
}

void destroy_window(Display* x, Window window) {
  XDestroyWindow(x, window);
  XSync(x, False);
}

std::optional<pc::RgbImage> read_png(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return std::nullopt;
  // Set between the two read calls: the first fills in the file's own format, and the second
  // converts to the one found here, 8-bit RGB.
  png.format = PNG_FORMAT_RGB;
  pc::RgbImage image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  // A row stride of 0 means rows without padding, which matches the pixel vector.
  if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) return std::nullopt;
  return image;
}

bool save_png(const std::string& path, const pc::RgbImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

// Share of differing pixels, from 0 to 1; one channel off by more than the tolerance is enough. An
// area outside the image or of another size than the expected picture gives 1.0, so a polling
// caller keeps waiting.
double mismatch(const pc::RgbImage& shown, pc::Rect area, const pc::RgbImage& expected, int tolerance) {
  if (area.width <= 0 || area.height <= 0 || area.x + area.width > shown.width ||
      area.y + area.height > shown.height || expected.width != area.width || expected.height != area.height) {
    return 1.0;
  }
  long differing = 0;
  for (int y = 0; y < area.height; ++y) {
    for (int px = 0; px < area.width; ++px) {
      const pc::Rgb888& a = shown.pixels[static_cast<std::size_t>((area.y + y) * shown.width + area.x + px)];
      const pc::Rgb888& b = expected.pixels[static_cast<std::size_t>(y * expected.width + px)];
      if (std::abs(a.red - b.red) > tolerance || std::abs(a.green - b.green) > tolerance ||
          std::abs(a.blue - b.blue) > tolerance) {
        ++differing;
      }
    }
  }
  return static_cast<double>(differing) / (static_cast<double>(area.width) * area.height);
}

// Share of the area's pixels that are not pure black. For a bar of 100x600 a single lit pixel
// gives 1/60000, so comparing with 0.0 is exact.
double not_black(const pc::RgbImage& shown, pc::Rect area) {
  if (area.width <= 0 || area.height <= 0) return 0;
  long lit = 0;
  for (int y = area.y; y < area.y + area.height && y < shown.height; ++y) {
    for (int px = area.x; px < area.x + area.width && px < shown.width; ++px) {
      const pc::Rgb888& p = shown.pixels[static_cast<std::size_t>(y * shown.width + px)];
      if (p.red != 0 || p.green != 0 || p.blue != 0) ++lit;
    }
  }
  return static_cast<double>(lit) / (static_cast<double>(area.width) * area.height);
}

// Returns the share that differed at the last look and leaves the verdict to the caller. Only the
// picture's rectangle is compared, not the bars around it.
double wait_for_screen(Display* x, Window window, const pc::RgbImage& screen,
                       std::chrono::milliseconds timeout, const std::string& save_as_on_failure) {
  // A blinking cursor is a few hundred pixels of a screenful; anything else is a difference.
  constexpr double BLINK_ALLOWANCE = 0.002;
  Clock::time_point give_up = Clock::now() + timeout;
  double last = 1.0;
  pc::RgbImage shot;
  pc::RgbImage expected;
  for (;;) {
    shot = capture(x, window);
    pc::Rect picture = pc::picture_rect({shot.width, shot.height});
    // Scaled again only when the picture's size changes, so a resize during the wait is followed
    // without scaling on every look.
    if (expected.width != picture.width || expected.height != picture.height) {
      expected = pc::scale_screen(screen, {picture.width, picture.height});
    }
    last = mismatch(shot, picture, expected);
    if (last <= BLINK_ALLOWANCE || Clock::now() >= give_up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // At 1280x960 the allowance is 2457 of 1228800 pixels. Beyond it, the last capture and the
  // picture it was compared with are saved side by side.
  if (last > BLINK_ALLOWANCE && !save_as_on_failure.empty()) {
    save_png(save_as_on_failure + "-window.png", shot);
    save_png(save_as_on_failure + "-expected.png", expected);
  }
  return last;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace window_e2e
