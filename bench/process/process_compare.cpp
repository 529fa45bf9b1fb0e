// process_compare [--json FILE] ROUNDS LABEL COMMAND YARDSTICK [LABEL COMMAND YARDSTICK]...
//
// Times whole processes against their yardsticks, interleaved: each round
// runs every pair once, command and yardstick one right after the other (the
// order swapped every other round), so both see the machine as loaded as the
// other. A command is words separated by spaces, leading NAME=VALUE words
// added to the environment; it is started as it is, with no shell, and its
// standard input, output and error are /dev/null.
//
// For each process the kernel's own account (bench::run_measured): its CPU
// time and its wall time in the timed rounds; its peak memory, its own as it
// ends, in as many rounds after them (watching a process's end costs it some
// CPU time, which the timed rounds are spared). What other work on the
// machine does shows least in the CPU time, and least of all in the ratio of
// the CPU times of two processes run one right after the other: each round
// gives one such ratio. Prints, for each pair, the medians and quartiles of
// the command's and the yardstick's figures and of the rounds' ratios; with
// --json, writes them to FILE too.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/process/measured_run.h"
#include "bench/process/quartiles.h"

namespace {

struct Command {
  std::vector<std::string> environment;  // the host's, then the command's own
  std::vector<std::string> words;
};

struct Pair {
  std::string label;
  Command command;
  Command yardstick;
  std::vector<bench::ProcessUsage> command_runs;  // timed
  std::vector<bench::ProcessUsage> yardstick_runs;
  std::vector<bench::ProcessUsage> command_peaks;  // watched to their end
  std::vector<bench::ProcessUsage> yardstick_peaks;
};

Command parse_command(const std::string& text) {
  Command command;
  command.environment = bench::host_environment();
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

bench::ProcessUsage run(const Command& command, bench::PeakFrom peak_from = bench::PeakFrom::kernel_figure) {
  bench::ProcessUsage usage;
  if (!bench::run_measured(command.words, command.environment, peak_from, usage)) {
    std::fprintf(stderr, "process_compare: cannot start %s\n",
                 command.words.empty() ? "" : command.words[0].c_str());
    std::exit(1);
  }
  if (usage.exit_status != 0) {
    std::fprintf(stderr, "process_compare: %s ended with status %d\n", command.words[0].c_str(),
                 usage.exit_status);
    std::exit(1);
  }
  return usage;
}

bench::Quartiles spread_of(const std::vector<bench::ProcessUsage>& runs,
                           const std::function<double(const bench::ProcessUsage&)>& figure) {
  std::vector<double> values;
  values.reserve(runs.size());
  for (const auto& usage : runs) values.push_back(figure(usage));
  return bench::quartiles_of(values);
}

bench::Quartiles ratio_spread(const Pair& pair,
                              const std::function<double(const bench::ProcessUsage&)>& figure) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < pair.command_runs.size(); ++i)
    ratios.push_back(figure(pair.command_runs[i]) / figure(pair.yardstick_runs[i]));
  return bench::quartiles_of(ratios);
}

double cpu(const bench::ProcessUsage& usage) {
  return usage.cpu_ms;
}
double wall(const bench::ProcessUsage& usage) {
  return usage.wall_ms;
}
double peak(const bench::ProcessUsage& usage) {
  return static_cast<double>(usage.peak_kb);
}

void print_row(const char* name, const bench::Quartiles& cpu_spread, const bench::Quartiles& wall_spread,
               const bench::Quartiles* peak_spread, const char* unit) {
  std::printf("  %-24s %8.3f%s [%.3f-%.3f]  %8.3f%s [%.3f-%.3f]", name, cpu_spread.median, unit,
              cpu_spread.lower, cpu_spread.upper, wall_spread.median, unit, wall_spread.lower,
              wall_spread.upper);
  if (peak_spread != nullptr)
    std::printf("  %6.0f [%.0f-%.0f]", peak_spread->median, peak_spread->lower, peak_spread->upper);
  std::printf("\n");
}

void write_spread(std::FILE* file, const char* name, const bench::Quartiles& spread, bool last = false) {
  std::fprintf(file, "\"%s\": {\"lower_quartile\": %.6g, \"median\": %.6g, \"upper_quartile\": %.6g}%s", name,
               spread.lower, spread.median, spread.upper, last ? "" : ", ");
}

