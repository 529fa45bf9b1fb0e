// The text palette operations in-process, on the machine's DAC with the
// virtual clock: the table, each operation's effect on the 256 registers,
// and every port access of the fades checked, through the trace, against a
// slow reference of the algorithm written here.
#include "viewer/text_palette.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "pc/host/records/trace.h"
#include "pc/host/run/run_state.h"
#include "pc/host/run/settings.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"
#include "tests/support/program_run.h"

namespace {

using Dac = std::array<pc::Rgb666, pc::DAC_REGISTERS>;

// The registers of text colours 0-15, written out again here.
constexpr std::array<std::uint8_t, 16> REGISTERS = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// Every register a different colour, the text registers included.
Dac distinct_dac() {
  Dac dac{};
  for (std::size_t r = 0; r < dac.size(); ++r) {
    dac[r] = {static_cast<std::uint8_t>(r % 64), static_cast<std::uint8_t>((r / 4) % 64),
              static_cast<std::uint8_t>((r * 7) % 64)};
  }
  return dac;
}

// The mode 03h default DAC of registers 0-63, from its rgbRGB rule.
Dac text_mode_dac() {
  Dac dac{};
  for (std::size_t r = 0; r < 64; ++r) {
    auto level = [r](int high, int low) {
      return static_cast<std::uint8_t>(42 * ((r >> high) & 1) + 21 * ((r >> low) & 1));
    };
    dac[r] = {level(2, 5), level(1, 4), level(0, 3)};
  }
  return dac;
}

class TextPalette : public testing::Test {
 protected:
  void SetUp() override {
    pc::reset_machine_for_test();
    pc::Settings settings;
    settings.clock = pc::ClockChoice::virtual_clock;
    pc::install_settings(settings);
    pc::machine().dac = text_mode_dac();
    SavedPalette = {};
  }
  void TearDown() override { pc::trace_close(); }

  static Dac& dac() { return pc::machine().dac; }
  static std::uint64_t clock_us() { return pc::machine().clock_us; }

  // The trace of what runs between start_trace() and traced(), without the
  // clock column.
  void start_trace() {
    trace_path_ = test_support::fresh_directory("text_palette") + "/trace.txt";
    std::string error;
    ASSERT_TRUE(pc::trace_open(trace_path_, error)) << error;
  }
  std::vector<std::string> traced() {
    pc::trace_close();
    std::vector<std::string> events;
    std::ifstream in(trace_path_);
    for (std::string line; std::getline(in, line);) events.push_back(line.substr(line.find(' ') + 1));
    return events;
  }

