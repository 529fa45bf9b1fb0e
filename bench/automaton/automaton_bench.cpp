// The automaton's speed: generations per second of the whole headless process
// (the built executable, virtual clock, the key gated behind a million polls),
// and one generation's cost split into the rule, the printing of its 79
// characters and line end without a scroll, and the scroll; beside them the
// console calls of the hot path one by one.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "automaton/automaton.h"
#include "automaton/pseudo_random.h"
#include "console/console.h"
#include "pc/power_on.h"

extern char** environ;

namespace {

// Runs the built automaton headless until the key after `generations` polls;
// the exit status, or -1.
int run_whole_program(int generations) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string(*entry).rfind("PC_", 0) != 0) environment.emplace_back(*entry);
  }
  environment.emplace_back("PC_DISPLAY=none");
  environment.emplace_back("PC_CLOCK=virtual");
  environment.emplace_back("PC_KEYS={polls " + std::to_string(generations - 1) + "}x");
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string program = std::string(PC_BUILD_DIR) + "/automaton";
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The whole process: start, the one-second message (no real time on the
// virtual clock), the generations, the closing screen, the end.
void WholeProcess(benchmark::State& state) {
  const int generations = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = run_whole_program(generations);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (status != 0) state.SkipWithError("the automaton did not end with exit code 0");
    state.SetIterationTime(elapsed.count());
  }
  state.counters["generations_per_second"] =
      benchmark::Counter(static_cast<double>(generations), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(WholeProcess)->Arg(1)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The machine of this process, headless, in the 80x50 screen as during the display.
void start_machine() {
  static const bool started = [] {
    setenv("PC_DISPLAY", "none", 1);
    setenv("PC_CLOCK", "virtual", 1);
    unsetenv("PC_KEYS");
    unsetenv("PC_DUMP");
    unsetenv("PC_TRACE");
    pc::power_on("automaton_bench");
    console_start();
    select_text_mode(0x103);
    set_text_colour(4);
    RandomSeed = 0;
    fill_starting_row();
    return true;
  }();
  (void)started;
}

void Rule(benchmark::State& state) {
  start_machine();
  for (auto _ : state) {
    next_generation();
    CurrentRow = NextRow;
    benchmark::DoNotOptimize(CurrentRow);
  }
}
BENCHMARK(Rule);

// 79 characters and the line end, on row 1: no scroll.
void PrintingWithoutScroll(benchmark::State& state) {
  start_machine();
  next_generation();
  for (auto _ : state) {
    move_cursor(1, 1);
    draw_generation();
  }
}
BENCHMARK(PrintingWithoutScroll);

// The line end on the bottom row: the 80x50 window scrolls up one row.
void Scrolling(benchmark::State& state) {
  start_machine();
  for (auto _ : state) {
    move_cursor(1, 50);
    new_line();
  }
}
BENCHMARK(Scrolling);

// One whole generation as the display loop runs it, scrolling included.
void Generation(benchmark::State& state) {
  start_machine();
  move_cursor(1, 50);
  for (auto _ : state) {
    set_text_colour(4);
    next_generation();
    draw_generation();
    CurrentRow = NextRow;
    benchmark::DoNotOptimize(key_waiting());
  }
}
BENCHMARK(Generation);

// The hot path's console calls one by one.
void PutChar(benchmark::State& state) {
  start_machine();
  for (auto _ : state) {
    move_cursor(1, 1);
    put_char('#');
  }
}
BENCHMARK(PutChar);

void MoveCursor(benchmark::State& state) {
  start_machine();
  for (auto _ : state) move_cursor(1, 1);
}
BENCHMARK(MoveCursor);

void NewLineWithoutScroll(benchmark::State& state) {
  start_machine();
  for (auto _ : state) {
    move_cursor(1, 1);
    new_line();
  }
}
BENCHMARK(NewLineWithoutScroll);

void KeyWaiting(benchmark::State& state) {
  start_machine();
  for (auto _ : state) benchmark::DoNotOptimize(key_waiting());
}
BENCHMARK(KeyWaiting);

}  // namespace
