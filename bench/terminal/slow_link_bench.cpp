// The automaton in a terminal behind a simulated 1 Mbit/s link
// (tools/slow_link/slow_link.h): how long after a key, and after Ctrl+C,
// typed while the generations run, the terminal at the far end shows their
// effect: the closing screen's "Later" for the key; for Ctrl+C the end of the
// run, the terminal having read all the program wrote.
//
//   build/bench/terminal/slow_link_bench [ROUNDS [TYPE_AFTER_MS]]   (5, 8000)
//
// Prints a line a figure: the median lag in milliseconds of the rounds, their
// upper quartile (and their least and most), the bytes the terminal read
// meanwhile, the most the link held; bench/targets.py sets them beside their
// target. Wall-clock figures: the machine's other load moves them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/slow_link/slow_link.h"

namespace {

struct Figure {
  std::vector<double> ms;
  std::vector<double> bytes;
  std::uint64_t most_in_link = 0;
  int failed = 0;
};

// The value below which `share` of the rounds lie (the nearest rank).
double quantile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::lround(share * static_cast<double>(values.size() - 1)));
  return values[rank];
}

void print(const char* what, const Figure& figure) {
  if (figure.ms.empty()) {
    std::printf("slow link 1 Mbit/s, %-7s lag: no round ended (%d failed)\n", what, figure.failed);
    return;
  }
  std::printf(
      "slow link 1 Mbit/s, %-7s lag median %7.1f ms, upper quartile %7.1f ms  (%.1f-%.1f ms, %d rounds)  "
      "%7.0f bytes read meanwhile, at most %llu bytes in the link\n",
      what, quantile(figure.ms, 0.5), quantile(figure.ms, 0.75),
      *std::min_element(figure.ms.begin(), figure.ms.end()),
      *std::max_element(figure.ms.begin(), figure.ms.end()), static_cast<int>(figure.ms.size()),
      quantile(figure.bytes, 0.5), static_cast<unsigned long long>(figure.most_in_link));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int type_after_ms = argc > 2 ? std::max(0, std::atoi(argv[2])) : 8000;
  Figure key;
  Figure ctrl_c;
  // Interleaved: a key round, then a Ctrl+C round.
  for (int round = 0; round < rounds; ++round) {
    for (Figure* figure : {&key, &ctrl_c}) {
      slow_link::LinkRun run;
      run.arguments = {AUTOMATON_PATH};
      run.environment = {{"PC_DISPLAY", "terminal"}, {"TERM", "xterm-256color"}};
      run.keys = figure == &key ? "q" : "\x03";
      run.effect = figure == &key ? "Later" : "";
      run.type_after = std::chrono::milliseconds(type_after_ms);
      const slow_link::LinkResult result = slow_link::run_behind_link(run);
      const auto& lag = figure == &key ? result.ms_to_effect : result.ms_to_end;
      const auto& bytes = figure == &key ? result.bytes_to_effect : result.bytes_to_end;
      const int expected_status = figure == &key ? 0 : 255;
      if (!lag || !bytes || result.killed || result.exit_status != expected_status) {
        ++figure->failed;
        std::fprintf(stderr, "a round did not end as it should (exit status %d%s)\n", result.exit_status,
                     result.killed ? ", killed" : "");
        continue;
      }
      figure->ms.push_back(*lag);
      figure->bytes.push_back(static_cast<double>(*bytes));
      figure->most_in_link = std::max(figure->most_in_link, result.most_in_link);
    }
  }
  print("key", key);
  print("Ctrl+C", ctrl_c);
  return key.failed + ctrl_c.failed == 0 ? 0 : 1;
}
