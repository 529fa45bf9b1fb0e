// The picture decoder in-process, on the machine's graphics window: the table
// of small fixtures (file -> window bytes), the samples, and the bounds the
// decoder sets itself (the buffer's end, the widest rows, the source
// position after each row).
#include "viewer/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>

#include "console/display.h"
#include "tests/viewer/decoder_choice.h"
#include "tests/viewer/picture_fixtures.h"
#include "tools/pcx/sample_pictures.h"
#include "viewer/viewer.h"

namespace picture_fixtures {
// Failure messages name the case instead of dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) {
  *out << c.name;
}
}  // namespace picture_fixtures

namespace {

using picture_fixtures::Bytes;
using picture_fixtures::DecodeCase;

constexpr std::size_t WINDOW_BYTES = 65536;
constexpr std::size_t LOADED_BYTES = 65000;

// A PictureBuffer as the viewer has it: exactly 65,500 bytes from a
// zero-filling heap (so the address sanitizer sees any read past its end),
// loaded with at most the file's first 65,000 bytes.
std::unique_ptr<std::uint8_t[]> loaded_buffer(const Bytes& file) {
  auto buffer = std::make_unique<std::uint8_t[]>(PICTURE_BUFFER_BYTES);  // value-initialised: zeros
  std::copy_n(file.begin(), std::min(file.size(), LOADED_BYTES), buffer.get());
  return buffer;
}

std::uint8_t* window() {
  return graphics_memory();
}

void fill_window(std::uint8_t value) {
  std::memset(window(), value, WINDOW_BYTES);
}

// The window as expected: `background` everywhere but the listed bytes.
std::vector<std::uint8_t> expected_window(const DecodeCase& c, std::uint8_t background) {
  std::vector<std::uint8_t> all(WINDOW_BYTES, background);
  for (const auto& part : c.expected) {
    for (std::size_t i = 0; i < part.bytes.size(); ++i) all[(part.offset + i) % WINDOW_BYTES] = part.bytes[i];
  }
  return all;
}

// The first difference, readable: "offset 320: 0x07, expected 0x05 (and N more)".
std::string window_difference(const std::vector<std::uint8_t>& expected) {
  std::ostringstream out;
  std::size_t differences = 0;
  for (std::size_t offset = 0; offset < WINDOW_BYTES; ++offset) {
    if (window()[offset] == expected[offset]) continue;
    if (differences++ == 0) {
      out << "offset " << offset << " (row " << offset / 320 << ", column " << offset % 320 << "): 0x"
          << std::hex << int{window()[offset]} << ", expected 0x" << int{expected[offset]} << std::dec;
    }
  }
  if (differences > 1) out << " (and " << differences - 1 << " more)";
  return out.str();
}

class DecodeTable : public testing::TestWithParam<DecodeCase> {};

// Every case is drawn on two backgrounds, so a byte the decoder must leave
// alone is told apart from one it writes with the background's value.
TEST_P(DecodeTable, OnePassLeavesTheExpectedWindow) {
  const DecodeCase& c = GetParam();
  const auto buffer = loaded_buffer(c.file);
  for (const bool wide : decoder_choice::wide_or_not()) {
    const decoder_choice::Use use(wide);
    for (const std::uint8_t background : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
      fill_window(background);
      draw_picture(c.x, c.y, buffer.get());
      const auto expected = expected_window(c, background);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), window()))
          << c.name << " on background " << int{background} << ", " << decoder_choice::name(wide) << ": "
          << window_difference(expected);
    }
  }
}

// Drawing never writes to the buffer, so every pass decodes the same picture
// and leaves the same screen.
TEST_P(DecodeTable, RepeatedPassesLeaveTheSameWindowAndBuffer) {
  const DecodeCase& c = GetParam();
  const auto buffer = loaded_buffer(c.file);
  const std::vector<std::uint8_t> before(buffer.get(), buffer.get() + PICTURE_BUFFER_BYTES);
  fill_window(0x00);
  draw_picture(c.x, c.y, buffer.get());
  const std::vector<std::uint8_t> once(window(), window() + WINDOW_BYTES);
  for (int pass = 0; pass < 9; ++pass) draw_picture(c.x, c.y, buffer.get());
  EXPECT_TRUE(std::equal(once.begin(), once.end(), window())) << c.name;
  EXPECT_TRUE(std::equal(before.begin(), before.end(), buffer.get())) << c.name;
}

