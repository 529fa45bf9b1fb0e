#include "tools/slow_link/slow_link.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

extern char** environ;

namespace slow_link {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view QUERY = "\x1b[c";
// What xterm as a VT220 with colour says.
constexpr std::string_view ANSWER = "\x1b[?62;22c";
// How often the link hands bytes on, at most.
constexpr int TICK_MS = 1;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void write_to(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      pollfd wait{fd, POLLOUT, 0};
      poll(&wait, 1, 100);
    } else if (!(written < 0 && errno == EINTR)) {
      return;
    }
  }
}

// The program's environment: the caller's, with `added` over it and the
// variables that would send it to another display or multiplexer left out.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& added) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string name(text.substr(0, text.find('=')));
    if (added.contains(name) || name == "TMUX" || name == "STY" || name == "DISPLAY" ||
        name == "WAYLAND_DISPLAY")
      continue;
    entries.emplace_back(text);
  }
  for (const auto& [name, value] : added) entries.emplace_back(name).append("=").append(value);
  return entries;
}

}  // namespace

// What waits unread in the terminal's input: set raw, so that bytes of no
// whole line are read too.
std::string unread_input(int slave) {
  termios modes{};
  if (tcgetattr(slave, &modes) == 0) {
    cfmakeraw(&modes);
    tcsetattr(slave, TCSANOW, &modes);
  }
  std::string unread;
  char buffer[4096];
  pollfd wait{slave, POLLIN, 0};
  while (poll(&wait, 1, 0) > 0 && (wait.revents & POLLIN) != 0) {
    const ssize_t got = read(slave, buffer, sizeof buffer);
    if (got <= 0) break;
    unread.append(buffer, static_cast<std::size_t>(got));
  }
  return unread;
}

LinkResult run_behind_link(const LinkRun& run) {
  LinkResult result;
  std::vector<std::string> arguments = run.arguments;
  std::vector<std::string> environment = environment_with(run.environment);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  winsize size{};
  size.ws_col = static_cast<unsigned short>(run.columns);
  size.ws_row = static_cast<unsigned short>(run.rows);
  int master = -1;
  int slave = -1;
  // The slave stays open here too, as a shell's would: what the program
  // leaves unread in its input is still there when it has ended.
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return result;
  const pid_t child = fork();
  if (child < 0) {
    close(master);
    close(slave);
    return result;
  }
  if (child == 0) {
    close(master);
    if (login_tty(slave) != 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  result.started = true;
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  const Clock::time_point start = Clock::now();
  Clock::time_point last_tick = start;
  Clock::time_point typed_at{};
  double credit = 0;  // bytes the link may hand on now
  std::string link;   // taken from the program, not read by the terminal yet
  std::size_t link_at = 0;
  std::deque<Clock::time_point> answers_due;  // when each answer reaches the program's side
  bool program_done = false;                  // it has ended and all it wrote is in the link
  int status = 0;
  char buffer[65536];

  while (true) {
    const Clock::time_point now = Clock::now();
    if (now - start > run.limit && !result.killed) {
      result.killed = true;
      kill(child, SIGKILL);
    }
    const bool ended = !program_done && waitpid(child, &status, WNOHANG) == child;
    // Everything the program wrote goes into the link at once.
    while (true) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        link.append(buffer, static_cast<std::size_t>(got));
      } else if (!(got < 0 && errno == EINTR)) {
        break;
      }
    }
    if (ended) program_done = true;
    if (result.killed) {
      link.clear();
      link_at = 0;
    }
    result.most_in_link = std::max<std::uint64_t>(result.most_in_link, link.size() - link_at);

    // The link hands bytes on at its rate; the terminal reads them.
    credit += run.bytes_per_second * std::chrono::duration<double>(now - last_tick).count();
    last_tick = now;
    const std::size_t waiting = link.size() - link_at;
    const auto handed = std::min(waiting, static_cast<std::size_t>(credit));
    if (handed > 0) {
      const std::size_t before = result.read.size();
      result.read.append(link, link_at, handed);
      link_at += handed;
      credit -= static_cast<double>(handed);
      // The queries the terminal has now read, a query cut at the last
      // hand-over included.
      const std::size_t from = before >= QUERY.size() - 1 ? before - (QUERY.size() - 1) : 0;
      for (std::size_t at = result.read.find(QUERY, from); at != std::string::npos;
           at = result.read.find(QUERY, at + 1)) {
        if (run.answers) answers_due.push_back(now + run.round_trip);
      }
      if (link_at == link.size()) {
        link.clear();
        link_at = 0;
      }
    }
    if (link_at == link.size()) credit = std::min(credit, 0.0);  // an idle link saves up nothing
    // The answers reach the program's terminal, whether it still reads it or not.
    while (!answers_due.empty() && answers_due.front() <= now) {
      write_to(master, ANSWER);
      ++result.queries_answered;
      answers_due.pop_front();
    }

    if (!result.typed && !program_done &&
        (result.read.size() >= run.type_after_bytes || now - start >= run.type_after)) {
      write_to(master, run.keys);
      result.typed = true;
      result.typed_at_byte = result.read.size();
      typed_at = now;
    }
    if (result.typed && !result.bytes_to_effect && !run.effect.empty()) {
      const std::size_t from =
          result.typed_at_byte >= run.effect.size() ? result.typed_at_byte - run.effect.size() : 0;
      const std::size_t at = result.read.find(run.effect, from);
      if (at != std::string::npos) {
        result.bytes_to_effect = at + run.effect.size() - result.typed_at_byte;
        result.ms_to_effect = ms_between(typed_at, now);
      }
    }
    if (program_done && link_at == link.size() && result.typed && !result.bytes_to_end) {
      result.bytes_to_end = result.read.size() - result.typed_at_byte;
      result.ms_to_end = ms_between(typed_at, now);
    }
    if (program_done && link_at == link.size() && answers_due.empty()) break;
    pollfd wait{master, POLLIN, 0};
    poll(&wait, program_done ? 0 : 1, TICK_MS);
  }
  result.left_unread = unread_input(slave);
  close(master);
  close(slave);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.exit_status = 128 + WTERMSIG(status);
  return result;
}

}  // namespace slow_link
