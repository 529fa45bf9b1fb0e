// process_compare ROUNDS LABEL COMMAND YARDSTICK [LABEL COMMAND YARDSTICK]...
//
// Times whole processes against their yardsticks, interleaved: each round
// runs every pair once, command and yardstick one right after the other (the
// order swapped every other round), so both see the machine as loaded as the
// other. A command is words separated by spaces, leading NAME=VALUE words
// added to the environment; standard input, output and error are /dev/null.
// Prints, for each pair, the median wall time of both, their ratio, and the
// median largest resident size of the command (wait4's ru_maxrss).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::vector<std::string> environment;  // the host's, then the command's own
  std::vector<std::string> words;
};

struct Sample {
  double milliseconds = 0;
  long max_rss_kb = 0;
};

struct Pair {
  std::string label;
  Command command;
  Command yardstick;
  std::vector<Sample> command_samples;
  std::vector<Sample> yardstick_samples;
};

Command parse_command(const std::string& text) {
  Command command;
  for (char** entry = environ; *entry != nullptr; ++entry) command.environment.emplace_back(*entry);
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    const auto equals = word.find('=');
    if (command.words.empty() && equals != std::string::npos && equals > 0 && word.find('/') > equals) {
      command.environment.push_back(word);
    } else {
      command.words.push_back(word);
    }
  }
  return command;
}

Sample run(const Command& command) {
  std::vector<char*> argv;
  for (const auto& word : command.words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : command.environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "process_compare: cannot start %s\n", argv[0]);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status)) {
    std::fprintf(stderr, "process_compare: %s did not exit normally\n", argv[0]);
    std::exit(1);
  }
  return {elapsed.count(), usage.ru_maxrss};
}

template <typename Field>
double median_of(std::vector<Sample> samples, Field field) {
  std::sort(samples.begin(), samples.end(),
            [&](const Sample& a, const Sample& b) { return field(a) < field(b); });
  return static_cast<double>(field(samples[samples.size() / 2]));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 2) % 3 != 0) {
    std::fprintf(stderr,
                 "usage: process_compare ROUNDS LABEL COMMAND YARDSTICK [LABEL COMMAND YARDSTICK]...\n");
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[1]));
  std::vector<Pair> pairs;
  for (int i = 2; i + 2 < argc; i += 3)
    pairs.push_back({argv[i], parse_command(argv[i + 1]), parse_command(argv[i + 2]), {}, {}});

  for (auto& pair : pairs) {  // one unmeasured round: files and libraries in the page cache
    run(pair.command);
    run(pair.yardstick);
  }
  for (int round = 0; round < rounds; ++round) {
    for (auto& pair : pairs) {
      if (round % 2 == 0) {
        pair.command_samples.push_back(run(pair.command));
        pair.yardstick_samples.push_back(run(pair.yardstick));
      } else {
        pair.yardstick_samples.push_back(run(pair.yardstick));
        pair.command_samples.push_back(run(pair.command));
      }
    }
  }

  const auto milliseconds = [](const Sample& s) { return s.milliseconds; };
  const auto rss = [](const Sample& s) { return s.max_rss_kb; };
  std::printf("medians of %d interleaved rounds\n%-44s %10s %10s %8s %12s\n", rounds, "", "ms", "yardstick",
              "ratio", "max RSS KB");
  for (const auto& pair : pairs) {
    const double command_ms = median_of(pair.command_samples, milliseconds);
    const double yardstick_ms = median_of(pair.yardstick_samples, milliseconds);
    std::printf("%-44s %10.3f %10.3f %7.2fx %12.0f\n", pair.label.c_str(), command_ms, yardstick_ms,
                command_ms / yardstick_ms, median_of(pair.command_samples, rss));
  }
  return 0;
}