std::string case_name(const testing::TestParamInfo<DecodeCase>& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeTable, testing::ValuesIn(picture_fixtures::decode_cases()),
                         case_name);

// A sample file drawn at 0, 0 shows exactly the picture it was made from; the
// palette block at its end is never read, and the hidden 1,536 bytes stay.
TEST(Samples, EachDrawsThePictureItWasMadeFrom) {
  for (const bool wide : decoder_choice::wide_or_not()) {
    const decoder_choice::Use use(wide);
    for (const pcx::SamplePicture& sample : pcx::sample_pictures()) {
      const auto buffer = loaded_buffer(pcx::sample_file(sample));
      fill_window(0xEE);
      draw_picture(0, 0, buffer.get());
      EXPECT_TRUE(std::equal(sample.image.pixels.begin(), sample.image.pixels.end(), window()))
          << sample.name << ", " << decoder_choice::name(wide);
      EXPECT_TRUE(
          std::all_of(window() + 64000, window() + WINDOW_BYTES, [](std::uint8_t b) { return b == 0xEE; }))
          << sample.name << ", " << decoder_choice::name(wide);
    }
  }
}

// --- decode_row on its own: the source position it leaves ---------------

struct RowResult {
  std::uint16_t source;
  std::vector<std::uint8_t> row;  // the first bytes of the window from row_start
};

// decode_row on a buffer whose bytes from `at` on are `bytes`, the window
// filled with EEh first.
RowResult decode_at(std::int16_t width, std::uint16_t at, const Bytes& bytes, std::size_t shown = 8) {
  auto buffer = std::make_unique<std::uint8_t[]>(PICTURE_BUFFER_BYTES);
  std::copy(bytes.begin(), bytes.end(), buffer.get() + at);
  fill_window(0xEE);
  std::uint16_t source = at;
  decode_row(width, source, 0, buffer.get());
  return {source, std::vector<std::uint8_t>(window(), window() + shown)};
}

const std::vector<std::uint8_t> UNTOUCHED(8, 0xEE);

