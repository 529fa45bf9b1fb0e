// One run of a program as a process of its own, with the kernel's account of
// that process alone: its CPU time, its wall time and its peak memory.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct ProcessUsage {
  double cpu_ms = 0;     // user + system time of the process (wait4's resource usage)
  double wall_ms = 0;    // from before it was started until it was reaped
  long peak_kb = 0;      // its largest resident size in KiB (wait4's ru_maxrss)
  int exit_status = -1;  // the exit code, or -1 when a signal ended it
};

// Runs `words` (the program, found on PATH when the name has no slash, then
// its arguments) with `environment` as its whole environment, standard input,
// output and error on /dev/null, and waits for it. No shell stands between:
// the usage is the program's own. The peak is its own too, not its parent's:
// the kernel keeps, as a process's peak, the larger of its own and the peak of
// the memory it was started in (the parent's copy of a fork, or the parent
// itself under posix_spawn or vfork), so the copy drops its peak to what it
// holds (a few pages of the parent's data and stack) before it starts the
// program. Returns false, with `usage` untouched, when it cannot be started.
bool run_measured(const std::vector<std::string>& words, const std::vector<std::string>& environment,
                  ProcessUsage& usage);

// This process's environment, each entry NAME=VALUE.
std::vector<std::string> host_environment();

}  // namespace bench
