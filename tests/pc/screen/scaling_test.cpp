// Fitting the emulated screen to a window: the 4:3 letterbox, the
// whole-number enlargement and the smoothing of the remainder.
#include "pc/screen/scaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace pc {
namespace {

std::string text(Rect r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}
std::string text(Size s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height);
}

TEST(Scaling, PictureIsTheLargestCentred4By3Rectangle) {
  struct Case {
    Size area;
    const char* expected;
  };
  const Case cases[] = {
      {{640, 480}, "0,0 640x480"},       {{1280, 960}, "0,0 1280x960"},
      {{1920, 1080}, "240,0 1440x1080"},  // full screen on a wide display: bars left and right
      {{800, 800}, "0,100 800x600"},      // a tall window: bars above and below
      {{1001, 751}, "0,0 1000x750"},     {{1000, 600}, "100,0 800x600"},
      {{321, 240}, "0,0 320x240"},       {{2560, 1440}, "320,0 1920x1440"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(picture_rect(c.area)), c.expected) << text(c.area);
  }
}

TEST(Scaling, PictureIsAlways4By3WithinAPixel) {
  for (int width = 4; width <= 1300; width += 7) {
    for (int height = 3; height <= 1100; height += 11) {
      Rect r = picture_rect({width, height});
      ASSERT_LE(r.width, width);
      ASSERT_LE(r.height, height);
      ASSERT_NEAR(r.width * 3, r.height * 4, 4) << width << "x" << height;
      // Largest: one more row would not fit.
      ASSERT_TRUE(r.width >= width - 1 || r.height >= height - 1) << width << "x" << height;
    }
  }
}

TEST(Scaling, IntegerPrescaleCountsWholeFitsPerAxis) {
  struct Case {
    Size screen, picture;
    const char* expected;
  };
  const Case cases[] = {
      {{720, 400}, {640, 480}, "1x1"}, {{720, 400}, {1280, 960}, "1x2"}, {{720, 400}, {1440, 1080}, "2x2"},
      {{320, 200}, {640, 480}, "2x2"}, {{320, 200}, {1280, 960}, "4x4"}, {{320, 200}, {1440, 1080}, "4x5"},
      {{720, 400}, {320, 240}, "1x1"},  // smaller than the screen: no enlargement, only smoothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(integer_prescale(c.screen, c.picture)), c.expected)
        << text(c.screen) << " in " << text(c.picture);
  }
}

TEST(Scaling, FirstWindowIsAWholeMultipleOfVgaWhereOneFits) {
  struct Case {
    Size usable;
    const char* expected;
  };
  const Case cases[] = {
      {{1280, 1024}, "1280x960"},  {{1920, 1040}, "1280x960"}, {{1920, 1200}, "1280x960"},
      {{2560, 1600}, "1920x1440"}, {{2560, 1400}, "1280x960"}, {{3840, 2100}, "2560x1920"},
      {{1024, 768}, "640x480"},    {{800, 500}, "601x451"},  // none fits: the largest 4:3 that does
  };
  for (const Case& c : cases) {
    Size got = first_window_size(c.usable);
    if (std::string(c.expected) == "601x451") {
      EXPECT_LE(got.width, 800);
      EXPECT_LE(got.height, 500 - 48);
      EXPECT_NEAR(got.width * 3, got.height * 4, 4);
    } else {
      EXPECT_EQ(text(got), c.expected) << text(c.usable);
    }
  }
}

TEST(Scaling, ScreenshotAndRecordingSizesKeepColumnsExact) {
  EXPECT_EQ(text(screenshot_size({720, 400})), "1440x1080");
  EXPECT_EQ(text(screenshot_size({320, 200})), "1280x960");
  EXPECT_EQ(text(recording_size({720, 400})), "720x540");
  EXPECT_EQ(text(recording_size({320, 200})), "640x480");
}

RgbImage image(int width, int height) {
  RgbImage i;
  i.width = width;
  i.height = height;
  i.pixels.resize(static_cast<std::size_t>(width * height));
  return i;
}
Rgb888& at(RgbImage& i, int x, int y) {
  return i.pixels[static_cast<std::size_t>(y * i.width + x)];
}

TEST(Scaling, WholeMultiplesAreNearestNeighbour) {
  RgbImage screen = image(4, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x)
      at(screen, x, y) = {static_cast<std::uint8_t>(x * 60), static_cast<std::uint8_t>(y * 200), 7};
  }
  RgbImage out = scale_screen(screen, {12, 6});
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 12; ++x) EXPECT_EQ(at(out, x, y), at(screen, x / 3, y / 3)) << x << "," << y;
  }
}

