/*
 * Powers on the machine, then runs the automaton.
 */
#include "automaton/automaton.h"
#include "pc/power_on/power_on.h"

int main(int argc, char** argv) {
  pc::power_on("automaton", argc, argv);
  // Never returns: code placed after it would not run.
  run_automaton();
}
