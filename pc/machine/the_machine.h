// The one machine of this process, mutable, for the services that run it
// (the BIOS, DOS, the VGA's ports, the console, the run's host side). Every
// service reaches it on every call, so it is a plain global behind an
// inline accessor.
//
// The front ends draw the machine they are handed (const) and change it only
// through their keyboard handle: they are compiled with PC_FRONT_END, and
// this header refuses them (scripts/check-layers checks every object's
// includes too).
#pragma once

#if defined(PC_FRONT_END)
#error "a front end reaches the machine only through what it is handed (pc/host/front_end/front_end.h)"
#endif

#include "pc/machine/machine.h"

namespace pc {

extern Machine TheMachine;
inline Machine& machine() {
  return TheMachine;
}

}  // namespace pc
