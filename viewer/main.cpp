/*
 * Powers on the PC first, then runs the viewer; its return ends main with 0.
 */
#include "pc/power_on.h"
#include "viewer/viewer.h"

int main() {
  pc::power_on("viewer");
  run_viewer();
}