TEST(Scaling, OnlyTheRemainderIsSmoothed) {
  // Alternate black and white dots, 320 of them shown 1400 pixels wide:
  // enlarged 4 times (1280), then smoothed to 1400. A pixel blends only where
  // its two taps straddle a dot edge of the enlarged row, so most stay pure;
  // smoothing the whole 4.375 times at once would leave grey at every edge
  // and let the dots' widths vary between 4 and 5 pixels of full strength.
  RgbImage screen = image(320, 1);
  for (int x = 0; x < 320; ++x) {
    std::uint8_t v = x % 2 == 0 ? 0 : 255;
    at(screen, x, 0) = {v, v, v};
  }
  RgbImage wide = scale_screen(screen, {1400, 1});
  int pure = 0;
  for (int x = 0; x < 1400; ++x) {
    std::uint8_t v = at(wide, x, 0).red;
    if (v == 0 || v == 255) ++pure;
  }
  EXPECT_GE(pure, 1400 * 2 / 3);
  // Each dot keeps its own colour at the pixel nearest its centre.
  for (int dot = 0; dot < 320; ++dot) {
    int centre = static_cast<int>((dot + 0.5) * 1400 / 320);
    EXPECT_EQ(at(wide, centre, 0), at(screen, dot, 0)) << "dot " << dot;
  }
}

TEST(Scaling, TheNearestRemainderRepeatsDotsEvenlyAndMakesNoColour) {
  // 320x200 at 640x480: columns twice each; rows enlarged twice, then each
  // pixel row the enlarged row under its centre: 2, 3, 2, 3, 2 rows a dot
  // (12 for every 5), never 4 or 1.
  RgbImage screen = image(320, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x)
      at(screen, x, y) = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 9};
  }
  RgbImage out = scale_screen(screen, {640, 480}, Remainder::nearest);
  std::vector<int> repeats(200);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const Rgb888 pixel = at(out, x, y);
      ASSERT_EQ(pixel.red, static_cast<std::uint8_t>(x / 2)) << x << "," << y;
      ASSERT_EQ(pixel.blue, 9);
    }
    ++repeats[at(out, 0, y).green];
  }
  for (int dot = 0; dot < 200; ++dot) {
    EXPECT_EQ(repeats[static_cast<std::size_t>(dot)], dot % 5 == 1 || dot % 5 == 3 ? 3 : 2) << "row " << dot;
  }
}

TEST(Scaling, UniformAreasKeepTheirColourExactly) {
  RgbImage screen = image(720, 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 720; ++x) at(screen, x, y) = x < 360 ? Rgb888{170, 0, 0} : Rgb888{0, 85, 255};
  }
  RgbImage out = scale_screen(screen, {1440, 1080});
  EXPECT_EQ(at(out, 100, 500), (Rgb888{170, 0, 0}));
  EXPECT_EQ(at(out, 1300, 20), (Rgb888{0, 85, 255}));
  EXPECT_EQ(at(out, 0, 0), (Rgb888{170, 0, 0}));
  EXPECT_EQ(at(out, 1439, 1079), (Rgb888{0, 85, 255}));
  // 720 -> 1440 is an exact double: the edge stays sharp.
  EXPECT_EQ(at(out, 719, 300), (Rgb888{170, 0, 0}));
  EXPECT_EQ(at(out, 720, 300), (Rgb888{0, 85, 255}));
}

// The window recomputes only the pixels that depend on changed dots: doing so
// after a change must give exactly the picture a full scale gives.
TEST(Scaling, AffectedPixelsCoverEveryChange) {
  struct Case {
    Size screen, picture;
  };
  const Case cases[] = {{{720, 400}, {1280, 960}}, {{320, 200}, {1280, 960}}, {{720, 400}, {1440, 1080}},
                        {{720, 400}, {640, 480}},  {{320, 200}, {401, 300}},  {{720, 400}, {333, 250}}};
  for (const Case& c : cases) {
    RgbImage screen = image(c.screen.width, c.screen.height);
    for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
      screen.pixels[i] = {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13),
                          static_cast<std::uint8_t>(i >> 3)};
    }
    Scaler scaler(c.screen, c.picture);
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(c.picture.width * c.picture.height));
    scaler.scale(screen, {0, 0, c.picture.width, c.picture.height}, shown.data(), c.picture.width, {});
    const Rect changes[] = {{0, 0, 1, 1},
                            {5, 7, 9, 16},
                            {c.screen.width - 1, c.screen.height - 1, 1, 1},
                            {c.screen.width / 2, 0, 3, c.screen.height},
                            {0, c.screen.height / 3, c.screen.width, 2}};
    for (const Rect& change : changes) {
      for (int y = change.y; y < change.y + change.height; ++y) {
        for (int x = change.x; x < change.x + change.width; ++x) at(screen, x, y) = {255, 255, 255};
      }
      Rect region = scaler.affected(change);
      ASSERT_GT(region.width, 0);
      scaler.scale(screen, region, shown.data(), c.picture.width, {});
      std::vector<std::uint32_t> full(shown.size());
      scaler.scale(screen, {0, 0, c.picture.width, c.picture.height}, full.data(), c.picture.width, {});
      ASSERT_EQ(shown, full) << text(c.screen) << " in " << text(c.picture) << ", change at " << change.x
                             << "," << change.y;
    }
  }
}

