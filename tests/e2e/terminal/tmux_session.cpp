/*
 * Drives a program inside a private tmux server and reads back what its terminal shows, through
 * shell commands sent to the tmux client. Keys go in with send-keys; the screen comes back as
 * captured text, which is polled until it matches or parsed into coloured cells. The status, pid
 * and stty files in the session's directory are the second channel: run() has the pane's shell
 * write them and the readers pick them up later. Since typing returns before the program reacts, a
 * caller waits for text or a status before judging the result.
 */
#include "tests/e2e/terminal/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "pc/screen/utf8.h"

namespace terminal_e2e {

// A file that can't be opened gives an empty string, the same as an empty file; wait_for_status()
// relies on this while the status file does not exist yet.
std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string missing_tool(const std::vector<std::string>& tools) {
  for (const std::string& tool : tools) {
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) return tool;
  }
  return "";
}

// Single quotes stop all expansion, so only a quote itself needs care: close, escaped quote,
// reopen. For example it's becomes 'it'\''s'.
std::string quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

namespace {

// Only standard output comes back; the exit status is dropped, so a failed command looks like one
// that printed nothing.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream stream(text);
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

// SGR parameters onto the colours: 0, 39, 49, 38;2;r;g;b, 48;2;r;g;b, 38;5;n and 48;5;n.
void apply_sgr(const std::string& parameters, ShownCell& pen) {
  // Starting with one 0 makes an empty parameter list a reset, as ESC[m is. "38;2;10;20;30" gives
  // {38, 2, 10, 20, 30}.
  std::vector<int> numbers{0};
  for (char c : parameters) {
    if (c == ';' || c == ':') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const int n = numbers[i];
    if (n == 0) {
      pen.foreground.reset();
      pen.background.reset();
    } else if (n == 39) {
      pen.foreground.reset();
    } else if (n == 49) {
      pen.background.reset();
    } else if ((n == 38 || n == 48) && i + 4 < numbers.size() + 0 && numbers[i + 1] == 2) {
      const pc::Rgb888 colour{static_cast<std::uint8_t>(numbers[i + 2]),
                              static_cast<std::uint8_t>(numbers[i + 3]),
                              static_cast<std::uint8_t>(numbers[i + 4])};
      (n == 38 ? pen.foreground : pen.background) = colour;
      // Steps over the operands, so that a colour component of 0 or 39 is not taken for a reset.
      i += 4;
    } else if ((n == 38 || n == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5) {
      i += 2;  // an indexed colour: not what these tests check
    }
  }
}

}  // namespace

// Every row has `columns` cells whatever the capture holds; cells it doesn't reach keep captured
// == false. The pen carries over from one row to the next until a sequence changes it.
ShownScreen parse_capture(const std::string& capture, int columns, int rows) {
  ShownScreen screen(static_cast<std::size_t>(rows),
                     std::vector<ShownCell>(static_cast<std::size_t>(columns)));
  ShownCell pen;
  pen.captured = true;
  int row = 0;
  int column = 0;
  for (std::size_t at = 0; at < capture.size() && row < rows;) {
    const auto byte = static_cast<unsigned char>(capture[at]);
    if (byte == '\n') {
      ++row;
      column = 0;
      ++at;
    } else if (byte == 0x1B && at + 1 < capture.size() && capture[at + 1] == '[') {
      // The sequence runs to its first byte in 0x40..0x7E. Only 'm' changes the pen; others are
      // skipped. If the capture ends first, `at` lands past the end and the loop stops.
      std::size_t end = at + 2;
      while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
      if (end < capture.size() && capture[end] == 'm') apply_sgr(capture.substr(at + 2, end - at - 2), pen);
      at = end + 1;
    } else {
      const std::size_t length = pc::utf8_decode(capture, at).length;  // tmux sends well-formed UTF-8
      // Text beyond the last column is dropped but still consumed, so the parser reaches the next
      // newline with its rows in step.
      if (column < columns) {
        ShownCell& cell = screen[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
        cell = pen;
        cell.captured = true;
        cell.character = capture.substr(at, length);
      }
      ++column;
      at += length;
    }
  }
  return screen;
}

TmuxSession::TmuxSession(int columns, int rows, const std::string& directory)
    : directory_(directory), columns_(columns), rows_(rows) {
  static std::atomic<int> counter{0};
  // The process id separates test processes running at once, the counter the sessions within one
  // process.
  name_ = "pc-terminal-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  // A plain shell with a short prompt, in the test's directory, with none of
  // the machine's settings the tests were started with.
  const std::string shell = "cd " + quoted(directory) +
                            " && exec env -i PATH=\"$PATH\" HOME=\"$HOME\" LANG=C.UTF-8 TERM=\"$TERM\" "
                            "TMUX=\"$TMUX\" TMUX_PANE=\"$TMUX_PANE\" PS1='$ ' bash --norc --noprofile";
  started_ = std::system(("tmux -L " + name_ + " -f /dev/null new-session -d -x " + std::to_string(columns) +
                          " -y " + std::to_string(rows) + " " + quoted(shell))
                             .c_str()) == 0;
  if (started_) {
    tmux("set-option -g status off");
    tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    // Waits for the prompt so that keys are not sent before bash is ready. The result is not
    // checked: after 5s without a prompt, started_ is still true.
    wait_for_text("$", 5s);
  }
}

void end_tmux_server(const std::string& name) {
  output_of("tmux -L " + name + " kill-server 2>/dev/null");
  // The server leaves its socket behind (also when it ended by itself, its
  // shell gone): it goes too. tmux -L puts it in TMUX_TMPDIR (else /tmp)/tmux-UID.
  const char* folder = std::getenv("TMUX_TMPDIR");
  // An empty TMUX_TMPDIR counts as unset. For user 1000 the path is then /tmp/tmux-1000/ plus the
  // name.
  const std::string socket = std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") +
                             "/tmux-" + std::to_string(getuid()) + "/" + name;
  std::remove(socket.c_str());
}

TmuxSession::~TmuxSession() {
  if (started_) end_tmux_server(name_);
}

std::string TmuxSession::tmux(const std::string& arguments) const {
  return output_of("tmux -L " + name_ + " " + arguments + " 2>/dev/null");
}

void TmuxSession::run(const std::string& command) {
  // A status left by an earlier command would end the next wait_for_status() at once.
  std::remove((directory_ + "/status").c_str());
  // In a shell of its own, which waits for the command even when Ctrl+Z stops
  // them both (an interactive shell would go on with the rest of the line).
  const std::string script = "ulimit -c 0; stty -g > stty.before; sh -c 'echo $$ > pid; exec \"$@\"' sh " +
                             command + "; echo $? > status.tmp; stty -g > stty.after; mv status.tmp status";
  type("bash -c " + quoted(script));
  press("Enter");
}

// A command killed by a signal gives 128 plus its number, as bash reports it: 130 for SIGINT. With
// a zero timeout the file is never read.
std::optional<int> TmuxSession::wait_for_status(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    const std::string status = read_file(directory_ + "/status");
    if (!status.empty()) return std::atoi(status.c_str());
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

std::string TmuxSession::stty_before() const {
  return read_file(directory_ + "/stty.before");
}
std::string TmuxSession::stty_after() const {
  return read_file(directory_ + "/stty.after");
}
// 0 when there is no pid file.
int TmuxSession::pid() const {
  return std::atoi(read_file(directory_ + "/pid").c_str());
}

void TmuxSession::kill_pane() {
  tmux("kill-pane -t 0");
}

void TmuxSession::type(const std::string& text) {
  // With -l, "Enter" is typed as five letters; press() leaves it out so that tmux looks up the key
  // name.
  tmux("send-keys -t 0 -l " + quoted(text));
}
void TmuxSession::press(const std::string& key) {
  tmux("send-keys -t 0 " + key);
}

void TmuxSession::record_output(const std::string& path) {
  // Quoted twice: the inner quotes are for the shell pipe-pane starts, the outer for the one that
  // runs tmux. With -o, a second call while a pipe is open closes it.
  tmux("pipe-pane -t 0 -o " + quoted("cat > " + quoted(path)));
}

std::string TmuxSession::text() const {
  return tmux("capture-pane -t 0 -p");
}
std::string TmuxSession::colours() const {
  return tmux("capture-pane -t 0 -p -e");
}

std::vector<std::string> TmuxSession::rows() const {
  std::vector<std::string> rows = lines_of(text());
  // Pads with empty rows, so any index below rows_ is valid even when tmux printed nothing.
  rows.resize(static_cast<std::size_t>(rows_));
  return rows;
}

ShownScreen TmuxSession::screen() const {
  return parse_capture(colours(), columns_, rows_);
}

TmuxSession::Cursor TmuxSession::cursor() const {
  const std::string shown = tmux("display-message -t 0 -p '#{cursor_x} #{cursor_y} #{cursor_flag}'");
  Cursor cursor;
  // If tmux printed nothing, the cursor keeps its defaults: 0, 0 and not visible.
  std::istringstream(shown) >> cursor.column >> cursor.row >> cursor.visible;
  return cursor;
}

void TmuxSession::resize(int columns, int rows) {
  // rows() and screen() size their results from these, so they must follow the window.
  columns_ = columns;
  rows_ = rows;
  tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string TmuxSession::pane_tty() const {
  std::string tty = tmux("display-message -t 0 -p '#{pane_tty}'");
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  return tty;
}

std::string TmuxSession::pane_title() const {
  std::string title = tmux("display-message -t 0 -p '#{pane_title}'");
  while (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

void TmuxSession::set_pane_title(const std::string& title) {
  tmux("select-pane -t 0 -T " + quoted(title));
}

bool TmuxSession::wait_for(const std::function<bool(const std::vector<std::string>&)>& ready,
                           std::chrono::milliseconds timeout, std::string* last) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  std::vector<std::string> shown;
  // The screen is tested at least once, even with a zero timeout. `last` is written only on
  // failure, with the screen tested last.
  do {
    shown = rows();
    if (ready(shown)) return true;
    std::this_thread::sleep_for(25ms);
  } while (std::chrono::steady_clock::now() < end);
  if (last != nullptr) {
    last->clear();
    for (const std::string& row : shown) *last += row + "\n";
  }
  return false;
}

// Looks within single rows, so text that wraps onto the next row is not found.
bool TmuxSession::wait_for_text(const std::string& text, std::chrono::milliseconds timeout) const {
  return wait_for(
      [&text](const std::vector<std::string>& rows) {
        for (const std::string& row : rows) {
          if (row.find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

}  // namespace terminal_e2e
