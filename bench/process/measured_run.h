// One run of a program as a process of its own, with the kernel's account of
// that process alone: its CPU time, its wall time and its peak memory.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct ProcessUsage {
  double cpu_ms = 0;     // user + system time of the process (wait4's resource usage)
  double wall_ms = 0;    // from before it was started until it was reaped
  long peak_kb = 0;      // its largest resident size in KiB
  int exit_status = -1;  // the exit code, or -1 when a signal ended it
};

// How a run's peak memory is read.
enum class PeakFrom {
  // The kernel's figure, wait4's ru_maxrss. It keeps as a process's peak the
  // larger of its own and that of the memory it was started from (the parent
  // itself under posix_spawn or vfork, the parent's copy after a fork): the
  // forked copy sets its own down to what it holds before it becomes the
  // program, so the figure is the program's own where the parent's private
  // memory is smaller (a harness of a few pages: /bin/true shows about 1 MB).
  // The kernel sums its counters lazily, so the figure can be a little low.
  kernel_figure,
  // The process's own account (VmHWM), read as it ends, watched through
  // ptrace: exact, and the program's own whatever the parent holds; the stop
  // at the end costs the process some tens of microseconds of CPU time.
  own_account_at_end,
};

// Runs `words` (the program, found on PATH when the name has no slash, then
// its arguments) with `environment` as its whole environment, standard input,
// output and error on /dev/null, and waits for it. No shell stands between:
// the CPU time (wait4's resource usage) is the program's own. Where the
// process cannot be watched, the peak is the kernel's figure. Returns false,
// with `usage` untouched, when it cannot be started.
bool run_measured(const std::vector<std::string>& words, const std::vector<std::string>& environment,
                  PeakFrom peak_from, ProcessUsage& usage);

// This process's environment, each entry NAME=VALUE.
std::vector<std::string> host_environment();

}  // namespace bench