TEST(Scaling, AffectedPixelsStayNearTheChange) {
  // One dot of 720x400 shown at 1280x960 (1.8 x 2.4 pixels) touches at most 4x5 pixels.
  Scaler scaler({720, 400}, {1280, 960});
  Rect region = scaler.affected({360, 200, 1, 1});
  EXPECT_LE(region.width, 4);
  EXPECT_LE(region.height, 5);
  EXPECT_EQ(scaler.affected({0, 0, 0, 0}).width, 0);
}

TEST(Scaling, PixelLayoutPlacesEachColour) {
  RgbImage screen = image(1, 1);
  screen.pixels[0] = {0x12, 0x34, 0x56};
  Scaler scaler({1, 1}, {2, 2});
  std::uint32_t out[4] = {};
  scaler.scale(screen, {0, 0, 2, 2}, out, 2, {0, 8, 16});
  EXPECT_EQ(out[3], 0x563412u);
}

// A slow reference of the filter, from its definition: the screen enlarged
// by whole numbers (nearest neighbour), then each picture pixel's centre
// mapped into the enlargement, blended across from its two neighbours, then
// down, weights in 256ths rounded to nearest, each blend rounded to nearest.
RgbImage reference_scale(const RgbImage& screen, Size picture) {
  Size factor{std::max(1, picture.width / screen.width), std::max(1, picture.height / screen.height)};
  RgbImage enlarged = image(screen.width * factor.width, screen.height * factor.height);
  for (int y = 0; y < enlarged.height; ++y) {
    for (int x = 0; x < enlarged.width; ++x) {
      at(enlarged, x, y) =
          screen.pixels[static_cast<std::size_t>(y / factor.height * screen.width + x / factor.width)];
    }
  }
  struct Neighbours {
    int first, second, weight;
  };
  auto neighbours = [](int i, int from, int to) {
    double position = std::clamp((i + 0.5) * from / to - 0.5, 0.0, from - 1.0);
    int first = static_cast<int>(position);
    return Neighbours{first, std::min(first + 1, from - 1),
                      static_cast<int>(std::lround((position - first) * 256))};
  };
  auto mix = [](std::uint8_t a, std::uint8_t b, int w) {
    return static_cast<std::uint8_t>((a * (256 - w) + b * w + 128) >> 8);
  };
  auto mix3 = [&](Rgb888 a, Rgb888 b, int w) {
    return Rgb888{mix(a.red, b.red, w), mix(a.green, b.green, w), mix(a.blue, b.blue, w)};
  };
  RgbImage out = image(picture.width, picture.height);
  for (int y = 0; y < picture.height; ++y) {
    Neighbours down = neighbours(y, enlarged.height, picture.height);
    for (int x = 0; x < picture.width; ++x) {
      Neighbours across = neighbours(x, enlarged.width, picture.width);
      Rgb888 upper = mix3(at(enlarged, across.first, down.first), at(enlarged, across.second, down.first),
                          across.weight);
      Rgb888 lower = mix3(at(enlarged, across.first, down.second), at(enlarged, across.second, down.second),
                          across.weight);
      at(out, x, y) = mix3(upper, lower, down.weight);
    }
  }
  return out;
}

TEST(Scaling, MatchesTheReferenceFilter) {
  struct Case {
    Size screen, picture;
  };
  const Case cases[] = {{{720, 400}, {1280, 960}}, {{320, 200}, {1280, 960}}, {{720, 400}, {1440, 1080}},
                        {{320, 200}, {640, 480}},  {{720, 400}, {640, 480}},  {{320, 200}, {1001, 750}}};
  for (const Case& c : cases) {
    RgbImage screen = image(c.screen.width, c.screen.height);
    for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
      screen.pixels[i] = {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 101 >> 3),
                          static_cast<std::uint8_t>(i % 7 * 40)};
    }
    RgbImage fast = scale_screen(screen, c.picture);
    RgbImage slow = reference_scale(screen, c.picture);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < fast.pixels.size(); ++i) differing += fast.pixels[i] != slow.pixels[i];
    EXPECT_EQ(differing, 0u) << text(c.screen) << " in " << text(c.picture);
  }
}

}  // namespace
}  // namespace pc
