// Ctrl+F5 screenshots: their names and their shape.
#include "pc/screen/screenshot.h"

#include <gtest/gtest.h>

#include "pc/screen/scaling.h"

namespace pc {
namespace {

TEST(Screenshot, NameHasTheProgramAndTheTime) {
  std::tm time{};
  // tm_year counts from 1900 and tm_mon from 0, so 11 is December and must read 12 in the name.
  time.tm_year = 2026 - 1900;
  time.tm_mon = 11;
  time.tm_mday = 22;
  // One-digit hour, minute and second check the zero padding: 9, 5, 7 give 090507.
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 7;
  EXPECT_EQ(screenshot_name("viewer", time), "viewer-20261222-090507.png");
  EXPECT_EQ(screenshot_name("automaton", time), "automaton-20261222-090507.png");
}

TEST(Screenshot, PictureIs4By3) {
  for (Size screen : {Size{720, 400}, Size{320, 200}}) {
    Size shot = screenshot_size(screen);
    // The ratio is cross-multiplied to stay in whole numbers.
    EXPECT_EQ(shot.width * 3, shot.height * 4);
    EXPECT_EQ(shot.width % screen.width, 0);
  }
}

}  // namespace
}  // namespace pc
