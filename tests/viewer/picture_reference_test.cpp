// The viewer's decoder against the per-byte reference (reference_decoder.h):
// the same window and the same source positions, byte for byte, on the
// fixtures and samples at many corners, on random pictures of every shape
// (runs of every length, zero runs, literal stretches, rows near the
// buffer's end and across the window's end) and on rows that start in the
// buffer's last bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/display.h"
#include "tests/viewer/decoder_choice.h"
#include "tests/viewer/picture_fixtures.h"
#include "tests/viewer/reference_decoder.h"
#include "tools/pcx/sample_pictures.h"
#include "viewer/picture.h"
#include "viewer/viewer.h"

namespace {

using picture_fixtures::Bytes;
using reference_decoder::Window;

constexpr std::size_t LOADED_BYTES = 65000;

// A PictureBuffer of exactly 65,500 zero-filled bytes (so the sanitizer
// build reports any read past it) with at most the file's first 65,000.
std::unique_ptr<std::uint8_t[]> loaded_buffer(const Bytes& file) {
  auto buffer = std::make_unique<std::uint8_t[]>(PICTURE_BUFFER_BYTES);
  std::copy_n(file.begin(), std::min(file.size(), LOADED_BYTES), buffer.get());
  return buffer;
}

// The first differing window offset, or -1.
long first_difference(const Window& expected) {
  const auto* window = graphics_memory();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (window[i] != expected[i]) return static_cast<long>(i);
  }
  return -1;
}

// The viewer's decoder (each one this machine has) and the reference on the
// same background; the window must come out the same.
void expect_same_picture(const std::uint8_t* buffer, std::uint16_t x, std::uint16_t y,
                         std::uint8_t background, const std::string& what) {
  Window expected;
  expected.fill(background);
  reference_decoder::draw_picture(x, y, buffer, expected);
  for (const bool wide : decoder_choice::wide_or_not()) {
    const decoder_choice::Use use(wide);
    std::memset(graphics_memory(), background, expected.size());
    draw_picture(x, y, buffer);
    const long at = first_difference(expected);
    EXPECT_EQ(at, -1) << what << " at " << x << "," << y << ", " << decoder_choice::name(wide)
                      << ": window offset " << at << " is " << int{graphics_memory()[at < 0 ? 0 : at]}
                      << ", expected " << int{expected[static_cast<std::size_t>(at < 0 ? 0 : at)]};
  }
}

const std::uint16_t CORNERS[][2] = {{0, 0}, {10, 10}, {319, 199}, {250, 204}, {65535, 65535}, {12345, 40}};

TEST(AgainstTheReference, FixturesAndSamplesAtManyCorners) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const auto& c : picture_fixtures::decode_cases()) files.emplace_back(c.name, c.file);
  for (const auto& sample : pcx::sample_pictures()) files.emplace_back(sample.name, pcx::sample_file(sample));
  for (const auto& [name, file] : files) {
    const auto buffer = loaded_buffer(file);
    for (const auto& corner : CORNERS) expect_same_picture(buffer.get(), corner[0], corner[1], 0xEE, name);
  }
}

// Random pictures: a header with an extent of an interesting or any size,
// then tokens drawn so that every path is taken often: literal stretches of
// every length, runs of 0 to 63 pixels (zero runs often), values C0h-FFh.
struct RandomPicture {
  std::mt19937 random;

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  std::uint8_t byte() { return static_cast<std::uint8_t>(below(256)); }
  std::uint8_t literal() { return static_cast<std::uint8_t>(below(0xC0)); }

  std::uint16_t dimension() {
    static constexpr std::uint16_t SIZES[] = {1,  2,  3,  7,   15,  16,  17,   31,   32,    33,    63,
                                              64, 65, 99, 319, 320, 321, 1000, 4096, 32767, 32768, 65535};
    if (below(8) == 0) return static_cast<std::uint16_t>(below(65536));
    return SIZES[below(static_cast<int>(std::size(SIZES)))];
  }

  Bytes file() {
    const std::uint16_t x_min = below(4) == 0 ? static_cast<std::uint16_t>(below(65536)) : 0;
    const std::uint16_t y_min = below(4) == 0 ? static_cast<std::uint16_t>(below(65536)) : 0;
    const pcx::Extent extent{x_min, y_min, static_cast<std::uint16_t>(x_min + dimension() - 1),
                             static_cast<std::uint16_t>(y_min + dimension() - 1)};
    // Short files, files that end just before or past the buffer's end.
    static constexpr std::size_t LENGTHS[] = {0, 1, 10, 100, 1000, 20000, 64000, 65371, 65372, 65400};
    const std::size_t length = below(3) == 0 ? static_cast<std::size_t>(below(65400))
                                             : LENGTHS[below(static_cast<int>(std::size(LENGTHS)))];
    return pcx::raw_file(extent, tokens(length));
  }

