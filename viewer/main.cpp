/*
 * Passes the command line to power-on, then runs the viewer.
 */
#include "pc/power_on/power_on.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
  pc::power_on("viewer", argc, argv);
  // If this returns, main implicitly returns 0.
  run_viewer();
}
