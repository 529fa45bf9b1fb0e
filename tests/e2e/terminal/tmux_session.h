// End-to-end tests of the terminal front end in a real terminal: tmux.
//
// Each test starts its own tmux server (a private socket, tmux -L, no
// configuration), one window of the size the test asks for with a plain
// shell in it, types with send-keys, reads the screen with capture-pane (-e
// for the colours) and the cursor with display-message, and kills the server
// at the end. A command line runs in that shell with its exit status and the
// terminal's settings (stty -g) before and after written to files.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/screen/raster.h"

namespace terminal_e2e {

using namespace std::chrono_literals;

// The first tool of `tools` that is not installed, or empty.
std::string missing_tool(const std::vector<std::string>& tools);

// Ends the tmux server `name` (tmux -L) and removes the socket it leaves behind.
void end_tmux_server(const std::string& name);

// One cell as capture-pane -e shows it; a colour left to the terminal is nullopt.
struct ShownCell {
  bool captured = false;  // false past a row's end: tmux leaves out trailing erased cells
  std::string character = " ";
  std::optional<pc::Rgb888> foreground;
  std::optional<pc::Rgb888> background;
};
using ShownScreen = std::vector<std::vector<ShownCell>>;

// Reads capture-pane -e output (text with SGR sequences, a line a row).
ShownScreen parse_capture(const std::string& capture, int columns, int rows);

// Shell words quoted for sh.
std::string quoted(const std::string& word);

class TmuxSession {
 public:
  TmuxSession(int columns, int rows, const std::string& directory);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  [[nodiscard]] bool started() const { return started_; }
  [[nodiscard]] const std::string& directory() const { return directory_; }

  // Runs `command` in the shell: its exit status goes to `status`, the
  // terminal's settings before and after to `stty.before` and `stty.after`,
  // its process id (the shell that execs it) to `pid`.
  void run(const std::string& command);
  // The exit status once the command has ended within `timeout`.
  std::optional<int> wait_for_status(std::chrono::milliseconds timeout);
  [[nodiscard]] std::string stty_before() const;
  [[nodiscard]] std::string stty_after() const;
  [[nodiscard]] int pid() const;

  void type(const std::string& text);  // literal characters
  void press(const std::string& key);  // a tmux key name: Enter, C-c, Escape, Up
  // Everything the pane's program writes, from now on, into `path`.
  void record_output(const std::string& path);

  [[nodiscard]] std::string text() const;     // capture-pane -p
  [[nodiscard]] std::string colours() const;  // capture-pane -p -e
  [[nodiscard]] std::vector<std::string> rows() const;
  [[nodiscard]] ShownScreen screen() const;
  struct Cursor {
    int column = 0;  // from 0
    int row = 0;
    bool visible = false;
  };
  [[nodiscard]] Cursor cursor() const;
  void resize(int columns, int rows);
  // Closes the pane as closing a terminal's window does: its programs lose the terminal.
  void kill_pane();
  // The pane's terminal device (#{pane_tty}), to look at its modes from outside.
  [[nodiscard]] std::string pane_tty() const;
  // The pane's title (#{pane_title}), and setting it (select-pane -T).
  [[nodiscard]] std::string pane_title() const;
  void set_pane_title(const std::string& title);

  // Waits until `ready` holds for the text screen; false (and the last
  // screen in `last`) when it did not within `timeout`.
  bool wait_for(const std::function<bool(const std::vector<std::string>&)>& ready,
                std::chrono::milliseconds timeout, std::string* last = nullptr) const;
  bool wait_for_text(const std::string& text, std::chrono::milliseconds timeout) const;

 private:
  std::string tmux(const std::string& arguments) const;

  std::string name_;
  std::string directory_;
  int columns_;
  int rows_;
  bool started_ = false;
};

std::string read_file(const std::string& path);

}  // namespace terminal_e2e
