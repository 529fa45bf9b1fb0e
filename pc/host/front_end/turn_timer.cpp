// The turn timer (turn_timer.h): a POSIX timer on the monotonic clock, whose
// signal (SIGALRM) goes to the program's thread and lowers the turn gate
// (turn_gate.h) there. The web build has no such timer.
#include "pc/host/front_end/turn_timer.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <ctime>

#include "pc/host/front_end/turn_gate.h"

#if !defined(__EMSCRIPTEN__)
#include <pthread.h>
#include <unistd.h>
#endif

namespace pc {

TurnGate TheTurnGate;

#if defined(__EMSCRIPTEN__)

bool turn_at_host_time(std::chrono::steady_clock::time_point) {
  return false;
}

bool turn_after_passes(std::uint32_t passes) {
  TheTurnGate.passes_left = std::max<std::uint32_t>(passes, 1);
  TheTurnGate.front_end_timed = true;
  return true;
}

void turn_at_next_pass() {
  TheTurnGate.front_end_due.store(true, std::memory_order_relaxed);
  TheTurnGate.due_us.store(0, std::memory_order_relaxed);
}

#else

namespace {

constexpr int TURN_SIGNAL = SIGALRM;

bool TimerMade = false;
bool TimerFailed = false;
bool TimerArmed = false;
timer_t Timer{};

void on_turn_signal(int) {
  TheTurnGate.front_end_due.store(true, std::memory_order_relaxed);
  TheTurnGate.due_us.store(0, std::memory_order_relaxed);
}

bool make_timer() {
  struct sigaction action {};
  action.sa_handler = on_turn_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (::sigaction(TURN_SIGNAL, &action, nullptr) != 0) return false;
  // A mask inherited with the signal blocked would keep the gate shut for good.
  sigset_t turn_signal;
  sigemptyset(&turn_signal);
  sigaddset(&turn_signal, TURN_SIGNAL);
  if (::pthread_sigmask(SIG_UNBLOCK, &turn_signal, nullptr) != 0) return false;
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = TURN_SIGNAL;
  // The C library's name for sigev_notify_thread_id: the thread that made the
  // timer (the program's) takes its signal, not one of a library's own.
  event._sigev_un._tid = ::gettid();
  return ::timer_create(CLOCK_MONOTONIC, &event, &Timer) == 0;
}

// An expiry of {0, 0} stops the timer.
bool set_timer(const timespec& at) {
  const itimerspec setting{{0, 0}, at};
  const bool set = ::timer_settime(Timer, TIMER_ABSTIME, &setting, nullptr) == 0;
  TimerArmed = set && (at.tv_sec != 0 || at.tv_nsec != 0);
  return set;
}

}  // namespace

bool turn_at_host_time(std::chrono::steady_clock::time_point when) {
  if (!TimerMade && !TimerFailed) {
    TimerMade = make_timer();
    TimerFailed = !TimerMade;
  }
  // The steady clock is the monotonic clock: its count is the timer's time.
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  const auto nanoseconds = std::max<std::int64_t>(since, 1);  // 0 would stop the timer
  const bool set = TimerMade && set_timer({static_cast<time_t>(nanoseconds / 1'000'000'000),
                                           static_cast<long>(nanoseconds % 1'000'000'000)});
  // Without the timer the gate must stay open: the front end counts the passes.
  TheTurnGate.front_end_timed = set;
  return set;
}

bool turn_after_passes(std::uint32_t) {
  return false;
}

void turn_at_next_pass() {
  if (TimerArmed) set_timer({0, 0});
  TheTurnGate.front_end_due.store(true, std::memory_order_relaxed);
  TheTurnGate.due_us.store(0, std::memory_order_relaxed);
}

#endif

}  // namespace pc
