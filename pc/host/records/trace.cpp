// The hardware trace: event lines, collected in memory and written in blocks.
//
// A whole run can trace some ten thousand events (a palette fade writes DAC
// registers at every step), so an event costs one append to a buffer; the
// file sees a write per 64 KiB and one at the end.
#include "pc/host/records/trace.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/host/run/host_clock.h"
#include "pc/host/run/run_state.h"

namespace pc {
namespace {

constexpr std::size_t WRITE_BLOCK_BYTES = 65536;

// The run's one trace file.
TraceFile TheTraceFile;

// The line of `event` at `machine_us`: the machine time in milliseconds
// with three decimals, from its whole microseconds.
void append_line(std::string& out, std::uint64_t machine_us, std::string_view event) {
  char number[24];
  const std::uint64_t thousandths = machine_us % 1000;
  char* end = std::to_chars(number, number + sizeof number - 4, machine_us / 1000).ptr;
  *end++ = '.';
  *end++ = static_cast<char>('0' + thousandths / 100);
  *end++ = static_cast<char>('0' + thousandths / 10 % 10);
  *end++ = static_cast<char>('0' + thousandths % 10);
  out.append(number, end);
  out += ' ';
  out += event;
  out += '\n';
}

void write_pending(TraceFile& trace_file) {
  if (trace_file.pending.empty()) return;
  errno = 0;
  if (std::fwrite(trace_file.pending.data(), 1, trace_file.pending.size(), trace_file.file) !=
          trace_file.pending.size() &&
      trace_file.write_errno == 0) {
    trace_file.write_errno = errno != 0 ? errno : EIO;
  }
  trace_file.pending.clear();
}

}  // namespace

bool trace_open(const std::string& path, std::string& error) {
  trace_close();
  std::FILE* file = std::fopen(path.c_str(), "wbe");  // not left open for a program started in its place
  if (file == nullptr) {
    error = "cannot open " + trace_quote(path) + ": " + std::strerror(errno);
    return false;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);  // the pending buffer is the only one
  // Once, at the first open: a run that ends through exit() still writes the rest.
  static const bool closes_at_exit = std::atexit(trace_close) == 0;
  (void)closes_at_exit;
  TraceFile& trace_file = TheTraceFile;
  trace_file.file = file;
  trace_file.path = path;
  trace_file.pending.reserve(WRITE_BLOCK_BYTES + 256);
  trace_file.write_errno = 0;
  return true;
}

bool tracing() {
  return TheTraceFile.file != nullptr;
}

void trace_event(std::string_view event) {
  TraceFile& trace_file = TheTraceFile;
  if (trace_file.file == nullptr) return;
  clock_refresh();
  append_line(trace_file.pending, clock_us(), event);
  if (trace_file.pending.size() >= WRITE_BLOCK_BYTES) write_pending(trace_file);
}

void trace_close() {
  TraceFile& trace_file = TheTraceFile;
  if (trace_file.file == nullptr) return;
  write_pending(trace_file);
  if (std::fclose(trace_file.file) != 0 && trace_file.write_errno == 0) trace_file.write_errno = errno;
  trace_file.file = nullptr;
  if (trace_file.write_errno != 0) {
    report_lost_output("PC_TRACE: could not write " + trace_file.path + ": " +
                       std::strerror(trace_file.write_errno));
  }
}

}  // namespace pc