void write_json(const char* path, int rounds, const std::vector<Pair>& pairs) {
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) {
    std::fprintf(stderr, "process_compare: cannot write %s\n", path);
    std::exit(1);
  }
  std::fprintf(file, "{\"rounds\": %d, \"pairs\": [\n", rounds);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const Pair& pair = pairs[i];
    std::string label;
    for (const char c : pair.label) {
      if (c == '"' || c == '\\') label += '\\';
      label += c;
    }
    std::fprintf(file, "  {\"label\": \"%s\", ", label.c_str());
    write_spread(file, "cpu_ms", spread_of(pair.command_runs, cpu));
    write_spread(file, "wall_ms", spread_of(pair.command_runs, wall));
    write_spread(file, "peak_kb", spread_of(pair.command_peaks, peak));
    write_spread(file, "yardstick_cpu_ms", spread_of(pair.yardstick_runs, cpu));
    write_spread(file, "yardstick_wall_ms", spread_of(pair.yardstick_runs, wall));
    write_spread(file, "yardstick_peak_kb", spread_of(pair.yardstick_peaks, peak));
    write_spread(file, "cpu_ratio", ratio_spread(pair, cpu));
    write_spread(file, "wall_ratio", ratio_spread(pair, wall), true);
    std::fprintf(file, "}%s\n", i + 1 < pairs.size() ? "," : "");
  }
  std::fprintf(file, "]}\n");
  if (std::fclose(file) != 0) {
    std::fprintf(stderr, "process_compare: cannot write %s\n", path);
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* json_path = nullptr;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--json") == 0) {
    json_path = argv[2];
    first = 3;
  }
  if (argc - first < 4 || (argc - first - 1) % 3 != 0) {
    std::fprintf(
        stderr,
        "usage: process_compare [--json FILE] ROUNDS LABEL COMMAND YARDSTICK [LABEL COMMAND YARDSTICK]...\n");
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[first]));
  std::vector<Pair> pairs;
  for (int i = first + 1; i + 2 < argc; i += 3)
    pairs.push_back({argv[i], parse_command(argv[i + 1]), parse_command(argv[i + 2]), {}, {}, {}, {}});

  for (auto& pair : pairs) {  // one unmeasured round: files and libraries in the page cache
    run(pair.command);
    run(pair.yardstick);
  }
  for (int round = 0; round < rounds; ++round) {
    for (auto& pair : pairs) {
      if (round % 2 == 0) {
        pair.command_runs.push_back(run(pair.command));
        pair.yardstick_runs.push_back(run(pair.yardstick));
      } else {
        pair.yardstick_runs.push_back(run(pair.yardstick));
        pair.command_runs.push_back(run(pair.command));
      }
    }
  }
  for (int round = 0; round < rounds; ++round) {
    for (auto& pair : pairs) {
      pair.command_peaks.push_back(run(pair.command, bench::PeakFrom::own_account_at_end));
      pair.yardstick_peaks.push_back(run(pair.yardstick, bench::PeakFrom::own_account_at_end));
    }
  }

  std::printf("%d interleaved rounds: median [lower quartile-upper quartile]\n", rounds);
  std::printf("  %-24s %-24s  %-24s  %s\n", "", "CPU time (user+sys)", "wall time", "peak memory (KiB)");
  for (const auto& pair : pairs) {
    std::printf("%s\n", pair.label.c_str());
    const bench::Quartiles command_peak = spread_of(pair.command_peaks, peak);
    const bench::Quartiles yardstick_peak = spread_of(pair.yardstick_peaks, peak);
    print_row("command", spread_of(pair.command_runs, cpu), spread_of(pair.command_runs, wall), &command_peak,
              "ms");
    print_row("yardstick", spread_of(pair.yardstick_runs, cpu), spread_of(pair.yardstick_runs, wall),
              &yardstick_peak, "ms");
    print_row("ratio, round by round", ratio_spread(pair, cpu), ratio_spread(pair, wall), nullptr, "x ");
  }
  if (json_path != nullptr) write_json(json_path, rounds, pairs);
  return 0;
}
