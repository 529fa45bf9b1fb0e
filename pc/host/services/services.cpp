// What the services reach of the run (services.h): the turn gate and the
// turns, the host's ending signals, and the way out that every end of the
// process takes.
#include "pc/host/services/services.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/host/front_end/front_end.h"
#include "pc/host/front_end/turn_timer.h"
#include "pc/host/keys/key_feeder.h"
#include "pc/host/keys/keyboard.h"
#include "pc/host/records/dump.h"
#include "pc/host/records/recording.h"
#include "pc/host/records/trace.h"
#include "pc/host/run/run_state.h"
#include "pc/host/run/settings.h"
#include "pc/host/services/clock.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"

namespace pc {

namespace {

// The host's signals that end the run, with how the line names them. SIGINT
// is Ctrl+C in the shell of a run that has no terminal front end (the
// terminal takes SIGINT as Ctrl-Break for itself); SIGQUIT (kill -QUIT, or
// Ctrl+Backslash in such a shell) ends the run as SIGTERM does, with no core
// dump. The handler only notes the signal and writes a byte into the pipe
// that the front ends' waits watch; the run ends on the program's thread
// (end_if_host_signalled).
struct HostEndingSignal {
  int number;
  const char* name;
};
constexpr HostEndingSignal HOST_ENDING_SIGNALS[] = {
    {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP (hang-up)"}, {SIGINT, "SIGINT"}, {SIGQUIT, "SIGQUIT"}};
volatile std::sig_atomic_t HostSignal = 0;

void on_host_signal(int number) {
  const int saved_errno = errno;
  if (HostSignal == 0) HostSignal = number;                // the first one decides the status
  TheTurnGate.due_us.store(0, std::memory_order_relaxed);  // seen at the next console call
  wake_host_signal_waits();
  errno = saved_errno;
}

// The host side of the program's standard output: DOS line ends become the
// host's, and what is not ASCII stays as written. A closed pipe or a full
// device loses the output, not the run's exit status (SIGPIPE is ignored:
// see ignore_broken_pipes).
void hand_over_standard_output(const std::string& text) {
  std::string host;
  host.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    host += text[i];
  }
  std::fflush(stdout);
  for (std::size_t at = 0; at < host.size();) {
    const ssize_t written = ::write(STDOUT_FILENO, host.data() + at, host.size() - at);
    if (written > 0) {
      at += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      // A reader that has gone (`| head`) wants no more; anything else is said.
      if (written < 0 && errno != EPIPE) {
        say(std::string("standard output: could not write: ") + std::strerror(errno));
      }
      return;
    }
  }
}

// The way out, in steps; a stop that comes while one runs (the display lost
// while the window draws its last frame, a signal while a window stays on its
// last screen) finishes the rest, with the status of the end already under
// way. Everything the run leaves behind (trace, dump, the program's standard
// output, the lines on standard error) is written before a window that stays
// on its last screen waits for the user, so nothing depends on that key.
// `program_ended`: the program's own end.
[[noreturn]] void shut_down(int exit_code, const std::string& host_line, bool program_ended) {
  RunState& state = run();
  Machine& m = machine();
  if (state.stage == ShutDownStage::running) {
    state.stage = ShutDownStage::leaving;
    state.exit_code = exit_code;
    turn_at_next_pass();  // the turn timer stopped: no signal comes while the run ends
    clock_refresh();      // the moment of the end, for the trace's last line, the recording and the dump
    trace_event("exit " + std::to_string(exit_code));
    std::string failure;
    if (!recording_finish(failure)) report_lost_output(failure);
    state.front_end->leave(m, exit_code);
  }
  if (state.stage == ShutDownStage::leaving) {
    state.stage = ShutDownStage::written;
    for (const std::string& line : state.lost_lines) say(line);
    trace_close();
    if (!state.settings.dump_directory.empty()) {
      for (const std::string& lost : write_dump(m, state.exit_code, state.settings.dump_directory)) {
        report_lost_output("PC_DUMP: " + lost);
      }
    }
    hand_over_standard_output(m.standard_output);
  }
  if (!host_line.empty()) say(host_line);
  std::fflush(stderr);
  if (state.stage == ShutDownStage::written && program_ended) {
    state.stage = ShutDownStage::staying;
    state.front_end->stay_on_last_screen(m);
  }
  // Lost records fail the run, after the program's own end.
  std::_Exit(state.output_lost ? EXIT_LOST_OUTPUT : state.exit_code);
}

}  // namespace

void install_front_end(std::unique_ptr<FrontEnd> front_end) {
  run().front_end_wants_turns = front_end->wants_turns();
  run().front_end = std::move(front_end);
  want_turn_at(0);
}
void ignore_broken_pipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

void watch_host_signals() {
  if (!open_host_signal_pipe()) return;
  for (const auto& [number, name] : HOST_ENDING_SIGNALS) {
    struct sigaction current {};
    ::sigaction(number, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;  // started so (nohup): it stays ignored
    struct sigaction action {};
    action.sa_handler = on_host_signal;
    // Kept for later signals too: a hang-up often comes twice (from the
    // terminal, then from the shell), and the second must not cut the way out short.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
  }
}

void end_if_host_signalled() {
  const int number = HostSignal;
  if (number == 0) [[likely]]
    return;
  std::string name;
  for (const HostEndingSignal& signal : HOST_ENDING_SIGNALS) {
    if (signal.number == number) name = signal.name;
  }
  host_ending(128 + number, "ended by " + name);
}

void take_turn() {
  RunState& state = run();
  // A recording looks at every pass (it keeps its own pace by the clock); so
  // does a front end that counts the passes itself.
  const bool every_pass = recording().on || (state.front_end_wants_turns && !TheTurnGate.front_end_timed);
  TheTurnGate.due_us.store(every_pass ? 0 : TurnGate::NEVER, std::memory_order_relaxed);
  // A timed front end's turn is due when the timer (or a wait) said so; a
  // counting one's at every pass, and the timer's first signal is news.
  bool front_end_due = true;
  if (TheTurnGate.front_end_timed) {
    front_end_due = TheTurnGate.front_end_due.exchange(false);
  } else {
    TheTurnGate.front_end_due.store(false, std::memory_order_relaxed);
  }
  // After the gate is set: a signal that came before the store is seen here,
  // one after it lowers the gate again.
  end_if_host_signalled();
  if (front_end_due) state.front_end->turn(machine(), Keyboard(machine()));
  recording_turn(recording());
}

void power_off(std::uint8_t exit_code) {
  shut_down(exit_code, "", true);
}

void machine_stop(int status, const std::string& line) {
  shut_down(status, line, false);
}

void host_ending(int status, const std::string& line) {
  shut_down(status, line, false);
}

namespace {

// The front ends' way out (end_run, front_end.h) is the host ending, from
// the process's start: a display lost while the window opens ends the run
// as one lost later does.
[[maybe_unused]] const bool FRONT_ENDS_END_THE_RUN =
    (set_run_ending({host_ending, end_if_host_signalled}), true);

}  // namespace

void reset_machine_for_test() {
  for (const auto& [handle, descriptor] : machine().dos.open_files) ::close(descriptor);
  trace_close();
  machine() = Machine{};
  run() = RunState{};
  key_feeder_start(KeyScript{});
  recording() = Recording{};
  turn_at_next_pass();
  TheTurnGate.front_end_timed = false;
  TheTurnGate.passes_left = 1;
  want_turn_at(0);  // the first console call takes a turn, as after power-on
}

}  // namespace pc