TEST(DecodeRow, EvenWidthAdvancesByTheBytesConsumed) {
  const auto result = decode_at(4, 128, {0x01, 0xC3, 0x02, 0x77});
  EXPECT_EQ(result.source, 131);
  EXPECT_EQ(result.row, (std::vector<std::uint8_t>{0x01, 0x02, 0x02, 0x02, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(DecodeRow, OddWidthSkipsTwoMoreBytes) {
  const auto result = decode_at(3, 128, {0x01, 0x02, 0x03, 0x77, 0x77});
  EXPECT_EQ(result.source, 133);
}

TEST(DecodeRow, NegativeOddWidthWritesNothingAndStillSkipsTwo) {
  for (const std::int16_t width : {std::int16_t{-1}, std::int16_t{-3}, std::int16_t{-32767}}) {
    const auto result = decode_at(width, 128, {0x01, 0x02});
    EXPECT_EQ(result.source, 130) << width;
    EXPECT_EQ(result.row, UNTOUCHED) << width;
  }
}

TEST(DecodeRow, ZeroOrNegativeEvenWidthTakesNothing) {
  for (const std::int16_t width : {std::int16_t{0}, std::int16_t{-2}, std::int16_t{-32768}}) {
    const auto result = decode_at(width, 128, {0x01, 0x02});
    EXPECT_EQ(result.source, 128) << width;
    EXPECT_EQ(result.row, UNTOUCHED) << width;
  }
}

TEST(DecodeRow, ZeroCountRunsAreConsumed) {
  const auto result = decode_at(1, 128, {0xC0, 0x11, 0xC0, 0x22, 0x05});
  EXPECT_EQ(result.source, 128 + 5 + 2);
  EXPECT_EQ(result.row[0], 0x05);
  EXPECT_EQ(result.row[1], 0xEE);
}

// --- the end of the buffer: the decoder never reads byte 65,500 ------------
// (the buffers are exactly 65,500 bytes, so the sanitizer build would report
// any read past them)

TEST(BufferEnd, ARowEndsWhereTheBufferEnds) {
  const auto result = decode_at(4, 65498, {0x01, 0x02});
  EXPECT_EQ(result.source, PICTURE_BUFFER_BYTES);
  // Nothing stands for the missing pixels: they are not written, not zeros.
  EXPECT_EQ(result.row, (std::vector<std::uint8_t>{0x01, 0x02, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(BufferEnd, ARunWithoutItsValueIsNotDrawn) {
  const auto result = decode_at(4, 65498, {0x01, 0xC5});
  EXPECT_EQ(result.source, PICTURE_BUFFER_BYTES);
  EXPECT_EQ(result.row, (std::vector<std::uint8_t>{0x01, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(BufferEnd, ARunEndingOnTheLastByteIsDrawnInFull) {
  const auto result = decode_at(4, 65498, {0xC6, 0x07});
  EXPECT_EQ(result.source, PICTURE_BUFFER_BYTES);
  EXPECT_EQ(result.row, (std::vector<std::uint8_t>{0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0xEE, 0xEE}));
}

TEST(BufferEnd, TheOddWidthSkipStopsAtTheEnd) {
  const auto result = decode_at(1, 65498, {0x01, 0x02});
  EXPECT_EQ(result.source, PICTURE_BUFFER_BYTES);
  EXPECT_EQ(result.row[0], 0x01);
}

TEST(BufferEnd, AtTheEndNothingIsReadOrWritten) {
  for (const std::int16_t width :
       {std::int16_t{1}, std::int16_t{320}, std::int16_t{-1}, std::int16_t{32767}}) {
    auto buffer = std::make_unique<std::uint8_t[]>(PICTURE_BUFFER_BYTES);
    fill_window(0xEE);
    std::uint16_t source = PICTURE_BUFFER_BYTES;
    decode_row(width, source, 0, buffer.get());
    EXPECT_EQ(source, PICTURE_BUFFER_BYTES) << width;
    EXPECT_TRUE(std::all_of(window(), window() + WINDOW_BYTES, [](std::uint8_t b) { return b == 0xEE; }))
        << width;
  }
}

// A picture of 32,767 rows of two pixels uses the buffer up after 32,686
// rows; its last two rows are the buffer's last four bytes, and the
// picture ends there without reading further.
TEST(BufferEnd, APictureEndsWhenTheBufferIsUsedUp) {
  auto buffer = std::make_unique<std::uint8_t[]>(PICTURE_BUFFER_BYTES);
  const auto head = pcx::header({0, 0, 1, 32766}, 2);
  std::copy(head.begin(), head.end(), buffer.get());
  const std::uint8_t last[] = {0x01, 0x02, 0x03, 0x04};
  std::copy(std::begin(last), std::end(last), buffer.get() + 65496);
  fill_window(0xEE);
  draw_picture(0, 0, buffer.get());
  EXPECT_EQ(window()[320 * 32684 % WINDOW_BYTES], 0x01);
  EXPECT_EQ(window()[320 * 32684 % WINDOW_BYTES + 1], 0x02);
  EXPECT_EQ(window()[320 * 32685 % WINDOW_BYTES], 0x03);
  EXPECT_EQ(window()[320 * 32685 % WINDOW_BYTES + 1], 0x04);
}

// The largest and worst inputs: every buffer byte a run opener (C0h-FFh), in
// the widest and tallest extent, with every corner. Nothing may read past the
// buffer or misbehave; the sanitizer build is the judge.
TEST(BufferEnd, RunsToTheEndAtAnyCorner) {
  auto buffer = std::make_unique<std::uint8_t[]>(PICTURE_BUFFER_BYTES);
  for (std::size_t i = 128; i < PICTURE_BUFFER_BYTES; ++i)
    buffer[i] = static_cast<std::uint8_t>(0xC0 | (i % 64));
  const auto head = pcx::header({0, 0, 32766, 32766}, 32768);
  std::copy(head.begin(), head.end(), buffer.get());
  for (const std::uint16_t corner : {std::uint16_t{0}, std::uint16_t{65535}, std::uint16_t{12345}}) {
    draw_picture(corner, corner, buffer.get());
  }
  std::uint16_t source = 65499;  // an opener on the last byte
  decode_row(32767, source, 65535, buffer.get());
  EXPECT_EQ(source, PICTURE_BUFFER_BYTES);
}

// The wide decoder is taken exactly where the processor has its instructions
// and the system saves their registers, as the compiler's own check sees it;
// a wrong answer would also leave the wide decoder's cases untested.
TEST(WideDecoder, IsAvailableExactlyWhereTheProcessorAndSystemAllowIt) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  const bool allowed = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                       __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi") &&
                       __builtin_cpu_supports("bmi2");
  EXPECT_EQ(wide_decoding_available(), allowed);
#else
  EXPECT_FALSE(wide_decoding_available());
#endif
}

}  // namespace
