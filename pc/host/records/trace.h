// The hardware trace (PC_TRACE): one line per event, the machine clock in
// milliseconds with three decimals, a space, the event. Numbers are decimal
// except modes, shapes, characters and scan codes (hex, two or four digits).
//
//   mode 03 | mode 13          font 8x8            cursor-shape 2607
//   dac-read R r g b           dac-write R r g b   pause MS
//   key CC SS                  break               copy-text N
//   file-open "PATH" E         file-read N D E     file-close E
//   stdout "TEXT"              exit C
//
// Quoted texts escape backslash and double quote with a backslash, and every
// byte outside 20h-7Eh as \xHH. They are the program's bytes (CP437): a
// file-open's PATH is the name the program gave, not the host's UTF-8 name
// (the host's café.pcx opens as "caf\x82.pcx").
//
// Lines are collected in memory and written in large blocks; trace_close
// writes the rest, and runs by itself when the process ends through exit() or
// a return from main. A trace not written in full is reported as lost output
// (report_lost_output, pc/host/run/run_state.h): "PC_TRACE: could not write PATH: REASON".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "pc/host/run/quoting.h"

namespace pc {

// The run's trace file.
struct TraceFile {
  std::FILE* file = nullptr;
  std::string path;
  std::string pending;  // lines not written yet
  int write_errno = 0;  // of the first write that failed, 0 while none has
};

// Opens the trace file (truncating it); false with the reason in `error` on
// failure: `cannot open "PATH": REASON` (power_on puts "PC_TRACE: " in front).
bool trace_open(const std::string& path, std::string& error);
bool tracing();
// Writes one event line at the current machine clock.
void trace_event(std::string_view event);
void trace_close();

}  // namespace pc