 private:
  std::string trace_path_;
};

std::string dac_event(const char* what, std::uint8_t reg, const pc::Rgb666& c) {
  return std::string(what) + " " + std::to_string(reg) + " " + std::to_string(c.red) + " " +
         std::to_string(c.green) + " " + std::to_string(c.blue);
}

pc::Rgb666 as_rgb(const DacColour& c) {
  return {c.red, c.green, c.blue};
}

// The reference fade: 64 steps of a 30 ms pause, then colour by colour a read
// and a write of the colour moved one unit per component towards `target`
// (towards black: target 0 for all). Returns the trace it must leave and
// updates `dac`.
std::vector<std::string> reference_fade(Dac& dac, const std::array<pc::Rgb666, 16>& target,
                                        bool towards_black) {
  std::vector<std::string> events;
  auto step = [towards_black](std::uint8_t now, std::uint8_t goal) -> std::uint8_t {
    if (towards_black) return now > 0 ? now - 1 : now;
    return now < goal ? now + 1 : now;
  };
  for (int s = 0; s < 64; ++s) {
    events.push_back("pause 30");
    for (std::size_t colour = 0; colour < 16; ++colour) {
      const std::uint8_t reg = REGISTERS[colour];
      events.push_back(dac_event("dac-read", reg, dac[reg]));
      const pc::Rgb666& goal = target[colour];
      dac[reg] = {step(dac[reg].red, goal.red), step(dac[reg].green, goal.green),
                  step(dac[reg].blue, goal.blue)};
      events.push_back(dac_event("dac-write", reg, dac[reg]));
    }
  }
  return events;
}

std::array<pc::Rgb666, 16> saved_as_rgb() {
  std::array<pc::Rgb666, 16> saved{};
  for (std::size_t c = 0; c < 16; ++c) saved[c] = as_rgb(SavedPalette[c]);
  return saved;
}

// Everything but the text registers as it was.
void expect_other_registers_kept(const Dac& now, const Dac& before) {
  for (std::size_t r = 0; r < now.size(); ++r) {
    if (std::find(REGISTERS.begin(), REGISTERS.end(), r) != REGISTERS.end()) continue;
    EXPECT_EQ(now[r], before[r]) << "register " << r;
  }
}

TEST_F(TextPalette, TheTableRoutesColour6To20And8To15To56To63) {
  EXPECT_EQ(TEXT_DAC_INDEX, REGISTERS);
}

TEST_F(TextPalette, DacGetReadsEachColoursRegister) {
  dac() = distinct_dac();
  for (std::uint8_t colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(as_rgb(dac_get(colour)), dac()[REGISTERS[colour]]) << int{colour};
  }
}

TEST_F(TextPalette, DacPutWritesOnlyThatRegister) {
  for (std::uint8_t colour = 0; colour < 16; ++colour) {
    dac() = distinct_dac();
    const Dac before = dac();
    dac_put(colour, 11, 22, 33);
    for (std::size_t r = 0; r < 256; ++r) {
      const pc::Rgb666 expected = r == REGISTERS[colour] ? pc::Rgb666{11, 22, 33} : before[r];
      EXPECT_EQ(dac()[r], expected) << "colour " << int{colour} << ", register " << r;
    }
  }
}

// Our choice for a colour above 15: only its low four bits count.
TEST_F(TextPalette, AColourAbove15StandsForItsLowFourBits) {
  dac() = distinct_dac();
  for (int colour = 16; colour < 256; ++colour) {
    EXPECT_EQ(as_rgb(dac_get(static_cast<std::uint8_t>(colour))), dac()[REGISTERS[colour & 15]]) << colour;
  }
  dac_put(0x16, 1, 2, 3);
  EXPECT_EQ(dac()[20], (pc::Rgb666{1, 2, 3}));
}

TEST_F(TextPalette, DacPutPassesComponentsOnUnmasked) {
  dac_put(15, 64 + 5, 128 + 6, 255);
  // The DAC keeps six bits of each; the write itself went out as given.
  EXPECT_EQ(dac()[63], (pc::Rgb666{5, 6, 63}));
}

TEST_F(TextPalette, SaveThenRestoreChangesNothingAndTakes20Ms) {
  dac() = distinct_dac();
  const Dac before = dac();
  palette_save();
  for (std::size_t c = 0; c < 16; ++c) EXPECT_EQ(as_rgb(SavedPalette[c]), before[REGISTERS[c]]) << c;
  const std::uint64_t start = clock_us();
  start_trace();
  palette_restore();
  const auto events = traced();
  EXPECT_EQ(clock_us() - start, 20000U);
  EXPECT_EQ(dac(), before);
  ASSERT_EQ(events.size(), 17U);
  EXPECT_EQ(events[0], "pause 20");  // the pause comes first
  for (std::size_t c = 0; c < 16; ++c)
    EXPECT_EQ(events[c + 1], dac_event("dac-write", REGISTERS[c], before[REGISTERS[c]]));
}

TEST_F(TextPalette, RestoreWithoutSaveWritesZeros) {
  palette_restore();
  for (const std::uint8_t r : REGISTERS) EXPECT_EQ(dac()[r], (pc::Rgb666{0, 0, 0})) << int{r};
}

TEST_F(TextPalette, BlackZeroesTheSixteenAtOnce) {
  dac() = distinct_dac();
  const Dac before = dac();
  const std::uint64_t start = clock_us();
  palette_black();
  EXPECT_EQ(clock_us(), start);
  for (const std::uint8_t r : REGISTERS) EXPECT_EQ(dac()[r], (pc::Rgb666{0, 0, 0})) << int{r};
  expect_other_registers_kept(dac(), before);
}

TEST_F(TextPalette, FadeOutFollowsTheAlgorithmAccessByAccess) {
  dac() = distinct_dac();
  Dac model = dac();
  const Dac before = dac();
  const std::uint64_t start = clock_us();
  start_trace();
  fade_out();
  const auto events = traced();
  EXPECT_EQ(events, reference_fade(model, {}, true));
  EXPECT_EQ(dac(), model);
  EXPECT_EQ(clock_us() - start, 64U * 30000U);
  for (const std::uint8_t r : REGISTERS) EXPECT_EQ(dac()[r], (pc::Rgb666{0, 0, 0})) << int{r};
  expect_other_registers_kept(dac(), before);
}

// From the default palette every colour is black after step 63 (63 is the
// largest component); step 64 still pauses, reads and writes all 16.
TEST_F(TextPalette, FadeOutFromTheDefaultIsBlackAfterStep63) {
  start_trace();
  fade_out();
  const auto events = traced();
  ASSERT_EQ(events.size(), 64U * 33U);
  const std::size_t step63_end = 63 * 33;
  for (std::size_t colour = 0; colour < 16; ++colour) {
    const std::string black = std::to_string(REGISTERS[colour]) + " 0 0 0";
    EXPECT_EQ(events[step63_end - 32 + 2 * colour + 1], "dac-write " + black);  // step 63's write
    EXPECT_EQ(events[step63_end + 1 + 2 * colour], "dac-read " + black);        // step 64 reads black
    EXPECT_EQ(events[step63_end + 2 + 2 * colour], "dac-write " + black);       // and writes it again
  }
  EXPECT_EQ(events[step63_end], "pause 30");
}

// Dim components arrive first: brown (42, 21, 0) is (21, 0, 0) after 21 steps.
TEST_F(TextPalette, FadeOutShiftsTheHue) {
  dac()[20] = {42, 21, 0};
  start_trace();
  fade_out();
  const auto events = traced();
  EXPECT_EQ(events[20 * 33 + 1 + 2 * 6 + 1], "dac-write 20 21 0 0");  // step 21, colour 6
}

TEST_F(TextPalette, FadeInFollowsTheAlgorithmAccessByAccess) {
  dac() = distinct_dac();
  palette_save();
  // Start below, at and above the saved values: some components climb, the
  // ones at or above stay.
  for (std::size_t c = 0; c < 16; ++c) {
    pc::Rgb666& reg = dac()[REGISTERS[c]];
    reg = {0, reg.green, static_cast<std::uint8_t>(std::min(63, reg.blue + 5))};
  }
  Dac model = dac();
  const Dac before = dac();
  start_trace();
  fade_in();
  const auto events = traced();
  EXPECT_EQ(events, reference_fade(model, saved_as_rgb(), false));
  EXPECT_EQ(dac(), model);
  for (std::size_t c = 0; c < 16; ++c) {
    const pc::Rgb666& reg = dac()[REGISTERS[c]];
    EXPECT_EQ(reg.red, SavedPalette[c].red) << c;
    EXPECT_EQ(reg.green, SavedPalette[c].green) << c;
    EXPECT_EQ(reg.blue, before[REGISTERS[c]].blue) << c;  // never lowered
  }
  expect_other_registers_kept(dac(), before);
}

// A saved 63 is reached in step 63 from black; step 64 changes nothing.
TEST_F(TextPalette, FadeInReaches63InStep63) {
  palette_save();  // colour 15 is 63, 63, 63
  palette_black();
  start_trace();
  fade_in();
  const auto events = traced();
  ASSERT_EQ(events.size(), 64U * 33U);
  EXPECT_EQ(events[62 * 33 + 1 + 2 * 15 + 1], "dac-write 63 63 63 63");  // step 63, colour 15
  EXPECT_EQ(events[61 * 33 + 1 + 2 * 15 + 1], "dac-write 63 62 62 62");  // step 62
  EXPECT_EQ(events[63 * 33], "pause 30");
  EXPECT_EQ(events[63 * 33 + 1 + 2 * 15 + 1], "dac-write 63 63 63 63");  // step 64: the same again
}

TEST_F(TextPalette, FadeInWithAnEmptySavedPaletteChangesNothing) {
  dac() = distinct_dac();
  const Dac before = dac();
  const std::uint64_t start = clock_us();
  start_trace();
  fade_in();
  const auto events = traced();
  EXPECT_EQ(events.size(), 64U * 33U);
  EXPECT_EQ(clock_us() - start, 64U * 30000U);
  EXPECT_EQ(dac(), before);
}

}  // namespace
