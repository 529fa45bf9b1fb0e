// The automaton's speed: generations per second of the whole headless process
// (the built executable, virtual clock, the key gated behind a million polls)
// beside a plain loop of the same rule, rows and scroll timed in the same run,
// and one generation's cost split into the rule, the printing of its 79
// characters and line end without a scroll, and the scroll; beside them the
// console calls of the hot path one by one.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "automaton/automaton.h"
#include "automaton/pseudo_random.h"
#include "bench/process/measured_run.h"
#include "bench/process/quartiles.h"
#include "console/console.h"
#include "pc/host/services/services.h"
#include "pc/power_on/power_on.h"

namespace {

// Runs the built automaton headless until the key after `generations` polls,
// with the kernel's account of that process alone (its peak read as it ends:
// a stop of some tens of microseconds beside the run's tenth of a second);
// false when it could not be started or did not end with exit code 0.
bool run_whole_program(int generations, bench::ProcessUsage& usage) {
  std::vector<std::string> environment;
  for (const auto& entry : bench::host_environment()) {
    if (entry.rfind("PC_", 0) != 0) environment.push_back(entry);
  }
  environment.emplace_back("PC_DISPLAY=none");
  environment.emplace_back("PC_CLOCK=virtual");
  environment.emplace_back("PC_KEYS={polls " + std::to_string(generations - 1) + "}x");
  const std::vector<std::string> words{std::string(PC_BUILD_DIR) + "/automaton"};
  return bench::run_measured(words, environment, bench::PeakFrom::own_account_at_end, usage) &&
         usage.exit_status == 0;
}

// The yardstick: the same rule, rows and scroll as a plain loop over an
// 80x50 screen of its own, what the generations would cost with no console
// and no machine in between. Each generation's 79 cells go to the bottom
// row in red, then the screen moves up a row and a blank red row comes in.
struct PlainScreen {
  static constexpr int COLUMNS = 80;
  static constexpr int ROWS = 50;
  std::array<std::uint8_t, 2 * COLUMNS * ROWS> cells{};
};

// With AS_THE_PROGRAM, the loop takes the program's own rule
// (next_generation, which the compiler computes for eight cells at once) and
// moves the rows in pieces of 2 KB as the BIOS does (the C library moves a
// larger overlapping block with a string instruction that is slower on some
// processors): beside that loop, what is left is the console and the machine.
template <bool AS_THE_PROGRAM>
void plain_generations(int generations, PlainScreen& screen) {
  static constexpr std::array<std::int16_t, 7> NEW_STATE = {2, 0, 0, 1, 2, 1, 1};
  static constexpr std::array<char, 3> CHARACTER = {' ', '+', '#'};
  constexpr std::uint8_t RED = 4;
  constexpr std::size_t ROW_BYTES = 2 * PlainScreen::COLUMNS;
  constexpr std::size_t BOTTOM = ROW_BYTES * (PlainScreen::ROWS - 1);
  constexpr std::size_t PIECE = 2048;
  // The plain loop's rows are its own; the program's rule works on the program's.
  std::array<std::int16_t, CELLS> own_now{};
  std::array<std::int16_t, CELLS> own_next{};
  std::array<std::int16_t, CELLS>& now = AS_THE_PROGRAM ? CurrentRow.cells : own_now;
  std::array<std::int16_t, CELLS>& next = AS_THE_PROGRAM ? NextRow.cells : own_next;
  RandomSeed = 0;
  for (auto& cell : now) cell = static_cast<std::int16_t>(random_below(3));
  next = {};
  for (int g = 0; g < generations; ++g) {
    if constexpr (AS_THE_PROGRAM) {
      next_generation();
    } else {
      for (int i = 1; i < CELLS - 1; ++i)
        next[i] = NEW_STATE[static_cast<std::size_t>(now[i - 1] + now[i] + now[i + 1])];
    }
    for (int k = 0; k < CELLS; ++k) {
      screen.cells[BOTTOM + 2 * k] = static_cast<std::uint8_t>(CHARACTER[static_cast<std::size_t>(next[k])]);
      screen.cells[BOTTOM + 2 * k + 1] = RED;
    }
    if constexpr (AS_THE_PROGRAM) {
      for (std::size_t done = 0; done < BOTTOM; done += PIECE) {
        std::memmove(screen.cells.data() + done, screen.cells.data() + ROW_BYTES + done,
                     std::min(PIECE, BOTTOM - done));
      }
    } else {
      std::memmove(screen.cells.data(), screen.cells.data() + ROW_BYTES, BOTTOM);
    }
    for (std::size_t i = BOTTOM; i < screen.cells.size(); i += 2) {
      screen.cells[i] = ' ';
      screen.cells[i + 1] = RED;
    }
    now = next;
    benchmark::DoNotOptimize(screen.cells.data());
  }
}

// Keeps this process, and the processes it starts, on the processor it runs
// on now, while it lives: the program and the plain loop then run on the
// same one, not one of them on a processor that other work keeps busier.
class OnThisProcessor {
 public:
  OnThisProcessor() {
    const int processor = sched_getcpu();
    if (processor < 0 || sched_getaffinity(0, sizeof before_, &before_) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OnThisProcessor() {
    if (pinned_) sched_setaffinity(0, sizeof before_, &before_);
  }
  OnThisProcessor(const OnThisProcessor&) = delete;
  OnThisProcessor& operator=(const OnThisProcessor&) = delete;

 private:
  cpu_set_t before_{};
  bool pinned_ = false;
};

// The whole process: start, the one-second message (no real time on the
// virtual clock), the generations, the closing screen, the end; each run
// followed by the plain loop of as many generations and by the loop with the
// program's rule and move, all on one processor. Timed by CPU time (the
// process's own from the kernel, the loops' from this thread's clock), which
// other work on the machine changes least; each run's ratio to the loops run
// right after it. Counters: `times_plain_loop` and
// `times_loop_as_the_program`, the medians of those ratios, and
// `times_plain_loop_upper_quartile`, the figure a target is judged by; the
// process's CPU and wall time and its peak memory in KiB (medians), and that
// peak's upper quartile.
void WholeProcess(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int generations = static_cast<int>(state.range(0));
  const OnThisProcessor pinned;
  std::vector<double> to_plain_loop;
  std::vector<double> to_loop_as_the_program;
  std::vector<double> cpu_ms;
  std::vector<double> wall_ms;
  std::vector<double> peak_kb;
  auto screen = std::make_unique<PlainScreen>();
  for (auto _ : state) {
    const auto start = Clock::now();
    bench::ProcessUsage usage;
    const bool ran = run_whole_program(generations, usage);
    const std::chrono::duration<double> run_time = Clock::now() - start;
    const double loop_start = bench::thread_cpu_ms();
    plain_generations<false>(generations, *screen);
    const double looped = bench::thread_cpu_ms();
    plain_generations<true>(generations, *screen);
    const double loop_ms = looped - loop_start;
    const double loop_as_the_program_ms = bench::thread_cpu_ms() - looped;
    if (!ran) state.SkipWithError("the automaton did not end with exit code 0");
    state.SetIterationTime(run_time.count());
    to_plain_loop.push_back(usage.cpu_ms / loop_ms);
    to_loop_as_the_program.push_back(usage.cpu_ms / loop_as_the_program_ms);
    cpu_ms.push_back(usage.cpu_ms);
    wall_ms.push_back(usage.wall_ms);
    peak_kb.push_back(static_cast<double>(usage.peak_kb));
  }
  const bench::Quartiles plain = bench::quartiles_of(to_plain_loop);
  state.counters["generations_per_second"] =
      benchmark::Counter(static_cast<double>(generations), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["times_plain_loop"] = plain.median;
  state.counters["times_plain_loop_upper_quartile"] = plain.upper;
  state.counters["times_loop_as_the_program"] = bench::quartiles_of(to_loop_as_the_program).median;
  state.counters["process_cpu_ms"] = bench::quartiles_of(cpu_ms).median;
  state.counters["process_wall_ms"] = bench::quartiles_of(wall_ms).median;
  const bench::Quartiles peak = bench::quartiles_of(peak_kb);
  state.counters["process_peak_kb"] = peak.median;
  state.counters["process_peak_kb_upper_quartile"] = peak.upper;
}
BENCHMARK(WholeProcess)->Arg(1)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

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