  Bytes tokens(std::size_t length) {
    const int zero_runs = below(4) == 0 ? 30 : 2;  // in a hundred tokens
    const int run_share = below(100);
    Bytes data;
    while (data.size() < length) {
      const int kind = below(100);
      if (kind < zero_runs) {
        data.insert(data.end(), {0xC0, byte()});
      } else if (kind < run_share) {
        const int count = below(3) == 0 ? below(64) : below(8);
        data.insert(data.end(), {static_cast<std::uint8_t>(0xC0 | count), byte()});
      } else {
        const int stretch = below(4) == 0 ? below(100) : 1 + below(4);
        for (int i = 0; i < stretch; ++i) data.push_back(literal());
      }
    }
    data.resize(length);
    return data;
  }
};

TEST(AgainstTheReference, RandomPictures) {
  RandomPicture random{std::mt19937(20240601)};
  for (int n = 0; n < 1500; ++n) {
    const Bytes file = random.file();
    const auto buffer = loaded_buffer(file);
    const auto x = static_cast<std::uint16_t>(random.below(65536));
    const auto y = static_cast<std::uint16_t>(random.below(4) == 0 ? random.below(65536) : random.below(205));
    expect_same_picture(buffer.get(), x, y, random.byte(), "random picture " + std::to_string(n));
    if (HasFailure()) return;
  }
}

// Pictures whose rows the wide decoder must not take with plain stores, or
// only some of them: rows that reach the buffer's end through runs of zero
// pixels after rows that did not, a C0h value byte among ordinary rows, odd
// widths whose skip lands anywhere in a block.
TEST(AgainstTheReference, RowsThatMayBeCutShort) {
  const auto ordinary_rows = [](int rows, int width) {
    Bytes data;
    for (int row = 0; row < rows; ++row) {
      for (int x = 0; x < width;) {
        if (x % 7 == 3 && x + 5 <= width) {
          data.insert(data.end(), {0xC5, static_cast<std::uint8_t>(row)});
          x += 5;
        } else {
          data.push_back(static_cast<std::uint8_t>((x * 3 + row) % 0xC0));
          ++x;
        }
      }
      if (width % 2 != 0) data.insert(data.end(), {0x11, 0xC7});
    }
    return data;
  };
  const auto zero_runs_to_the_end = [](Bytes data) {
    for (int i = 0; i < 90; ++i) data.push_back(static_cast<std::uint8_t>(i));
    while (data.size() + 128 < LOADED_BYTES) data.insert(data.end(), {0xC0, 0x33});
    return data;
  };
  struct Case {
    const char* name;
    std::uint16_t width;
    Bytes data;
  };
  Bytes with_value_c0 = ordinary_rows(40, 320);
  with_value_c0[1000] = 0xC1;
  with_value_c0[1001] = 0xC0;
  const std::vector<Case> cases = {
      {"zero runs to the buffer's end", 320, zero_runs_to_the_end(ordinary_rows(150, 320))},
      {"zero runs to the end, odd width", 201, zero_runs_to_the_end(ordinary_rows(200, 201))},
      {"a C0h value byte", 320, with_value_c0},
      {"odd widths", 77, ordinary_rows(200, 77)},
      {"a run's value past a block", 64, ordinary_rows(200, 64)},
  };
  for (const Case& c : cases) {
    const pcx::Extent extent{0, 0, static_cast<std::uint16_t>(c.width - 1), 199};
    const auto buffer = loaded_buffer(pcx::raw_file(extent, c.data));
    for (const auto& corner : CORNERS) expect_same_picture(buffer.get(), corner[0], corner[1], 0xEE, c.name);
  }
  // Narrow rows, each after many runs of zero pixels, that go on into the
  // zeros after the loaded bytes, so that the buffer's end comes while a row
  // that began inside a block is drawn.
  for (std::uint16_t width = 1; width < 100; ++width) {
    Bytes data;
    while (data.size() < LOADED_BYTES) {
      for (int i = 0; i < 300; ++i) data.insert(data.end(), {0xC0, 0x55});
      for (int x = 0; x < width; ++x) data.push_back(static_cast<std::uint8_t>(x + data.size() % 7));
    }
    const pcx::Extent extent{0, 0, static_cast<std::uint16_t>(width - 1), 199};
    const auto buffer = loaded_buffer(pcx::raw_file(extent, data));
    expect_same_picture(buffer.get(), 0, 0, 0xEE,
                        "rows of width " + std::to_string(width) + " into the zeros");
  }
  // Short runs and literals to the buffer's very end (no load puts them
  // there: it stops at 65,000 bytes): for some width a row is cut short, a
  // few pixels before its end, by the buffer's end; nothing past its last
  // pixel may change.
  for (std::uint16_t width = 280; width < 360; ++width) {
    Bytes data;
    while (data.size() < PICTURE_BUFFER_BYTES - 128) {
      data.insert(data.end(), {0xC1, static_cast<std::uint8_t>(data.size() / 1000), 0xC2, 0x21, 0x42});
    }
    const pcx::Extent extent{0, 0, static_cast<std::uint16_t>(width - 1), 999};
    const Bytes file = pcx::raw_file(extent, data);
    auto buffer = std::make_unique<std::uint8_t[]>(PICTURE_BUFFER_BYTES);
    std::copy_n(file.begin(), PICTURE_BUFFER_BYTES, buffer.get());
    expect_same_picture(buffer.get(), 0, 0, 0xEE, "rows of width " + std::to_string(width) + " to the end");
  }
}

