// The automaton's closing screen: 19 rows of 80 cells, 3,040 bytes (of which
// the program shows 3,000), compiled at build time from closing_screen.txt.
#pragma once

#include "console/display.h"

extern const ScreenImage CLOSING_SCREEN;
