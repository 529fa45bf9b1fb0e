#include "automaton/automaton.h"
#include "console/console.h"
#include "pc/power_on.h"

int main() {
  pc::power_on("automaton");
  console_start();
  run_automaton();
}
