#include "pc/terminal/capabilities.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "pc/terminal/escape_sequences.h"
#include "pc/terminal/key_decoder.h"
#include "pc/terminal/terminal_modes.h"

extern char** environ;

namespace pc::terminal {
namespace {

constexpr int WANTED_COLOUR_REGISTERS = 256;

// The numbers of a CSI's parameters ("62;4;22" -> 62, 4, 22).
std::vector<int> numbers_of(std::string_view parameters) {
  std::vector<int> numbers{0};
  for (char byte : parameters) {
    if (byte >= '0' && byte <= '9') {
      numbers.back() = numbers.back() * 10 + (byte - '0');
      if (numbers.back() > 99999) numbers.back() = 99999;
    } else if (byte == ';') {
      numbers.push_back(0);
    }
  }
  return numbers;
}

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

}  // namespace

int AnswerReader::answer_at(std::string_view input, std::size_t at) {
  if (at + 1 >= input.size()) return -1;
  const char kind = input[at + 1];
  if (kind == '[') {
    std::size_t end = at + 2;
    while (end < input.size() && static_cast<unsigned char>(input[end]) >= 0x20 &&
           static_cast<unsigned char>(input[end]) <= 0x3F) {
      ++end;
      if (end - at > LONGEST_SEQUENCE) return 0;
    }
    if (end >= input.size()) return -1;
    const std::string_view parameters = input.substr(at + 2, end - at - 2);
    const char final_byte = input[end];
    const int length = static_cast<int>(end + 1 - at);
    if (starts_with(parameters, "?") && final_byte == 'c') {
      // CSI ? 62 ; 4 ; ... c: device attributes, 4 for sixel graphics.
      ++answers_.device_attributes;
      const std::vector<int> numbers = numbers_of(parameters.substr(1));
      for (std::size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] == 4) answers_.sixel = true;
      }
      return length;
    }
    if (starts_with(parameters, "?") && final_byte == 'S') {
      // CSI ? item ; status ; value... S: XTSMGRAPHICS, status 0 on success.
      // Item 1 the colour registers; item 2 the sixel geometry, first the
      // current one, then the largest allowed.
      const std::vector<int> numbers = numbers_of(parameters.substr(1));
      const bool success = numbers.size() >= 3 && numbers[1] == 0;
      if (numbers[0] == 1 && success) answers_.colour_registers = numbers[2];
      if (numbers[0] == 2) {
        const int seen = answers_.sixel_geometries++;
        if (success && numbers.size() >= 4 && numbers[2] > 0 && numbers[3] > 0) {
          (seen == 0 ? answers_.sixel_width : answers_.largest_sixel_width) = numbers[2];
          (seen == 0 ? answers_.sixel_height : answers_.largest_sixel_height) = numbers[3];
        }
      }
      return length;
    }
    if (final_byte == 't' && starts_with(parameters, "6;")) {
      // CSI 6 ; height ; width t: the cell size in pixels.
      const std::vector<int> numbers = numbers_of(parameters);
      if (numbers.size() >= 3) {
        answers_.cell_height = numbers[1];
        answers_.cell_width = numbers[2];
      }
      return length;
    }
    return 0;
  }
  if (kind == '_' || kind == 'P') {
    // ESC _ G i=31 ; OK ESC \ : the kitty graphics answer (any APC or DCS answer
    // is read). Printable characters up to ST: a control character, an Esc of
    // no ST or more than an answer's length show that it was typed.
    for (std::size_t end = at + 2; end < input.size(); ++end) {
      if (end - at > LONGEST_ANSWER_STRING) return 0;
      const auto byte = static_cast<unsigned char>(input[end]);
      if (byte == ESCAPE) {
        if (end + 1 >= input.size()) return -1;
        if (input[end + 1] != '\\') return 0;
        const std::string_view content = input.substr(at + 2, end - at - 2);
        if (kind == '_' && starts_with(content, "Gi=31;OK")) answers_.kitty_graphics = true;
        return static_cast<int>(end + 2 - at);
      }
      if (byte < 0x20 || byte == 0x7F) return 0;
    }
    return -1;
  }
  return 0;
}

void AnswerReader::feed(std::string_view bytes) {
  std::string input = std::move(pending_);
  pending_.clear();
  input.append(bytes);
  std::size_t at = 0;
  while (at < input.size()) {
    if (input[at] == ESCAPE) {
      const int length = answer_at(input, at);
      if (length < 0) {
        pending_.assign(input, at);
        return;
      }
      if (length > 0) {
        at += static_cast<std::size_t>(length);
        continue;
      }
    }
    typed_ += input[at++];
  }
}

void AnswerReader::finish() {
  typed_ += pending_;
  pending_.clear();
}

bool may_ask_kitty(const TmuxFacts& tmux, EnvironmentLookup environment) {
  if (tmux.inside || !environment("STY").value_or("").empty()) return false;
  const std::string term = environment("TERM").value_or("");
  return !(term == "linux" || starts_with(term, "screen"));
}

std::string graphics_query(bool ask_kitty) {
  std::string query;
  // Query (a=q) with a 1x1 RGB picture sent directly (t=d), under an id of its own.
  if (ask_kitty) append_kitty_command(query, "i=31,s=1,v=1,a=q,t=d,f=24", "AAAA");
  append_device_attributes_query(query);
  return query;
}

