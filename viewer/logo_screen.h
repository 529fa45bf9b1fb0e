// The viewer's logo screen: 25 rows of 80 cells, 4,000 bytes, compiled at
// build time from logo_screen.txt.
#pragma once

#include "console/display.h"

extern const ScreenImage LOGO_SCREEN;
