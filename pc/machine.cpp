#include "pc/machine.h"

#include <unistd.h>

#include "pc/power_on.h"
#include "pc/run_state.h"
#include "pc/trace.h"

namespace pc {

Machine TheMachine;

void reset_machine_for_test() {
  for (const auto& [handle, descriptor] : machine().dos.open_files) ::close(descriptor);
  trace_close();
  machine() = Machine{};
  run() = RunState{};
  want_turn_at(0);  // the first console call takes a turn, as after power-on
}

}  // namespace pc