std::string sixel_query(bool raise) {
  std::string query;
  if (raise) {
    append_colour_registers_request(query, WANTED_COLOUR_REGISTERS);
  } else {
    append_colour_registers_query(query);
    append_sixel_geometry_query(query, false);
    append_sixel_geometry_query(query, true);
    append_cell_size_query(query);
  }
  append_device_attributes_query(query);
  return query;
}

void ask_terminal(int fd, std::string_view queries, int timeout_ms, AnswerReader& reader) {
  const int seen = reader.answers().device_attributes;
  write_all(fd, queries);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (reader.answers().device_attributes == seen) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{fd, POLLIN, 0};
    const int ready = poll(&wait, 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buffer[512];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      reader.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      break;
    }
  }
}

TmuxFacts parse_tmux_facts(std::string_view answer) {
  TmuxFacts facts;
  facts.inside = true;
  const std::size_t bar = answer.find('|');
  const std::string_view passthrough = answer.substr(0, bar);
  facts.passthrough = passthrough == "1" || passthrough == "on" || passthrough == "all";
  if (bar != std::string_view::npos) {
    // A comma-separated list: "256,RGB,sixel,...".
    std::string_view features = answer.substr(bar + 1);
    while (!features.empty() && (features.back() == '\n' || features.back() == '\r'))
      features.remove_suffix(1);
    std::size_t at = 0;
    while (at <= features.size()) {
      const std::size_t comma = std::min(features.find(',', at), features.size());
      if (features.substr(at, comma - at) == "sixel") facts.outer_sixel = true;
      at = comma + 1;
    }
  }
  return facts;
}

TmuxFacts ask_tmux(int timeout_ms) {
  const char* tmux = std::getenv("TMUX");
  if (tmux == nullptr || *tmux == '\0') return TmuxFacts{};
  TmuxFacts facts;
  facts.inside = true;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return facts;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char program[] = "tmux";
  char command[] = "display-message";
  char print[] = "-p";
  char format[] = "#{allow-passthrough}|#{client_termfeatures}";
  char* argv[] = {program, command, print, format, nullptr};
  pid_t child = -1;
  const bool started = posix_spawnp(&child, program, &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (started) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count()) + 1) <= 0) break;
    char buffer[256];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  if (started && waitpid(child, nullptr, WNOHANG) == 0) {
    kill(child, SIGKILL);  // ours, and too slow
    waitpid(child, nullptr, 0);
  }
  return parse_tmux_facts(answer);
}

GraphicsForm choose_graphics(TerminalGraphics setting, const TerminalAnswers& answers,
                             const TmuxFacts& tmux) {
  switch (setting) {
    case TerminalGraphics::sixel:
      return GraphicsForm::sixel;
    case TerminalGraphics::kitty:
      return GraphicsForm::kitty;
    case TerminalGraphics::blocks:
      return GraphicsForm::blocks;
    case TerminalGraphics::automatic:
      break;
  }
  if (tmux.inside) {
    if (answers.sixel) return GraphicsForm::sixel;
    if (tmux.passthrough && tmux.outer_sixel) return GraphicsForm::sixel;
    return GraphicsForm::blocks;
  }
  if (answers.kitty_graphics) return GraphicsForm::kitty;
  if (answers.sixel) return GraphicsForm::sixel;
  return GraphicsForm::blocks;
}

bool needs_passthrough(GraphicsForm form, const TerminalAnswers& answers, const TmuxFacts& tmux) {
  // tmux draws sixel itself when it says so; anything else must pass through it.
  if (!tmux.inside || form == GraphicsForm::blocks) return false;
  return !(form == GraphicsForm::sixel && answers.sixel);
}

ColourDepth choose_colour_depth(TerminalColours setting, EnvironmentLookup environment) {
  switch (setting) {
    case TerminalColours::truecolour:
      return ColourDepth::truecolour;
    case TerminalColours::palette256:
      return ColourDepth::palette256;
    case TerminalColours::automatic:
      break;
  }
  if (inside_gnu_screen(environment)) return ColourDepth::palette256;
  const std::string colorterm = environment("COLORTERM").value_or("");
  if (colorterm == "truecolor" || colorterm == "24bit") return ColourDepth::truecolour;
  if (environment("TERM_PROGRAM").value_or("") == "Apple_Terminal") return ColourDepth::palette256;
  const std::string term = environment("TERM").value_or("");
  const auto ends_with = [&term](std::string_view end) {
    return term.size() >= end.size() && std::string_view(term).substr(term.size() - end.size()) == end;
  };
  const bool old_terminal = term == "linux" || starts_with(term, "vt") || term == "ansi" || term == "dumb" ||
                            term == "cons25" || starts_with(term, "rxvt-unicode") || ends_with("-color") ||
                            ends_with("-8color") || ends_with("-16color") || ends_with("-88color");
  return old_terminal ? ColourDepth::palette256 : ColourDepth::truecolour;
}

bool inside_gnu_screen(EnvironmentLookup environment) {
  if (!environment("STY").value_or("").empty()) return true;
  return starts_with(environment("TERM").value_or(""), "screen") && environment("TMUX").value_or("").empty();
}

bool erases_in_background_colour(EnvironmentLookup environment, std::optional<bool> terminfo_bce) {
  return !inside_gnu_screen(environment) && terminfo_bce.value_or(true);
}

}  // namespace pc::terminal
