#include "bench/process/measured_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace bench {
namespace {

// The file execvp would start for `name`, found here because only a few plain
// system calls are safe between fork and exec.
std::string program_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    std::string candidate = end > start ? folders.substr(start, end - start) : ".";
    candidate.append("/").append(name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return name;
}

double milliseconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

// In the forked copy: only system calls from here on, no allocation. It
// waits until the parent is watching it (or has given up on that: the gate
// closed), then becomes the program.
[[noreturn]] void start_program(int gate, const char* path, char* const* argv, char* const* envp) {
  char go = 0;
  while (read(gate, &go, 1) < 0 && errno == EINTR) {
  }
  close(gate);
  // 5: the copy's peak resident size down to what it holds now, for the
  // kernel's figure (PeakFrom::kernel_figure).
  const int clear_refs = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (clear_refs >= 0) {
    if (write(clear_refs, "5", 1) != 1) _exit(126);
    close(clear_refs);
  }
  const int null_in = open("/dev/null", O_RDONLY);
  const int null_out = open("/dev/null", O_WRONLY);
  if (null_in < 0 || null_out < 0 || dup2(null_in, 0) < 0 || dup2(null_out, 1) < 0 || dup2(null_out, 2) < 0)
    _exit(126);
  execve(path, argv, envp);
  _exit(127);
}

// The peak resident size of the process's own memory so far (VmHWM), in KiB,
// or -1.
long own_peak_kb(pid_t pid) {
  char name[64];
  std::snprintf(name, sizeof name, "/proc/%d/status", static_cast<int>(pid));
  std::FILE* status = std::fopen(name, "r");
  if (status == nullptr) return -1;
  long peak = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::strtol(line + 6, nullptr, 10);
  }
  std::fclose(status);
  return peak;
}

}  // namespace

std::vector<std::string> host_environment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  return environment;
}

bool run_measured(const std::vector<std::string>& words, const std::vector<std::string>& environment,
                  PeakFrom peak_from, ProcessUsage& usage) {
  if (words.empty()) return false;
  const std::string path = program_path(words[0]);
  if (access(path.c_str(), X_OK) != 0) return false;
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  int gate[2];
  if (pipe2(gate, O_CLOEXEC) != 0) return false;

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    close(gate[0]);
    close(gate[1]);
    return false;
  }
  if (pid == 0) {
    close(gate[1]);
    start_program(gate[0], path.c_str(), argv.data(), envp.data());
  }
  close(gate[0]);
  // Watched, the process stops once more as it ends, its memory still there:
  // its own peak is read then. The gate opens either way.
  const bool watched = peak_from == PeakFrom::own_account_at_end &&
                       ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL) == 0;
  close(gate[1]);
  long peak_at_end = -1;
  int status = 0;
  rusage resources{};
  for (;;) {
    if (wait4(pid, &status, 0, &resources) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WIFSTOPPED(status)) break;
    const int event = status >> 16;
    if (event == PTRACE_EVENT_EXIT) peak_at_end = own_peak_kb(pid);
    // A signal the process was sent goes on to it; a stop of any other kind is ended.
    const int signal = event == 0 ? WSTOPSIG(status) : 0;
    // ptrace takes the signal number in its pointer-sized data argument.
    ptrace(PTRACE_CONT, pid, nullptr,
           reinterpret_cast<void*>(static_cast<long>(signal)));  // NOLINT(performance-no-int-to-ptr)
  }
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  usage.cpu_ms = milliseconds(resources.ru_utime) + milliseconds(resources.ru_stime);
  usage.wall_ms = elapsed.count();
  usage.peak_kb = watched && peak_at_end >= 0 ? peak_at_end : resources.ru_maxrss;
  usage.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

}  // namespace bench
