// A program in a pseudo-terminal behind a simulated slow link, for the
// terminal front end's tests and benchmarks.
//
// The program runs on the slave side (its controlling terminal, of the size
// asked). Everything it writes is taken from the master at once into the
// link, whose buffer takes whatever comes, as an SSH connection's socket
// buffers do, and the link hands it on to the terminal at the far end at a
// fixed rate: 125,000 bytes a second is 1 Mbit/s. That terminal reads the
// bytes in order; where it answers, a primary device attributes query
// (CSI c) is answered (CSI ? 62 ; 22 c) when the terminal reads it, and the
// answer reaches the program's terminal a round trip later, whether the
// program still reads it or not: what it leaves unread there a shell would
// take as typed.
//
// Keys are typed once the terminal has read a given number of bytes or a
// given time has passed; the run then measures how many bytes the terminal
// reads, and for how long, until it reads a given text (the key's effect)
// and until the program has ended and the terminal has read all it wrote.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace slow_link {

struct LinkRun {
  std::vector<std::string> arguments;              // the program and its arguments
  std::map<std::string, std::string> environment;  // added to the program's own
  int columns = 80;
  int rows = 50;
  double bytes_per_second = 125000;
  bool answers = true;                      // the terminal answers device attributes queries
  std::chrono::milliseconds round_trip{0};  // from the terminal's answer to the program's side
  // The keys, typed when the terminal has read `type_after_bytes` or when
  // `type_after` has passed since the start, whichever comes first.
  std::string keys;
  std::uint64_t type_after_bytes = UINT64_MAX;
  std::chrono::milliseconds type_after = std::chrono::hours(24);
  std::string effect;  // the text the terminal reads that shows the keys' effect
  // The longest the run may take; then the program is killed.
  std::chrono::milliseconds limit = std::chrono::seconds(60);
};

struct LinkResult {
  bool started = false;
  bool killed = false;              // `limit` passed
  int exit_status = -1;             // the program's, or 128 + the signal that ended it
  std::string read;                 // all the terminal read, in order
  std::uint64_t typed_at_byte = 0;  // what the terminal had read when the keys were typed
  bool typed = false;
  // From the keys typed: until the terminal had read the effect, and until
  // the program had ended and the terminal had read everything.
  std::optional<std::uint64_t> bytes_to_effect;
  std::optional<double> ms_to_effect;
  std::optional<std::uint64_t> bytes_to_end;
  std::optional<double> ms_to_end;
  int queries_answered = 0;
  // What waited unread in the program's terminal when it had ended and the
  // link was quiet: answers the program did not take, keys it did not read.
  std::string left_unread;
  std::uint64_t most_in_link = 0;  // the most bytes the link held at once
};

LinkResult run_behind_link(const LinkRun& run);

}  // namespace slow_link
