#include "bench/process/measured_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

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

// In the forked copy: only system calls from here on, no allocation.
[[noreturn]] void start_program(const char* path, char* const* argv, char* const* envp) {
  // 5: reset the peak resident size to what is resident now.
  const int clear_refs = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (clear_refs < 0 || write(clear_refs, "5", 1) != 1) _exit(126);
  close(clear_refs);
  const int null_in = open("/dev/null", O_RDONLY);
  const int null_out = open("/dev/null", O_WRONLY);
  if (null_in < 0 || null_out < 0 || dup2(null_in, 0) < 0 || dup2(null_out, 1) < 0 || dup2(null_out, 2) < 0)
    _exit(126);
  execve(path, argv, envp);
  _exit(127);
}

}  // namespace

std::vector<std::string> host_environment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  return environment;
}

bool run_measured(const std::vector<std::string>& words, const std::vector<std::string>& environment,
                  ProcessUsage& usage) {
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

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) start_program(path.c_str(), argv.data(), envp.data());
  int status = 0;
  rusage resources{};
  while (wait4(pid, &status, 0, &resources) < 0) {
    if (errno != EINTR) return false;
  }
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  usage.cpu_ms = milliseconds(resources.ru_utime) + milliseconds(resources.ru_stime);
  usage.wall_ms = elapsed.count();
  usage.peak_kb = resources.ru_maxrss;
  usage.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

}  // namespace bench
