/*
 * Powers the machine on before the automaton, which never returns here.
 */
#include "automaton/automaton.h"
#include "pc/power_on.h"

int main() {
  pc::power_on("automaton");
  run_automaton();
}