// Blocks of 64 source bytes, each a stretch of literals and runs (or runs
// and then the literals), in rows whose width is a block's pixels, one less
// or one more: rows that end with a block's last pixel, one pixel before it
// (inside its last run or stretch) or one after (the wide decoder takes a
// whole block at once only where the row goes on past it).
TEST(AgainstTheReference, RowsEndingNearABlocksEnd) {
  for (const int literals : {0, 2, 30, 62}) {
    for (const int count : {1, 3, 33, 63}) {
      for (const bool literals_first : {true, false}) {
        Bytes block;
        for (int run = 0; run < (64 - literals) / 2; ++run) {
          block.insert(block.end(),
                       {static_cast<std::uint8_t>(0xC0 | count), static_cast<std::uint8_t>(run)});
        }
        const auto first_literal = literals_first ? block.begin() : block.end();
        Bytes stretch;
        for (int x = 0; x < literals; ++x) stretch.push_back(static_cast<std::uint8_t>(x * 7 % 0xC0));
        block.insert(first_literal, stretch.begin(), stretch.end());
        const int pixels = literals + (64 - literals) / 2 * count;
        Bytes data;
        for (int row = 0; row < 200; ++row) data.insert(data.end(), block.begin(), block.end());
        for (const int slack : {-1, 0, 1}) {
          const auto width = static_cast<std::uint16_t>(pixels + slack);
          const pcx::Extent extent{0, 0, static_cast<std::uint16_t>(width - 1), 199};
          const auto buffer = loaded_buffer(pcx::raw_file(extent, data));
          expect_same_picture(buffer.get(), 0, 0, 0xEE,
                              "width " + std::to_string(width) + " for blocks of " +
                                  std::to_string(literals) + " literals and runs of " +
                                  std::to_string(count));
        }
      }
    }
  }
}

// Rows of literal stretches each before a run, both about 32 bytes or
// pixels, at every few places in a block: the wide decoder puts a block the
// row goes on past with one 32-byte store a stretch and one a run only where
// every stretch and run fits in one.
TEST(AgainstTheReference, StretchesAndRunsAroundThirtyTwo) {
  for (const int literals : {31, 32, 33}) {
    for (const int count : {31, 32, 33}) {
      for (int shift = 0; shift < 32; shift += 5) {
        Bytes data;
        for (int row = 0; row < 200; ++row) {
          int x = 0;
          for (int run = 0; run < shift; ++run, ++x) {
            data.insert(data.end(), {0xC1, static_cast<std::uint8_t>(run)});
          }
          while (x < 320) {
            for (int i = 0; i < literals; ++i, ++x) {
              data.push_back(static_cast<std::uint8_t>((x + row) % 0xC0));
            }
            data.insert(data.end(),
                        {static_cast<std::uint8_t>(0xC0 | count), static_cast<std::uint8_t>(row)});
            x += count;
          }
        }
        const auto buffer = loaded_buffer(pcx::raw_file({0, 0, 319, 199}, data));
        expect_same_picture(buffer.get(), 0, 0, 0xEE,
                            "stretches of " + std::to_string(literals) + " and runs of " +
                                std::to_string(count) + " after " + std::to_string(shift) +
                                " single-pixel runs");
      }
    }
  }
}

// Rows that start in the buffer's last few hundred bytes: where the room to
// decode without checks runs out, a run loses its value, the skip meets the end.
TEST(AgainstTheReference, RowsNearTheBufferEnd) {
  RandomPicture random{std::mt19937(7)};
  for (int n = 0; n < 4000; ++n) {
    auto buffer = std::make_unique<std::uint8_t[]>(PICTURE_BUFFER_BYTES);
    const std::size_t at = PICTURE_BUFFER_BYTES - 1 - static_cast<std::size_t>(random.below(400));
    const Bytes data = random.tokens(PICTURE_BUFFER_BYTES - at);
    std::copy(data.begin(), data.end(), buffer.get() + at);
    const auto width = static_cast<std::int16_t>(random.below(3) == 0 ? random.below(65536) - 32768
                                                                      : random.below(400) - 10);
    const auto row_start = static_cast<std::uint16_t>(random.below(65536));
    const std::uint8_t background = random.byte();

    Window expected;
    expected.fill(background);
    std::memset(graphics_memory(), background, expected.size());
    const std::uint32_t expected_source = reference_decoder::decode_row(width, static_cast<std::uint32_t>(at),
                                                                        row_start, buffer.get(), expected);
    auto source = static_cast<std::uint16_t>(at);
    decode_row(width, source, row_start, buffer.get());
    ASSERT_EQ(source, expected_source) << "row " << n << " from " << at << ", width " << width;
    ASSERT_EQ(first_difference(expected), -1) << "row " << n << " from " << at << ", width " << width;
  }
}

}  // namespace
